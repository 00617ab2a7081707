// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/upgrade_report.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "cameras/file_bytes.h"
#include "protocol/address_text.h"
#include "res/string_table.h"

namespace vantrel {

namespace {

// A report of 10 000 cameras is about 3 MiB.
constexpr std::size_t REPORT_MOST_BYTES = 64 << 20;

}  // namespace

std::string UpgradeReport(const std::string& image, ImageKind kind,
                          const std::vector<UploadJob>& jobs, UpgradeRunEnd end,
                          const UpgradeRunFacts& facts) {
    // An ordered_json keeps the keys in the order written. An unknown value is written as null
    // instead of being left out, so every key is present.
    nlohmann::ordered_json report;
    report["image"] = image;
    report["kind"] = kind == ImageKind::System ? "system" : "application";
    // An empty hash becomes null.
    report["image_sha256"] =
        facts.sha256.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(facts.sha256);
    // The version a camera came back with is written as a dotted quad, or null when none is known.
    report["brought_version"] = facts.brought ? nlohmann::ordered_json(DottedQuad(*facts.brought))
                                              : nlohmann::ordered_json();
    report["canary"] = facts.canary;
    report["interrupted"] = end.interrupted;
    report["hung_up"] = end.hungUp;
    nlohmann::ordered_json cameras = nlohmann::ordered_json::array();
    // One object per job, in the jobs' order.
    for (const UploadJob& line : jobs) {
        nlohmann::ordered_json camera;
        camera["id"] = JobId(line);
        camera["name"] = JobName(line);
        camera["result"] = ResultWords(line);
        camera["percent"] = line.percent;
        camera["needs_new_upload"] = NeedsNewUpload(line);
        // A message id of 0 means no failure text, written as null.
        camera["message"] = line.messageId != 0 ? nlohmann::ordered_json(LoadText(line.messageId))
                                                : nlohmann::ordered_json();
        camera["reason"] =
            line.reason.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(line.reason);
        camera["restart"] =
            line.restart.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(line.restart);
        // Seconds below zero, the value of a job not yet ended, are written as null.
        camera["seconds"] =
            line.seconds < 0 ? nlohmann::ordered_json() : nlohmann::ordered_json(line.seconds);
        cameras.push_back(std::move(camera));
    }
    report["cameras"] = std::move(cameras);
    // Indented by two spaces and ending with a newline.
    return report.dump(2) + '\n';
}

std::vector<std::string> UpgradeRecord::LeftToUpgrade() const {
    std::vector<std::string> left;
    for (const Camera& camera : cameras) {
        // Any result other than these two words counts as left, an empty or unknown one included:
        // "failed", "not back" and "" are all left.
        if (camera.result != "upgraded" && camera.result != "skipped") {
            left.push_back(camera.id);
        }
    }
    return left;
}

bool UpgradeRecord::CanaryCameBack() const {
    // The count is checked before it is used as an offset, so a canary of 5 in a report of 3
    // cameras gives false rather than reading past the end. A canary of 0 gives true.
    return facts.canary <= cameras.size() &&
           std::all_of(cameras.begin(), cameras.begin() + static_cast<std::ptrdiff_t>(facts.canary),
                       [](const Camera& camera) { return camera.result == "upgraded"; });
}

std::optional<UpgradeRecord> ReadUpgradeReport(const std::string& path, std::string& error) {
    // Read with a 64 MiB cap; a file cut at the cap is not whole.
    const FileBytes file = ReadFileBytes(path, REPORT_MOST_BYTES);
    if (!file.bytes || !file.whole) {
        // A file that was read but is not whole is reported as too long; otherwise the read's own
        // problem is given.
        error = path + ": " + (file.bytes ? "too long for an upgrade report" : file.problem);
        return std::nullopt;
    }
    // Parsed without exceptions: bad JSON gives a discarded value, which is not an object and is
    // refused below as not an upgrade report.
    const nlohmann::json report = nlohmann::json::parse(*file.bytes, nullptr, false);
    // Any value that is not a string reads as empty.
    const auto text = [](const nlohmann::json& value) {
        return value.is_string() ? value.get<std::string>() : std::string();
    };
    if (!report.is_object() || !report.contains("image") || !report["image"].is_string() ||
        !report.contains("cameras") || !report["cameras"].is_array()) {
        error = path + ": not an upgrade report";
        return std::nullopt;
    }
    UpgradeRecord record;
    record.image = text(report["image"]);
    // value() with a null default, passed through text(), turns a missing key or a wrong type into
    // an empty string.
    record.facts.sha256 = text(report.value("image_sha256", nlohmann::json()));
    record.facts.brought = ReadAddress(text(report.value("brought_version", nlohmann::json())));
    const nlohmann::json canary = report.value("canary", nlohmann::json());
    // Only an unsigned integer is taken; a negative, fractional or missing canary reads as 0.
    record.facts.canary = canary.is_number_unsigned() ? canary.get<std::size_t>() : 0;
    for (const nlohmann::json& camera : report["cameras"]) {
        // A single entry that is not an object, or that lacks a non-empty string id, refuses the
        // whole file. A missing result reads as empty and so counts as left to upgrade.
        if (!camera.is_object() || text(camera.value("id", nlohmann::json())).empty()) {
            error = path + ": a camera without an id";
            return std::nullopt;
        }
        record.cameras.push_back(
            {text(camera["id"]), text(camera.value("result", nlohmann::json()))});
    }
    return record;
}

}  // namespace vantrel
