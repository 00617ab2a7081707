// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <string>

#include "cameras/plan_rollout.h"
#include "session/plan_watch.h"

namespace vantrel::cli {

// The version of the event stream of "set-network --plan --watch --format
// jsonl", which vantrel-cli(1) documents: a field is never taken away or
// changed in meaning within one version.
inline constexpr int PLAN_EVENTS_VERSION = 1;

// A time as UTC, "2026-12-13T15:33:02.123Z".
[[nodiscard]] std::string UtcText(std::chrono::system_clock::time_point time);

// One event as one line of JSON, with its newline.
[[nodiscard]] std::string EventJsonLine(const PlanWatchEvent& event,
                                        std::chrono::system_clock::time_point time);
// The stream's last line: the watch ended, with the counts and exit status.
[[nodiscard]] std::string EndJsonLine(const CPlanRollout& result, int exitStatus,
                                      std::chrono::system_clock::time_point time);

}  // namespace vantrel::cli
