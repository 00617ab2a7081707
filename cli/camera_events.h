// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "session/row_json.h"

namespace vantrel::cli {

// The version of the lines below; it changes only if a field changes
// meaning or goes, never for a field added.
inline constexpr int CAMERA_EVENTS_VERSION = 1;

// The live list as events a program follows, one JSON object a line:
//   {"v":1,"event":"appeared"|"changed"|"gone","time":"…Z","camera":{…}}
// The camera has the fields of "list --format json" (as last seen, for
// "gone"); a "changed" adds "changed": the names of the fields that did.
class CCameraEvents {
  public:
    // The events since the last call, cameras gone first, then by id.
    [[nodiscard]] std::string Lines(const std::vector<CameraRow>& rows,
                                    std::chrono::system_clock::time_point now);

  private:
    std::map<std::string, nlohmann::ordered_json> m_cameras;  // by id
};

}  // namespace vantrel::cli
