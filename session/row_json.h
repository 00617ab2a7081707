// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <nlohmann/json.hpp>

#include "session/camera_rows.h"

namespace vantrel {

// One camera as list --format json prints it, its fields in the order of
// CameraRow. Apart from camera_rows.h, which every front end includes.
[[nodiscard]] nlohmann::ordered_json RowJson(const CameraRow& row);

}  // namespace vantrel
