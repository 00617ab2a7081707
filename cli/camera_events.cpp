// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/camera_events.h"

#include "cli/plan_events.h"

namespace vantrel::cli {

namespace {

// ordered_json keeps the keys in the order written, so every line starts with v, event, time,
// camera; "changed" is added only when some field differs, which only the "changed" event passes.
std::string Line(const char* event, const std::string& time, const nlohmann::ordered_json& camera,
                 const std::vector<std::string>& changed = {}) {
    nlohmann::ordered_json line = {
        {"v", CAMERA_EVENTS_VERSION}, {"event", event}, {"time", time}, {"camera", camera}};
    if (!changed.empty()) {
        line["changed"] = changed;
    }
    return line.dump() + '\n';
}

}  // namespace

std::string CCameraEvents::Lines(const std::vector<CameraRow>& rows,
                                 std::chrono::system_clock::time_point now) {
    // std::map keeps the new snapshot sorted by id, which gives the by-id order of the events; a
    // duplicate id in rows keeps its first row.
    std::map<std::string, nlohmann::ordered_json> cameras;
    for (const CameraRow& row : rows) {
        cameras.emplace(row.id, RowJson(row));
    }
    const std::string time = UtcText(now);
    std::string text;
    // Gone cameras are written first, from the JSON stored at the previous call, since they have
    // no new row.
    for (const auto& [id, camera] : m_cameras) {
        if (!cameras.contains(id)) {
            text += Line("gone", time, camera);
        }
    }
    for (const auto& [id, camera] : cameras) {
        const auto old = m_cameras.find(id);
        if (old == m_cameras.end()) {
            text += Line("appeared", time, camera);
            continue;
        }
        std::vector<std::string> changed;
        // Only the fields of the new object are walked, so a field present before and missing now
        // is not listed as changed.
        for (const auto& [field, value] : camera.items()) {
            if (!old->second.contains(field) || old->second[field] != value) {
                changed.push_back(field);
            }
        }
        if (!changed.empty()) {
            text += Line("changed", time, camera, changed);
        }
    }
    // The new snapshot replaces the old one, so the next call compares against this one; on the
    // first call every camera is reported as appeared.
    m_cameras = std::move(cameras);
    return text;
}

}  // namespace vantrel::cli
