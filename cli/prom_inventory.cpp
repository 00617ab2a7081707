// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/prom_inventory.h"

#include <set>

namespace vantrel::cli {

namespace {

// A label's value as the text format quotes it.
std::string Quoted(const std::string& value) {
    // Only backslash, double quote and newline are escaped, and every other byte is copied as it
    // is. For example, a"b becomes "a\"b".
    std::string quoted = "\"";
    for (const char c : value) {
        switch (c) {
            case '\\':
                quoted += "\\\\";
                break;
            case '"':
                quoted += "\\\"";
                break;
            case '\n':
                quoted += "\\n";
                break;
            default:
                quoted += c;
        }
    }
    return quoted + '"';
}

std::string InfoLabels(const CameraRow& row) {
    return "id=" + Quoted(row.id) + ",name=" + Quoted(row.name) + ",ip=" + Quoted(row.ip) +
           ",system_version=" + Quoted(row.systemVersion) +
           ",app_version=" + Quoted(row.appVersion) + ",status=" + Quoted(row.status);
}

// The HELP line comes first, then the TYPE line, each ending in a newline.
std::string Head(const char* name, const char* type, const char* help) {
    return std::string("# HELP ") + name + ' ' + help + "\n# TYPE " + name + ' ' + type + '\n';
}

}  // namespace

std::string CPromInventory::Text(const std::vector<CameraRow>& rows, std::uint64_t searches,
                                 Clock::time_point now) {
    // A camera that answers replaces its stored labels and clears goneSince, so a camera that
    // comes back shows 1 again.
    std::set<std::string> answering;
    for (const CameraRow& row : rows) {
        answering.insert(row.id);
        m_cameras[row.id] = {InfoLabels(row), std::nullopt};
    }
    for (auto camera = m_cameras.begin(); camera != m_cameras.end();) {
        Camera& seen = camera->second;
        // Only the first search that misses a camera stamps goneSince, so the hour is counted from
        // then and not from each later miss.
        if (!answering.contains(camera->first) && !seen.goneSince) {
            seen.goneSince = now;
        }
        // The entry is dropped once a full KEEP_GONE has passed. Gone at t, it still reads 0 at
        // t+59 min and disappears at t+60 min. erase returns the next iterator, which keeps the
        // loop valid.
        camera = seen.goneSince && now - *seen.goneSince >= KEEP_GONE ? m_cameras.erase(camera)
                                                                      : std::next(camera);
    }

    std::string text = Head("vantrel_camera_up", "gauge",
                            "1 while the camera answers the searches, 0 for an hour after it "
                            "stopped.");
    // m_cameras is a std::map, so the series come out sorted by id.
    for (const auto& [id, camera] : m_cameras) {
        text += "vantrel_camera_up{id=" + Quoted(id) + "} " + (camera.goneSince ? "0" : "1") + '\n';
    }
    text += Head("vantrel_camera_info", "gauge",
                 "The camera as it last answered, in its labels; always 1.");
    for (const auto& [id, camera] : m_cameras) {
        text += "vantrel_camera_info{" + camera.infoLabels + "} 1\n";
    }
    text += Head("vantrel_cameras", "gauge", "The cameras answering the searches.");
    // This counts the distinct ids answering now, not the kept entries, so gone cameras are left
    // out. A duplicate id counts once, and its last row supplies the labels.
    text += "vantrel_cameras " + std::to_string(answering.size()) + '\n';
    text += Head("vantrel_searches_total", "counter", "The searches sent since the start.");
    text += "vantrel_searches_total " + std::to_string(searches) + '\n';
    return text;
}

}  // namespace vantrel::cli
