// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/plan_events.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "protocol/address_text.h"
#include "protocol/shown_text.h"
#include "protocol/text_field.h"
#include "session/plan_report.h"

namespace vantrel::cli {

namespace {

using Kind = PlanWatchEvent::Kind;
using Outcome = CPlanRollout::Outcome;

// Each line opens with the version, the time and the event name, in that order, because
// ordered_json keeps the order in which keys are inserted.
nlohmann::ordered_json Head(const char* event, std::chrono::system_clock::time_point time) {
    return {{"v", PLAN_EVENTS_VERSION}, {"time", UtcText(time)}, {"event", event}};
}

// The first switch names every kind but Ended, which falls through to the second switch and is
// named by its outcome. Changed gives "changed", Refused gives "refused", and any other outcome
// gives "not_confirmed", so a camera's own end never reads "ended", which only EndJsonLine writes.
const char* EventName(const PlanWatchEvent& event) {
    switch (event.kind) {
        case Kind::Arrived:
            return "arrived";
        case Kind::Checked:
            return "checked";
        case Kind::AlreadySet:
            return "already_set";
        case Kind::Sent:
            return "sent";
        case Kind::NotInPlan:
            return "not_in_plan";
        case Kind::Ended:
            break;
    }
    switch (event.outcome) {
        case Outcome::Changed:
            return "changed";
        case Outcome::Refused:
            return "refused";
        default:
            return "not_confirmed";
    }
}

}  // namespace

std::string UtcText(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    // floor rather than duration_cast rounds times before the epoch downward too, which keeps the
    // time of day non-negative.
    const auto milliseconds = floor<std::chrono::milliseconds>(time);
    const auto day = floor<days>(milliseconds);
    const year_month_day date(day);
    // The remainder after the whole days is the time of day. For example, 55982123 ms splits into
    // 15 h, 33 min, 02 s and 123 ms.
    const hh_mm_ss clock(milliseconds - day);
    // A four-digit year gives 24 characters, which fit with the terminating NUL.
    char text[32];
    std::snprintf(
        text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
        static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
        static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
    return text;
}

std::string EventJsonLine(const PlanWatchEvent& event, std::chrono::system_clock::time_point time) {
    nlohmann::ordered_json line = Head(EventName(event), time);
    // The id is on every line, and the other keys depend on the kind.
    line["id"] = ShownText(FieldText(event.camera.id));
    switch (event.kind) {
        case Kind::Arrived:
        case Kind::AlreadySet:
        case Kind::NotInPlan:
            line["name"] = ShownText(FieldText(event.camera.alias));
            line["address"] = DottedQuad(event.camera.ip);
            line["mask"] = DottedQuad(event.camera.mask);
            break;
        case Kind::Checked:
            // "ok" is always present, and "problems" is added only when it is false.
            line["ok"] = event.problems.empty();
            if (!event.problems.empty()) {
                line["problems"] = event.problems;
            }
            break;
        case Kind::Sent:
            line["new_address"] = DottedQuad(event.camera.ip);
            line["new_mask"] = DottedQuad(event.camera.mask);
            line["new_gateway"] = DottedQuad(event.camera.gateway);
            line["new_dns"] = DottedQuad(event.camera.dns);
            // The OR of the four values is zero only when each of them is zero, that is, when
            // nothing is set and the camera is left to DHCP.
            line["dhcp"] = (event.camera.ip | event.camera.mask | event.camera.gateway |
                            event.camera.dns) == 0;
            break;
        case Kind::Ended:
            line["result"] = OutcomeText(event.outcome);
            line["address"] = DottedQuad(event.camera.ip);
            break;
    }
    // dump() with no indent writes one line, and JSON escapes the newlines inside strings, so each
    // event stays on exactly one line.
    return line.dump() + '\n';
}

std::string EndJsonLine(const CPlanRollout& result, int exitStatus,
                        std::chrono::system_clock::time_point time) {
    nlohmann::ordered_json line = Head("ended", time);
    // This counts every camera of the rollout, whatever its outcome.
    line["cameras"] = result.Cameras().size();
    line["counts"] = PlanCountsText(result);
    line["exit"] = exitStatus;
    return line.dump() + '\n';
}

}  // namespace vantrel::cli
