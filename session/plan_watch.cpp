// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/plan_watch.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "cameras/network_settings.h"
#include "protocol/address_text.h"
#include "protocol/shown_text.h"
#include "protocol/socket.h"
#include "protocol/text_field.h"
#include "res/string_table.h"
#include "session/network_change.h"
#include "session/site_plan.h"

namespace vantrel {

namespace {

using Outcome = CPlanRollout::Outcome;

}  // namespace

// Follows a site plan as its cameras turn up in searches. Each reply is matched to its row by id
// and checked. The camera is then sent a change, found already set, or left unsent. Sent changes
// are grouped in batches whose rollouts gather answers and refusals until they settle or enough
// searches pass. With a range instead of rows, replying cameras that no row names get rows of
// their own with the next free addresses. Each step is queued as an event for TakeEvents, and
// Result gathers every row's camera in plan order.
std::string EventText(const PlanWatchEvent& event) {
    const std::string id = ShownText(FieldText(event.camera.id));
    switch (event.kind) {
        case PlanWatchEvent::Kind::Arrived:
            return id + ": arrived on " + DottedQuad(event.camera.ip);
        case PlanWatchEvent::Kind::Checked:
            // When problems were found, the event reports the camera as not sent, followed by the
            // joined problems.
            return id + (event.problems.empty() ? ": checked" : ": not sent: " + event.problems);
        case PlanWatchEvent::Kind::AlreadySet:
            return id + ": already set";
        case PlanWatchEvent::Kind::Sent:
            // A DHCP request carries no addresses.
            return id + ": sent " + (event.camera.ip == 0 ? "DHCP" : DottedQuad(event.camera.ip));
        case PlanWatchEvent::Kind::Ended:
            return id + ": " + std::string(OutcomeText(event.outcome));
        case PlanWatchEvent::Kind::NotInPlan:
            return id + ": not in the plan, left alone";
    }
    // Only a kind outside the enumerators can reach this line, and then the id alone is returned.
    return id;
}

CPlanWatch::CPlanWatch(std::vector<PlanRow> rows, std::vector<HostInterface> host)
    : m_host(std::move(host)) {
    for (const HostInterface& row : m_host) {
        // The host's own addresses are kept in a separate list so that free-address and clash
        // checks can treat them as taken.
        m_hostAddresses.push_back(row.address);
    }
    for (PlanRow& row : rows) {
        AddRow(std::move(row));
    }
}

CPlanWatch::CPlanWatch(Range range, std::vector<HostInterface> host)
    : CPlanWatch(std::vector<PlanRow>{}, std::move(host)) {
    // The range counter starts at the range's first address in host order, so it can be counted
    // upward. An unreadable first address makes it start at zero.
    m_next = ntohl(ReadAddress(range.first).value_or(0));
    m_range = std::move(range);
}

void CPlanWatch::AddRow(PlanRow row) {
    // emplace keeps the first row's index for an id, so replies with that id only ever reach the
    // first row.
    m_index.emplace(row.id, m_planned.size());  // a second row of an id is a problem
    Planned planned;
    StoreFieldText(planned.camera.change.before.id, row.id);
    // Until the camera is heard, what its row gives is all there is.
    CameraRecord& after = planned.camera.change.after;
    // after starts as a copy of before so that its id matches. Unreadable addresses become zero,
    // which the reports show as empty cells.
    after = planned.camera.change.before;
    after.ip = ReadAddress(row.ip).value_or(0);
    after.mask = ReadAddress(row.mask).value_or(0);
    after.gateway = ReadAddress(row.gateway).value_or(0);
    after.dns = ReadAddress(row.dns).value_or(0);
    planned.camera.change.line = row.line;
    planned.camera.change.dhcp = row.dhcp;
    // Every row starts as NotSeen until a reply with its id arrives.
    planned.camera.outcome = Outcome::NotSeen;
    planned.row = std::move(row);
    m_planned.push_back(std::move(planned));
}

std::vector<std::uint32_t> CPlanWatch::FreeAddresses(
    std::size_t count, const std::vector<CameraRecord>& listed) const {
    // Taken addresses are the host's, every listed camera's and every held one, all in the network
    // order the records store.
    std::unordered_set<std::uint32_t> taken(m_hostAddresses.begin(), m_hostAddresses.end());
    for (const CameraRecord& camera : listed) {
        taken.insert(camera.ip);
    }
    for (const AddressHolder& holder : m_held) {
        taken.insert(holder.address);
    }
    std::vector<std::uint32_t> free;
    // The counter runs in 64 bits and in host order, so it stops after 0xffffffff instead of
    // wrapping to zero. Each candidate is turned to network order before the test. Fewer than
    // count come back when the space runs out.
    for (std::uint64_t next = m_next; next <= 0xffffffffu && free.size() < count; ++next) {
        if (const std::uint32_t address = htonl(static_cast<std::uint32_t>(next));
            !taken.contains(address)) {
            free.push_back(address);
        }
    }
    return free;
}

void CPlanWatch::TakeNewcomers(const std::vector<CameraRecord>& replies,
                               const std::vector<CameraRecord>& listed) {
    std::vector<std::string> ids;
    for (const CameraRecord& reply : replies) {
        std::string id(FieldText(reply.id));
        // A camera on this computer's subnet is where a range would put it.
        if (reply.subnetMatch == 0 && !m_index.contains(id) &&
            std::find(ids.begin(), ids.end(), id) == ids.end()) {
            ids.push_back(std::move(id));
        }
    }
    // Sorting makes the addresses handed out depend on the ids rather than on the order of the
    // replies.
    std::sort(ids.begin(), ids.end());  // those heard together, by id
    const std::vector<std::uint32_t> free = FreeAddresses(ids.size(), listed);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // Past the last address the row has none, and its check says so.
        const std::string address = i < free.size() ? DottedQuad(free[i]) : "";
        if (i < free.size()) {
            // m_next moves just past each address handed out, so the next newcomers start after
            // it.
            m_next = static_cast<std::uint64_t>(ntohl(free[i])) + 1;
        }
        AddRow({0, ids[i], address.empty() ? "0.0.0.0" : address, m_range->mask, m_range->gateway,
                m_range->dns, false});
    }
}

