// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/site_plan.h"

#include <algorithm>

#include "protocol/address_text.h"
#include "protocol/shown_text.h"
#include "protocol/socket.h"
#include "protocol/text_field.h"
#include "session/plan_watch.h"

namespace vantrel {

namespace {

// Asked with a range beside its own addresses, so that one asking
// usually finds what to pass over and what to take instead.
constexpr std::size_t SPARE_ADDRESSES = 8;

std::string AddressAndMask(std::uint32_t address, std::uint32_t mask) {
    return DottedQuad(address) + "/" + DottedQuad(mask);
}

bool ByAddress(const AddressHolder& a, const AddressHolder& b) {
    return ntohl(a.address) < ntohl(b.address);
}

}  // namespace

std::string HeldAddressText(const AddressHolder& holder) {
    return DottedQuad(holder.address) + " is in use: a device with hardware address " +
           holder.hardware + " answers for it";
}

std::string SkippedAddressText(const AddressHolder& holder) {
    return "skipped " + DottedQuad(holder.address) + ": a device with hardware address " +
           holder.hardware + " answers for it";
}

// These are where the answering cameras are now: such an address is never asked about, and a
// device the link shows there is not counted as holding it.
CSitePlan::CSitePlan(std::vector<CameraRecord> answering, std::vector<HostInterface> host)
    : m_answering(std::move(answering)), m_host(std::move(host)) {
    for (const CameraRecord& camera : m_answering) {
        m_cameraAddresses.insert(camera.ip);
    }
}

// The asking rounds start again for the new range, but what was asked and found before is kept, so
// no address is asked twice.
void CSitePlan::Range(std::vector<std::string> ids, std::string first, std::string mask,
                      std::string gateway, std::string dns) {
    m_rangeIds = std::move(ids);
    m_missingWaits = false;
    m_first = std::move(first);
    m_mask = std::move(mask);
    m_gateway = std::move(gateway);
    m_dns = std::move(dns);
    m_rounds = 0;
    Check();
}

// Clearing the range ids makes Check use this plan as given instead of rebuilding one.
void CSitePlan::Plan(SitePlan plan, bool missingWaits) {
    m_rangeIds.clear();
    m_missingWaits = missingWaits;
    m_plan = std::move(plan);
    m_rounds = 0;
    Check();
}

// A camera's own address needs no asking: a moved camera frees it, and
// one that stays is a problem already. Neither do this computer's own.
bool CSitePlan::NeedsAsking(const PlanChange& change) const {
    // A DHCP change has no fixed address to ask about.
    return !change.dhcp && NeedsAsking(change.after.ip);
}

// Only an address on one of this computer's subnets can be asked about on the link; a camera's
// current address and the computer's own are left out.
bool CSitePlan::NeedsAsking(std::uint32_t address) const {
    return OnHostSubnet(address, m_host) && !m_cameraAddresses.contains(address) &&
           std::none_of(m_host.begin(), m_host.end(),
                        [address](const HostInterface& row) { return row.address == address; });
}

// Once MOST_ASKING_ROUNDS answers have come, this gives nothing even if addresses are still
// unasked; Check then turns those into a problem.
std::vector<std::uint32_t> CSitePlan::AddressesToAsk() const {
    return m_rounds < MOST_ASKING_ROUNDS ? Unasked() : std::vector<std::uint32_t>{};
}

std::vector<std::uint32_t> CSitePlan::Unasked() const {
    std::vector<std::uint32_t> ask;
    std::uint32_t last = 0;
    for (const PlanChange& change : m_checked.proposed) {
        if (NeedsAsking(change) && !m_asked.contains(change.after.ip)) {
            ask.push_back(change.after.ip);
        }
        // The highest proposed address, in host order, is tracked for every change, including
        // those that need no asking, so the spares follow the whole range.
        last = std::max<std::uint32_t>(last, ntohl(change.after.ip));
    }
    // Waiting rows hold their address as text; a DHCP row or one whose address cannot be read is
    // not asked about.
    for (const PlanRow& row : m_waiting) {
        if (const std::optional<std::uint32_t> address = ReadAddress(row.ip);
            !row.dhcp && address && NeedsAsking(*address) && !m_asked.contains(*address)) {
            ask.push_back(*address);
        }
    }
    // Spare addresses are added only for a range, and only while something else is still to be
    // asked.
    if (ask.empty() || m_rangeIds.empty()) {
        return ask;
    }
    for (std::size_t spare = 0; spare < SPARE_ADDRESSES && last < 0xfffffffeu; ++spare) {
        const std::uint32_t address = htonl(++last);
        if (OnHostSubnet(address, m_host) && !m_asked.contains(address)) {
            ask.push_back(address);
        }
    }
    return ask;
}

void CSitePlan::Answered(const std::vector<std::uint32_t>& asked,
                         const std::optional<std::vector<AddressHolder>>& holders) {
    // The round counts even when the table could not be read.
    ++m_rounds;
    m_asked.insert(asked.begin(), asked.end());
    if (!holders) {
        // Unread addresses are still recorded as asked, so they are not asked again; AddressCheck
        // shows them as "not checked".
        m_unread.insert(asked.begin(), asked.end());
    } else {
        for (const AddressHolder& holder : *holders) {
            // A camera of this list that the neighbour table still shows at
            // its old address is no other device.
            if (!m_cameraAddresses.contains(holder.address)) {
                // emplace keeps the first device recorded for an address; a later answer naming
                // another one does not replace it.
                m_held.emplace(holder.address, holder.hardware);
            }
        }
    }
    Check();
}

void CSitePlan::Check() {
    // A range is rebuilt around the held addresses. Each answer can push later cameras onto higher
    // addresses that have not been asked about yet, so the asking goes on until nothing new turns
    // up or the rounds run out.
    if (!m_rangeIds.empty()) {
        std::unordered_set<std::uint32_t> skip;
        for (const auto& [address, hardware] : m_held) {
            skip.insert(address);
        }
        m_plan = RangePlan(m_rangeIds, m_first, m_mask, m_gateway, m_dns, skip);
    }
    std::vector<std::uint32_t> own;
    for (const HostInterface& row : m_host) {
        own.push_back(row.address);
    }
    m_checked = CheckPlan(m_plan.rows, m_answering, own, m_missingWaits);
    m_waiting.clear();
    // With missingWaits, each row whose id matches no answering camera waits. A throwaway
    // CPlanWatch given what the link found checks those rows and the addresses other devices
    // answer for.
    if (m_missingWaits) {
        std::unordered_set<std::string> answering;
        for (const CameraRecord& camera : m_answering) {
            answering.emplace(FieldText(camera.id));
        }
        for (const PlanRow& row : m_plan.rows) {
            if (!answering.contains(row.id)) {
                m_waiting.push_back(row);
            }
        }
        // The rows of cameras still to come are checked as a watch checks
        // them, with what the link said of every planned address.
        CPlanWatch watch(m_plan.rows, m_host);
        watch.Held(Held());
        const std::vector<PlanProblem> rows = watch.RowProblems(m_answering);
        m_checked.problems.insert(m_checked.problems.end(), rows.begin(), rows.end());
    }
    // Problems the plan carried from its own making are added after the check's.
    m_checked.problems.insert(m_checked.problems.end(), m_plan.problems.begin(),
                              m_plan.problems.end());
    m_skipped.clear();
    if (!m_rangeIds.empty()) {
        // Passed over: the held addresses between the range's first and
        // its last.
        const std::optional<std::uint32_t> first = ReadAddress(m_first);
        std::uint32_t last = 0;
        for (const PlanChange& change : m_checked.proposed) {
            last = std::max<std::uint32_t>(last, ntohl(change.after.ip));
        }
        for (const auto& [address, hardware] : m_held) {
            if (first && ntohl(address) >= ntohl(*first) && ntohl(address) < last) {
                m_skipped.push_back({address, hardware});
            }
        }
        std::sort(m_skipped.begin(), m_skipped.end(), ByAddress);
    } else if (!m_missingWaits) {
        for (const PlanChange& change : m_checked.proposed) {
            if (const auto held = m_held.find(change.after.ip);
                !change.dhcp && held != m_held.end()) {
                m_checked.problems.push_back({change.line, ShownText(FieldText(change.after.id)),
                                              HeldAddressText({held->first, held->second})});
            }
        }
    }
    if (m_rounds >= MOST_ASKING_ROUNDS && !Unasked().empty()) {
        // A subnet this crowded wants another first address, not a longer wait.
        m_checked.problems.push_back({0, "",
                                      "the link was asked " + std::to_string(m_rounds) +
                                          " times and still names addresses in use past " +
                                          m_first + "; start the range where the subnet is free"});
    }
    SortProblems(m_checked.problems);
    // Any problem empties the changes, so nothing is sent; proposed is kept, so the table still
    // shows the planned addresses.
    if (!m_checked.problems.empty()) {
        m_checked.changes.clear();
    }
}

bool CSitePlan::Sendable() const {
    // With cameras waiting, there is something to do even when no answering camera needs a change.
    return m_checked.problems.empty() && (!m_checked.changes.empty() || !m_waiting.empty()) &&
           AddressesToAsk().empty();
}

std::vector<AddressHolder> CSitePlan::Held() const {
    // The order follows the unordered map, so it is unspecified.
    std::vector<AddressHolder> held;
    for (const auto& [address, hardware] : m_held) {
        held.push_back({address, hardware});
    }
    return held;
}

bool CSitePlan::ShownOnRow(const PlanProblem& problem, const PlanRow& row) const {
    if (problem.line != 0) {
        return problem.line == row.line && !problem.id.empty();
    }
    return !problem.id.empty() && problem.id == ShownText(row.id);
}

std::string CSitePlan::AddressCheck(const PlanChange& change) const {
    // A DHCP change, or an address that needs no asking, is "ok" when it lies on this computer's
    // subnets. An address off them is "not checked", since the link cannot be asked about it.
    if (change.dhcp || !NeedsAsking(change)) {
        return OnHostSubnet(change.after.ip, m_host) || change.dhcp ? "ok" : "not checked";
    }
    if (m_unread.contains(change.after.ip)) {
        return "not checked";
    }
    // An address that was asked and read and still reaches this point was not found held, so it is
    // "ok"; one not yet asked is "checking…".
    return m_asked.contains(change.after.ip) ? "ok" : "checking…";
}

std::vector<SitePlanRow> CSitePlan::Rows() const {
    // A range that gives no addresses yet still shows its cameras.
    std::vector<PlanRow> shown = m_plan.rows;
    if (shown.empty()) {
        for (const std::string& id : m_rangeIds) {
            shown.push_back({0, id, "", "", "", "", false});
        }
    }
    std::vector<SitePlanRow> rows;
    rows.reserve(shown.size());
    for (const PlanRow& planned : shown) {
        SitePlanRow row;
        row.id = ShownText(planned.id);
        const auto camera = std::find_if(
            m_answering.begin(), m_answering.end(),
            [&](const CameraRecord& record) { return FieldText(record.id) == planned.id; });
        if (camera != m_answering.end()) {
            row.name = ShownText(FieldText(camera->alias));
            row.now = AddressAndMask(camera->ip, camera->mask);
        }
        // The change is matched by id and line both, so two lines naming one camera each show
        // their own change.
        const auto change = std::find_if(
            m_checked.proposed.begin(), m_checked.proposed.end(), [&](const PlanChange& proposed) {
                return FieldText(proposed.after.id) == planned.id && proposed.line == planned.line;
            });
        if (change != m_checked.proposed.end()) {
            row.after =
                change->dhcp ? "DHCP" : AddressAndMask(change->after.ip, change->after.mask);
        }
        for (const PlanProblem& problem : m_checked.problems) {
            if (ShownOnRow(problem, planned)) {
                // Several problems on one row are joined with "; ".
                row.check += (row.problem ? "; " : "") + problem.text;
                row.problem = true;
            }
        }
        if (camera == m_answering.end() && m_missingWaits) {
            // What its row gives is all that is known until it answers.
            row.after = planned.dhcp
                            ? "DHCP"
                            : planned.ip + (planned.mask.empty() ? "" : "/" + planned.mask);
            if (!row.problem) {
                row.check = "waiting";
            }
        } else if (!row.problem && change != m_checked.proposed.end()) {
            row.check = AddressCheck(*change);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::string> CSitePlan::Notes() const {
    std::vector<std::string> notes;
    for (const PlanProblem& problem : OtherProblems()) {
        notes.push_back((problem.line != 0 ? "line " + std::to_string(problem.line) + ": " : "") +
                        (problem.id.empty() ? "" : problem.id + ": ") + problem.text);
    }
    for (const AddressHolder& skipped : m_skipped) {
        notes.push_back(SkippedAddressText(skipped));
    }
    return notes;
}

std::vector<PlanProblem> CSitePlan::OtherProblems() const {
    std::vector<PlanProblem> other;
    for (const PlanProblem& problem : m_checked.problems) {
        // Only m_plan.rows are tried, not the placeholders Rows adds for an empty range.
        if (std::none_of(m_plan.rows.begin(), m_plan.rows.end(),
                         [&](const PlanRow& row) { return ShownOnRow(problem, row); })) {
            other.push_back(problem);
        }
    }
    return other;
}

}  // namespace vantrel
