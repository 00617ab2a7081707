// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "session/camera_rows.h"

namespace vantrel::cli {

// The cameras in Prometheus' text format, for node_exporter's textfile
// collector: vantrel_camera_up (1 while a camera answers; 0 once it has
// stopped, kept for KEEP_GONE so that an alert can fire), vantrel_camera_info
// (its words as labels), vantrel_cameras and vantrel_searches_total. The id
// is every camera series' key, so that a site's boxes count each camera once.
class CPromInventory {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::hours KEEP_GONE{1};

    // The whole text as after this search; rows: the cameras answering now.
    [[nodiscard]] std::string Text(const std::vector<CameraRow>& rows, std::uint64_t searches,
                                   Clock::time_point now);

  private:
    struct Camera {
        std::string infoLabels;
        std::optional<Clock::time_point> goneSince;
    };
    std::map<std::string, Camera> m_cameras;  // by id
};

}  // namespace vantrel::cli