std::vector<PlanProblem> CPlanWatch::Problems(const std::vector<CameraRecord>& listed) const {
    std::vector<PlanRow> rows;
    for (const Planned& planned : m_planned) {
        rows.push_back(planned.row);
    }
    // All rows are checked together, with cameras that have not answered allowed to wait. The
    // watch's own row checks are then added and everything is sorted.
    std::vector<PlanProblem> problems =
        CheckPlan(rows, listed, m_hostAddresses, /*missingWaits=*/true).problems;
    std::vector<PlanProblem> more = RowProblems(listed);
    problems.insert(problems.end(), more.begin(), more.end());
    SortProblems(problems);
    return problems;
}

std::vector<PlanProblem> CPlanWatch::RowProblems(const std::vector<CameraRecord>& listed) const {
    std::vector<PlanProblem> problems;
    std::unordered_set<std::string> answering;
    for (const CameraRecord& camera : listed) {
        answering.emplace(FieldText(camera.id));
    }
    // A row whose camera has not answered shows its own address alone.
    struct Given {
        const PlanRow* row;
        bool waiting;
    };
    std::unordered_map<std::uint32_t, Given> given;
    for (const Planned& planned : m_planned) {
        const PlanRow& row = planned.row;
        // DHCP rows and rows with no address claim no address, so they take part in no clash.
        if (row.dhcp || row.ip.empty()) {
            continue;
        }
        const bool waiting = !answering.contains(row.id);
        const std::string id = ShownText(row.id);
        const std::optional<std::uint32_t> address = ReadAddress(row.ip);
        if (!address) {
            // An unreadable address is reported here only while its camera has not answered.
            if (waiting) {
                problems.push_back({row.line, id, LoadText(IDS_IP_ADDRESS_INVALID)});
            }
            continue;
        }
        const std::string shown = DottedQuad(*address);
        // The first row to claim an address is kept in given. A later row clashes with it only
        // when one of the two is still waiting.
        const auto [other, isNew] = given.emplace(*address, Given{&row, waiting});
        if (!isNew && (waiting || other->second.waiting)) {
            problems.push_back({row.line, id,
                                shown + " is also given to " + ShownText(other->second.row->id) +
                                    LineText(other->second.row->line)});
        }
        // A clash with the host's own address is flagged only for rows still waiting.
        if (waiting && std::find(m_hostAddresses.begin(), m_hostAddresses.end(), *address) !=
                           m_hostAddresses.end()) {
            problems.push_back({row.line, id, shown + " is this computer's own address"});
        }
        if (const std::string held = HeldBy(*address, listed); !held.empty()) {
            problems.push_back({row.line, id, held});
        }
    }
    return problems;
}

