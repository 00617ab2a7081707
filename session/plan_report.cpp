// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/plan_report.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "protocol/address_text.h"
#include "protocol/shown_text.h"
#include "protocol/text_field.h"
#include "session/text_table.h"

namespace vantrel {

namespace {

using Outcome = CPlanRollout::Outcome;

// Turns a plan's changes and a rollout's outcomes into text: aligned tables for a dry run and for
// results, count lines for the status under the list, and a saved report as CSV or JSON. Small
// helpers render each cell and leave it empty where nothing is known: an address of zero, a camera
// never seen, a DHCP request with no mask. Each table starts with a header row and goes through
// AlignedText. The report picks its format from the path's ending alone.
std::string Id(const CameraRecord& camera) {
    return ShownText(FieldText(camera.id));
}

std::string Name(const CameraRecord& camera) {
    return ShownText(FieldText(camera.alias));
}

// What a plan asks; nothing where it leaves a value to a camera not heard yet.
std::string Asked(std::uint32_t address) {
    return address == 0 ? std::string() : DottedQuad(address);
}

std::string NewAddress(const PlanChange& change) {
    // A DHCP change has no fixed address, so the word DHCP fills the address cell and the mask
    // cell stays empty.
    return change.dhcp ? "DHCP" : Asked(change.after.ip);
}

std::string NewMask(const PlanChange& change) {
    return change.dhcp ? "" : Asked(change.after.mask);
}

// ordered_json keeps insertion order, so each block reads ip, mask, gateway, dns in a saved
// report.
nlohmann::ordered_json Settings(const CameraRecord& camera) {
    return {{"ip", DottedQuad(camera.ip)},
            {"mask", DottedQuad(camera.mask)},
            {"gateway", DottedQuad(camera.gateway)},
            {"dns", DottedQuad(camera.dns)}};
}

// Where a camera was before the plan; nothing for one that never answered.
std::string Before(const CPlanRollout::Camera& camera, std::uint32_t address) {
    return camera.outcome == Outcome::NotSeen ? std::string() : DottedQuad(address);
}

bool EndsWithCsv(const std::string& path) {
    // A path shorter than four characters cannot hold the ending. The last four are case-folded,
    // so report.CSV counts too, and a path with any other ending gets JSON.
    if (path.size() < 4) {
        return false;
    }
    std::string end = path.substr(path.size() - 4);
    std::transform(end.begin(), end.end(), end.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return end == ".csv";
}

}  // namespace

std::string PlanChangesText(const std::vector<PlanChange>& changes) {
    // A dry run shows each camera's current address and mask from its before record;
    // PlanResultText instead leaves the address empty for unseen cameras.
    std::vector<std::vector<std::string>> lines{
        {"ID", "NAME", "ADDRESS", "MASK", "NEW ADDRESS", "NEW MASK"}};
    for (const PlanChange& change : changes) {
        lines.push_back({Id(change.before), Name(change.before), DottedQuad(change.before.ip),
                         DottedQuad(change.before.mask), NewAddress(change), NewMask(change)});
    }
    return AlignedText(lines);
}

std::string PlanCountsText(const CPlanRollout& rollout) {
    // Outcomes appear in this fixed order, and only those with a nonzero count. For example, 11
    // changed and 1 not answering gives "11 changed, 1 not answering". With no counts at all the
    // text is empty.
    const std::pair<Outcome, const char*> counted[] = {
        {Outcome::Changed, "changed"},
        {Outcome::AlreadySet, "already set"},
        {Outcome::Refused, "refused the password"},
        {Outcome::Unchanged, "still on their old settings"},
        {Outcome::NotAnswering, "not answering"},
        {Outcome::Waiting, "not confirmed yet"},
        {Outcome::NotSent, "not sent"},
        {Outcome::NotSeen, "never answered"},
    };
    std::string counts;
    for (const auto& [outcome, words] : counted) {
        if (const std::size_t count = rollout.Count(outcome)) {
            counts += (counts.empty() ? "" : ", ") + std::to_string(count) + " " + words;
        }
    }
    // Refusals too few for the cameras left on their old settings belong to
    // some of them, and no one can say which.
    const std::size_t refused = rollout.Count(Outcome::Refused);
    // Example: the rollout counted 3 refusals, 1 camera has the Refused outcome and 2 cameras are
    // Unchanged. The text then gains "; 2 of them refused the password".
    if (rollout.Count(Outcome::Unchanged) > 0 && rollout.Refusals() > refused) {
        counts +=
            "; " + std::to_string(rollout.Refusals() - refused) + " of them refused the password";
    }
    return counts;
}

std::string PlanStatusText(const CPlanRollout& rollout, bool ended) {
    const std::size_t cameras = rollout.Cameras().size();
    // One camera is "1 camera"; any other count uses the plural, as in "12 cameras".
    const std::string planned = std::to_string(cameras) + (cameras == 1 ? " camera" : " cameras");
    if (ended) {
        return "Network settings of " + planned + ": " + PlanCountsText(rollout);
    }
    // Before the end only the Changed count is given; the full counts come once ended is true.
    return "Network settings of " + planned + ": " +
           std::to_string(rollout.Count(Outcome::Changed)) + " show their new settings so far";
}

std::string WatchStatusText(const CPlanRollout& rollout, bool stopped) {
    // Changed and AlreadySet count as set, and NotSeen and Waiting count as waiting. Every other
    // outcome is failed, the remainder of the total. For example, 12 cameras with 7 set and 3
    // waiting leave 2 failed.
    const std::size_t set = rollout.Count(Outcome::Changed) + rollout.Count(Outcome::AlreadySet);
    const std::size_t waiting = rollout.Count(Outcome::NotSeen) + rollout.Count(Outcome::Waiting);
    const std::size_t failed = rollout.Cameras().size() - set - waiting;
    std::string text = "Site plan: " + std::to_string(set) + " of " +
                       std::to_string(rollout.Cameras().size()) + " set";
    if (failed > 0) {
        text += ", " + std::to_string(failed) + " failed";
    }
    // Once the watch has stopped, the waiting count is dropped.
    if (stopped) {
        return text + ", no longer watching";
    }
    return waiting > 0 ? text + ", " + std::to_string(waiting) + " waiting" : text;
}

std::string PlanResultText(const CPlanRollout& rollout) {
    std::vector<std::vector<std::string>> lines{
        {"ID", "NAME", "ADDRESS", "NEW ADDRESS", "NEW MASK", "RESULT"}};
    for (const CPlanRollout::Camera& camera : rollout.Cameras()) {
        lines.push_back({Id(camera.change.before), Name(camera.change.before),
                         Before(camera, camera.change.before.ip), NewAddress(camera.change),
                         NewMask(camera.change), std::string(OutcomeText(camera.outcome))});
    }
    // The counts line follows the table, and a newline ends the text.
    return AlignedText(lines) + PlanCountsText(rollout) + '\n';
}

std::string PlanReport(const CPlanRollout& rollout, const std::string& path) {
    if (EndsWithCsv(path)) {
        // CSV has one header line, then one line per camera in rollout order, with each field
        // passed through CsvField and joined by commas.
        std::string text =
            "id,name,line,ip,mask,gateway,dns,dhcp,new_ip,new_mask,new_gateway,new_dns,"
            "now_ip,now_mask,result\n";
        for (const CPlanRollout::Camera& camera : rollout.Cameras()) {
            const CameraRecord& before = camera.change.before;
            const CameraRecord& after = camera.change.after;
            const bool dhcp = camera.change.dhcp;
            // Asked addresses stay empty under DHCP, and now addresses stay empty until the camera
            // answered. Before addresses stay empty for a camera never seen.
            const auto asked = [dhcp](std::uint32_t address) {
                return dhcp ? std::string() : DottedQuad(address);
            };
            const auto now = [&camera](std::uint32_t address) {
                return camera.answered ? DottedQuad(address) : std::string();
            };
            const std::string fields[] = {Id(before),
                                          Name(before),
                                          std::to_string(camera.change.line),
                                          Before(camera, before.ip),
                                          Before(camera, before.mask),
                                          Before(camera, before.gateway),
                                          Before(camera, before.dns),
                                          dhcp ? "yes" : "no",
                                          asked(after.ip),
                                          asked(after.mask),
                                          asked(after.gateway),
                                          asked(after.dns),
                                          now(camera.now.ip),
                                          now(camera.now.mask),
                                          std::string(OutcomeText(camera.outcome))};
            for (std::size_t i = 0; i < std::size(fields); ++i) {
                text += (i == 0 ? "" : ",") + CsvField(fields[i]);
            }
            text += '\n';
        }
        return text;
    }
    nlohmann::ordered_json cameras = nlohmann::ordered_json::array();
    for (const CPlanRollout::Camera& camera : rollout.Cameras()) {
        // JSON holds the same data but uses null where CSV leaves a cell empty: before for an
        // unseen camera and now for one that never answered. Under DHCP, asked holds only the dhcp
        // flag.
        nlohmann::ordered_json asked = {{"dhcp", camera.change.dhcp}};
        if (!camera.change.dhcp) {
            asked.update(Settings(camera.change.after));
        }
        cameras.push_back(
            {{"id", Id(camera.change.before)},
             {"name", Name(camera.change.before)},
             {"line", camera.change.line},
             {"before", camera.outcome == Outcome::NotSeen ? nlohmann::ordered_json(nullptr)
                                                           : Settings(camera.change.before)},
             {"asked", std::move(asked)},
             {"now", camera.answered ? Settings(camera.now) : nullptr},
             {"result", OutcomeText(camera.outcome)}});
    }
    // Refusals are given once for the whole plan, as the rollout counts them.
    const nlohmann::ordered_json report = {{"cameras", std::move(cameras)},
                                           {"password_refusals", rollout.Refusals()}};
    // The JSON is indented by two spaces and ends with a newline.
    return report.dump(2) + '\n';
}

}  // namespace vantrel
