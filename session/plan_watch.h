// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "cameras/plan_check.h"
#include "cameras/plan_file.h"
#include "cameras/plan_rollout.h"
#include "discovery/address_holders.h"
#include "discovery/host_interfaces.h"
#include "protocol/camera_record.h"

namespace vantrel {

// A plan set up as its cameras arrive: an installer powers them one by
// one, and each planned camera is sent its row's request the first time it
// answers, on whatever address it came up on, unless it already shows its
// planned settings. The cameras sent together are followed as a plan is,
// through the searches after their requests. A camera is decided once: one
// that was set and restarts later is not sent its row again, and a camera
// that is not in the plan is never sent anything.
class CPlanWatch {
  public:
    CPlanWatch(std::vector<PlanRow> rows, std::vector<HostInterface> host);

    // What stops the watch before anything is sent: every rule of a plan
    // for the cameras answering now (listed), and for the others what their
    // rows alone show. A camera that has not answered yet is no problem.
    [[nodiscard]] std::vector<PlanProblem> Problems(const std::vector<CameraRecord>& listed) const;
    // The planned addresses on this computer's subnets, to ask the link about.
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
    // `searches` have now gone out.
    void Searched(std::uint64_t searches);

    // Every planned camera has ended: set, already set, or failed.
    [[nodiscard]] bool Ended() const;
    // Each planned camera as it stands, in plan order; one not heard yet is
    // NotSeen, one sent and not yet decided Waiting.
    [[nodiscard]] CPlanRollout Result() const;
    // What happened since the last call, a line each: "NEW1: sent",
    // "NEW2: already set", "NEW3: changed"…
    [[nodiscard]] std::vector<std::string> TakeNews();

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
        std::uint64_t sent = 0;  // searches that had gone out when it was sent
        bool over = false;
    };

    [[nodiscard]] bool OnHostSubnet(std::uint32_t address) const;
    [[nodiscard]] std::string HeldBy(std::uint32_t address,
                                     const std::vector<CameraRecord>& listed) const;
    void Decide(Planned& planned, CPlanRollout::Outcome outcome, const std::string& why = {});
    void EndBatch(std::size_t batch);

    std::vector<Planned> m_planned;
    std::unordered_map<std::string, std::size_t> m_index;  // id to its planned camera
    const std::vector<HostInterface> m_host;
    std::vector<std::uint32_t> m_hostAddresses;
    std::vector<AddressHolder> m_held;
    std::vector<Batch> m_batches;
    unsigned m_refusals = 0;
    std::vector<std::string> m_news;
};

}  // namespace vantrel