std::vector<std::uint32_t> CPlanWatch::AddressesToAsk() const {
    // A range asks ahead about the addresses its next cameras would take.
    if (m_range) {
        // From m_next upward, the next RANGE_ASKED_AHEAD free addresses are asked about, less
        // those off the host's subnets.
        std::vector<std::uint32_t> ahead = FreeAddresses(RANGE_ASKED_AHEAD, m_listed);
        std::erase_if(ahead,
                      [this](std::uint32_t address) { return !OnHostSubnet(address, m_host); });
        return ahead;
    }
    std::vector<std::uint32_t> addresses;
    for (const Planned& planned : m_planned) {
        // Only rows still waiting that have a fixed address on a host subnet are asked about.
        if (planned.stage != Stage::Waiting || planned.row.dhcp) {
            continue;
        }
        if (const auto address = ReadAddress(planned.row.ip);
            address && OnHostSubnet(*address, m_host)) {
            addresses.push_back(*address);
        }
    }
    return addresses;
}

// A device that answers for the address and is no camera listed there: a
// camera already on its planned address holds it itself.
std::string CPlanWatch::HeldBy(std::uint32_t address,
                               const std::vector<CameraRecord>& listed) const {
    // If any listed camera has this address, no holder is reported, so a camera already on its
    // planned address is no problem.
    const bool camera = std::any_of(listed.begin(), listed.end(),
                                    [address](const CameraRecord& c) { return c.ip == address; });
    for (const AddressHolder& holder : m_held) {
        if (holder.address == address && !camera) {
            return HeldAddressText(holder);
        }
    }
    return {};
}

std::vector<PlanChange> CPlanWatch::Arrived(const std::vector<CameraRecord>& replies,
                                            const std::vector<CameraRecord>& listed,
                                            std::uint64_t search) {
    // The list is kept for AddressesToAsk, which takes no list of its own.
    m_listed = listed;
    if (m_range) {
        TakeNewcomers(replies, listed);
    }
    std::vector<std::size_t> arriving;
    for (const CameraRecord& reply : replies) {
        const std::string replyId(FieldText(reply.id));
        const auto at = m_index.find(replyId);
        if (at == m_index.end()) {
            // A camera not in the plan is reported only the first time its id is heard.
            if (m_strangers.insert(replyId).second) {
                Tell(PlanWatchEvent::Kind::NotInPlan, reply);
            }
            continue;
        }
        Planned& planned = m_planned[at->second];
        if (planned.stage == Stage::Sent) {
            Batch& batch = m_batches[planned.batch];
            // Only answers from a search later than the one that sent the batch count, and only
            // while the batch is open.
            if (!batch.over && search > batch.sent) {
                batch.rollout.Answered(reply);
                // Decided on the answer itself, not a search later.
                if (batch.rollout.Settled()) {
                    EndBatch(planned.batch);
                }
            }
            continue;
        }
        // Rows that are already decided ignore further replies.
        if (planned.stage != Stage::Waiting) {
            continue;
        }
        if (!planned.camera.answered) {
            arriving.push_back(at->second);
            Tell(PlanWatchEvent::Kind::Arrived, reply);
        }
        // Each reply refreshes a waiting row's record, but only the first one reports an arrival
        // and puts the row up for checking.
        planned.camera.now = reply;
        planned.camera.answered = true;
        planned.camera.change.before = reply;
    }
    if (arriving.empty()) {
        return {};
    }
    std::sort(arriving.begin(), arriving.end());  // in plan order
    std::vector<PlanRow> rows;
    for (const std::size_t index : arriving) {
        rows.push_back(m_planned[index].row);
    }
    // Only the rows that just arrived are checked, in plan order, against the cameras listed now.
    const CheckedPlan checked = CheckPlan(rows, listed, m_hostAddresses, true);
    std::vector<PlanChange> send;
    for (const std::size_t index : arriving) {
        Planned& planned = m_planned[index];
        const std::string id = ShownText(planned.row.id);
        std::string problems;
        for (const PlanProblem& problem : checked.problems) {
            // Problems are matched to the row by its shown id and joined with semicolons.
            if (problem.id == id) {
                problems += (problems.empty() ? "" : "; ") + problem.text;
            }
        }
        const auto change = std::find_if(
            checked.proposed.begin(), checked.proposed.end(),
            [&](const PlanChange& c) { return FieldText(c.after.id) == planned.row.id; });
        if (problems.empty() && change == checked.proposed.end()) {
            // With no problem and no proposal, the check gave nothing for this row.
            problems = "its row could not be read";
        }
        // Even when the check passed, a device already holding the target address stops the send.
        if (problems.empty() && !change->dhcp) {
            problems = HeldBy(change->after.ip, listed);
        }
        Tell(PlanWatchEvent::Kind::Checked, planned.camera.now, problems);
        if (!problems.empty()) {
            Decide(planned, Outcome::NotSent);
            continue;
        }
        // The proposal from the check replaces the provisional change built from the row.
        planned.camera.change = *change;
        // A reply does not say whether a camera uses DHCP, so a DHCP row
        // is always sent.
        if (!change->dhcp && ShowsSettings(planned.camera.now, change->after, false)) {
            Decide(planned, Outcome::AlreadySet);
            continue;
        }
        planned.stage = Stage::Sent;
        planned.batch = m_batches.size();
        planned.camera.outcome = Outcome::Waiting;
        send.push_back(*change);
        Tell(PlanWatchEvent::Kind::Sent, change->after);
    }
    if (!send.empty()) {
        // All changes sent in one call form a single batch, which records the search and the round
        // count at sending.
        m_batches.push_back({CPlanRollout(send), search, m_rounds, false});
    }
    return send;
}

