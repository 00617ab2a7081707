// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cameras/plan_check.h"
#include "cameras/plan_file.h"
#include "cameras/plan_rollout.h"
#include "discovery/address_holders.h"
#include "discovery/host_interfaces.h"
#include "protocol/camera_record.h"

namespace vantrel {

// What happened to one camera while a plan is watched.
struct PlanWatchEvent {
    enum class Kind {
        Arrived,     // a camera of the plan answered for the first time
        Checked,     // its row was checked with its own settings: problems, or none
        AlreadySet,  // it shows its planned settings: nothing is sent
        Sent,        // its request went out
        Ended,       // the searches after its request decided it: outcome
        NotInPlan,   // a camera the plan does not name answered; it is left alone
    };
    Kind kind = Kind::Arrived;
    CameraRecord camera{};  // as it answered; Sent: the request, without the password
    std::string problems;   // Checked: what is wrong, empty when nothing is
    CPlanRollout::Outcome outcome = CPlanRollout::Outcome::Waiting;  // Ended
};

// An event in a line's words: "NEW1: arrived on 192.168.1.10",
// "NEW1: sent 10.20.0.101", "NEW1: changed".
[[nodiscard]] std::string EventText(const PlanWatchEvent& event);

// A plan set up as its cameras arrive: an installer powers them one by
// one, and each planned camera is sent its row's request the first time it
// answers, on whatever address it came up on, unless it already shows its
// planned settings. The cameras sent together are followed as a plan is,
// through the searches after their requests. A camera is decided once: one
// that was set and restarts later is not sent its row again, and a camera
// that is not in the plan is never sent anything.
class CPlanWatch {
  public:
    // A range instead of a plan: each camera on another subnet than this
    // computer's takes the next free address from first, with the same
    // mask, gateway and DNS (empty: the camera's own); those there at the
    // start by id, then each in the order it arrives.
    struct Range {
        std::string first, mask, gateway, dns;
    };

    CPlanWatch(std::vector<PlanRow> rows, std::vector<HostInterface> host);
    CPlanWatch(Range range, std::vector<HostInterface> host);

    // What stops the watch before anything is sent: every rule of a plan
    // for the cameras answering now (listed), and for the others what their
    // rows alone show. A camera that has not answered yet is no problem.
    [[nodiscard]] std::vector<PlanProblem> Problems(const std::vector<CameraRecord>& listed) const;
    // Of those, what no check of the cameras answering now sees: the rows
    // of cameras still to come, and addresses other devices answer for.
    [[nodiscard]] std::vector<PlanProblem> RowProblems(
        const std::vector<CameraRecord>& listed) const;
    // The planned addresses on this computer's subnets, to ask the link
    // about; for a range, the next RANGE_ASKED_AHEAD it would give.
    static constexpr std::size_t RANGE_ASKED_AHEAD = 8;
    [[nodiscard]] std::vector<std::uint32_t> AddressesToAsk() const;
    // The link's latest word: the addresses other devices answer for.
    void Held(std::vector<AddressHolder> holders) { m_held = std::move(holders); }

    // Replies to search number `search`, with the cameras listed now: the
    // planned cameras first heard here are decided, and the changes to
    // send now returned, to go out together.
    [[nodiscard]] std::vector<PlanChange> Arrived(const std::vector<CameraRecord>& replies,
                                                  const std::vector<CameraRecord>& listed,
                                                  std::uint64_t search);
    // Set-network replies that said the password was wrong.
    void Refused(unsigned count);
    // A search went out. One that went out at once after a request, as
    // each does, brings no send's end nearer: when cameras arrive one reply
    // at a time, their requests would otherwise set off searches faster
    // than the cameras can answer them.
    void Searched(bool afterRequest = false);

    // Every planned camera has ended: set, already set, or failed. A range
    // waits for more cameras until it is stopped.
    [[nodiscard]] bool Ended() const;
    // Each planned camera as it stands, in plan order; one not heard yet is
    // NotSeen, one sent and not yet decided Waiting.
    [[nodiscard]] CPlanRollout Result() const;
    // What happened since the last call, in order.
    [[nodiscard]] std::vector<PlanWatchEvent> TakeEvents();

  private:
    enum class Stage { Waiting, AlreadySet, NotSent, Sent };
    struct Planned {
        PlanRow row;
        Stage stage = Stage::Waiting;
        CPlanRollout::Camera camera;  // once heard
        std::size_t batch = 0;        // once sent
    };
    struct Batch {
        CPlanRollout rollout;
        std::uint64_t sent = 0;    // searches that had gone out when it was sent
        std::uint64_t rounds = 0;  // m_rounds then
        bool over = false;
    };

    // Rows for the cameras of a range first heard in these replies.
    void TakeNewcomers(const std::vector<CameraRecord>& replies,
                       const std::vector<CameraRecord>& listed);
    // The range's next addresses no device, camera or row has, from m_next.
    [[nodiscard]] std::vector<std::uint32_t> FreeAddresses(
        std::size_t count, const std::vector<CameraRecord>& listed) const;
    void AddRow(PlanRow row);
    [[nodiscard]] std::string HeldBy(std::uint32_t address,
                                     const std::vector<CameraRecord>& listed) const;
    void Decide(Planned& planned, CPlanRollout::Outcome outcome);
    void Tell(PlanWatchEvent::Kind kind, const CameraRecord& camera, std::string problems = {},
              CPlanRollout::Outcome outcome = CPlanRollout::Outcome::Waiting);
    void EndBatch(std::size_t batch);

    std::vector<Planned> m_planned;
    std::unordered_map<std::string, std::size_t> m_index;  // id to its planned camera
    const std::vector<HostInterface> m_host;
    std::vector<std::uint32_t> m_hostAddresses;
    std::vector<AddressHolder> m_held;
    std::vector<Batch> m_batches;
    std::optional<Range> m_range;
    std::uint64_t m_next = 0;            // the range's next address, host order
    std::vector<CameraRecord> m_listed;  // as last seen, for the addresses to ask about
    unsigned m_refusals = 0;
    std::uint64_t m_rounds = 0;                   // searches that did not follow a request at once
    std::unordered_set<std::string> m_strangers;  // ids of cameras not in the plan, told once
    std::vector<PlanWatchEvent> m_events;
};

}  // namespace vantrel