void CPlanWatch::Decide(Planned& planned, Outcome outcome) {
    // Only AlreadySet and NotSent are decided here; every other outcome comes from a batch's end.
    planned.stage = outcome == Outcome::AlreadySet ? Stage::AlreadySet : Stage::NotSent;
    planned.camera.outcome = outcome;
    if (outcome == Outcome::AlreadySet) {
        Tell(PlanWatchEvent::Kind::AlreadySet, planned.camera.now);
    }
}

void CPlanWatch::Refused(unsigned count) {
    m_refusals += count;
    // Replies name no camera: they belong to the requests sent last.
    for (auto batch = m_batches.rbegin(); batch != m_batches.rend(); ++batch) {
        if (!batch->over) {
            batch->rollout.Refused(count);
            if (batch->rollout.Settled()) {
                // The distance from rend gives the forward index: with four batches, rbegin is
                // index 3.
                EndBatch(static_cast<std::size_t>(m_batches.rend() - batch - 1));
            }
            return;
        }
    }
}

void CPlanWatch::Searched(bool afterRequest) {
    if (!afterRequest) {
        // Only searches not caused by a request advance the round count used for settling.
        ++m_rounds;
    }
    for (std::size_t batch = 0; batch < m_batches.size(); ++batch) {
        const Batch& followed = m_batches[batch];
        if (!followed.over &&
            (followed.rollout.Settled() || m_rounds > followed.rounds + SETTLE_SEARCHES)) {
            EndBatch(batch);
        }
    }
}

void CPlanWatch::EndBatch(std::size_t batch) {
    Batch& ended = m_batches[batch];
    ended.over = true;
    // The rollout is finished before its outcomes are copied back to the rows.
    ended.rollout.Finish();
    for (const CPlanRollout::Camera& camera : ended.rollout.Cameras()) {
        // Each row is found again by the id in the change that was sent.
        Planned& planned = m_planned[m_index.at(std::string(FieldText(camera.change.after.id)))];
        planned.camera.outcome = camera.outcome;
        // A camera that never answered keeps the record it last showed.
        planned.camera.now = camera.answered ? camera.now : planned.camera.now;
        Tell(PlanWatchEvent::Kind::Ended, planned.camera.now, {}, camera.outcome);
    }
}

bool CPlanWatch::Ended() const {
    // A range never reports ended. A plan with rows ends once no row is waiting and every batch is
    // over.
    return !m_range && std::all_of(m_planned.begin(), m_planned.end(), [](const Planned& planned) {
        return planned.stage != Stage::Waiting;
    }) && std::all_of(m_batches.begin(), m_batches.end(), [](const Batch& batch) {
        return batch.over;
    });
}

CPlanRollout CPlanWatch::Result() const {
    std::vector<CPlanRollout::Camera> cameras;
    for (const Planned& planned : m_planned) {
        cameras.push_back(planned.camera);
    }
    // Refusals are carried as counted over the whole watch, not split by batch.
    return CPlanRollout(std::move(cameras), m_refusals);
}

void CPlanWatch::Tell(PlanWatchEvent::Kind kind, const CameraRecord& camera, std::string problems,
                      Outcome outcome) {
    PlanWatchEvent event;
    event.kind = kind;
    event.camera = camera;
    event.problems = std::move(problems);
    event.outcome = outcome;
    m_events.push_back(std::move(event));
}

std::vector<PlanWatchEvent> CPlanWatch::TakeEvents() {
    // Each event is handed over once, because the queue is left empty.
    return std::exchange(m_events, {});
}

}  // namespace vantrel
