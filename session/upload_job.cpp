// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/upload_job.h"

#include <algorithm>
#include <map>

#include "cameras/network_settings.h"
#include "protocol/shown_text.h"
#include "protocol/text_field.h"
#include "res/string_table.h"
#include "session/camera_action.h"

namespace vantrel {

using State = UploadJob::State;

std::string JobId(const UploadJob& job) {
    // Both names are the camera's field text in its shown form.
    return ShownText(FieldText(job.camera.id));
}

std::string JobName(const UploadJob& job) {
    return ShownText(FieldText(job.camera.alias));
}

// Only Connecting and Uploading are in flight.
bool IsInFlight(State state) {
    return state == State::Connecting || state == State::Uploading;
}

// Every state past waiting and in flight ends the job except Restarting, so Delivered and
// Unconfirmed count as ended, as Back does.
bool Ended(State state) {
    return state != State::Waiting && !IsInFlight(state) && state != State::Restarting;
}

// Failed, Stopped, Skipped and NotStarted did not deliver; every restart state did.
bool DeliveredImage(State state) {
    return state == State::Delivered || state == State::Unconfirmed || state == State::Restarting ||
           state == State::Back || state == State::BackUnchanged || state == State::NotBack;
}

std::optional<Delivery> DeliveryOf(UploadJob::State state) {
    // Only the two states that end an upload map to a delivery; Back and the other later states
    // give none.
    switch (state) {
        case UploadJob::State::Delivered:
            return Delivery::Confirmed;
        case UploadJob::State::Unconfirmed:
            return Delivery::Unconfirmed;
        default:
            return std::nullopt;
    }
}

std::string StateText(const UploadJob& job) {
    switch (job.state) {
        case State::Waiting:
            return "waiting";
        case State::Connecting:
            return "connecting";
        case State::Uploading:
            return "uploading";
        case State::Delivered:
            return "delivered";
        case State::Unconfirmed:
            return "sent, not confirmed";
        case State::Failed:
            // The failure's string, then " (reason)" when a reason was given, and nothing after it
            // otherwise.
            return std::string("failed: ") + LoadText(job.messageId) +
                   (job.reason.empty() ? "" : " (" + job.reason + ")");
        case State::Restarting:
        case State::NotBack:
            // Restarting and NotBack show the watch's words as they are.
            return job.restart;
        case State::Back:
            return "upgraded: " + job.restart;
        case State::BackUnchanged:
            return "warning: " + job.restart;
        case State::Skipped:
            return job.reason;
        case State::NotStarted:
            return "not started: " + job.reason;
        case State::Stopped:
            break;
    }
    // Reached only for Stopped. With 37 % sent it reads "broken off at 37 %: …", and with nothing
    // sent, "stopped before its upload began".
    return job.imageBegun ? "broken off at " + std::to_string(job.percent) +
                                " %: it needs a new upload, a camera left with part of an "
                                "image may not start"
                          : "stopped before its upload began";
}

std::string_view ResultWords(const UploadJob& job) {
    // Connecting and Uploading share Stopped's words, so a report written mid-run names a job
    // under way as broken off or stopped; Waiting reads as not started.
    switch (job.state) {
        case State::Waiting:
        case State::NotStarted:
            return "not started";
        case State::Skipped:
            return "skipped";
        case State::Connecting:
        case State::Uploading:
        case State::Stopped:
            return job.imageBegun ? "broken off" : "stopped";
        case State::Delivered:
            return "delivered";
        case State::Unconfirmed:
            return "sent, not confirmed";
        case State::Failed:
            return "failed";
        case State::Restarting:
            return "restarting";
        case State::Back:
            return "upgraded";
        case State::BackUnchanged:
            return "back unchanged";
        case State::NotBack:
            break;
    }
    // NotBack leaves the switch and ends here.
    return "not back";
}

bool NeedsNewUpload(const UploadJob& job) {
    // A Failed or Stopped job whose image never began needs no new upload; Delivered and every
    // later state never do.
    return job.imageBegun &&
           (IsInFlight(job.state) || job.state == State::Failed || job.state == State::Stopped);
}

std::string RunSummaryText(const std::vector<UploadJob>& jobs) {
    // A std::map orders the groups by their words, so "1 failed, 7 upgraded" comes out in that
    // order; the keys view string literals.
    std::map<std::string_view, std::size_t> counts;
    for (const UploadJob& job : jobs) {
        // A report's words are an ended job's: one under way is not yet
        // "broken off", one waiting not yet "not started".
        if (IsInFlight(job.state)) {
            ++counts["uploading"];
        } else if (job.state == State::Waiting) {
            ++counts["waiting"];
        } else {
            ++counts[ResultWords(job)];
        }
    }
    // One camera reads "1 camera: ".
    std::string text =
        std::to_string(jobs.size()) + (jobs.size() == 1 ? " camera: " : " cameras: ");
    bool first = true;
    for (const auto& [words, count] : counts) {
        text += (first ? "" : ", ") + std::to_string(count) + " " + std::string(words);
        first = false;
    }
    // Only the first held job's reason is added; Hold gives every job it holds the same reason.
    const auto held = std::find_if(jobs.begin(), jobs.end(), [](const UploadJob& job) {
        return job.state == State::NotStarted;
    });
    return held == jobs.end() ? text : text + " (" + held->reason + ")";
}

BatchCameras UploadableCameras(const std::vector<CameraRecord>& selected,
                               std::string_view password) {
    BatchCameras batch;
    // rows keeps each kept camera's index in the given list, so cameras[i] came from
    // selected[rows[i]]; unreachable cameras are left out.
    for (std::size_t row = 0; row < selected.size(); ++row) {
        if (Reachable(selected[row])) {
            batch.cameras.push_back(selected[row]);
            (void)StorePassword(batch.cameras.back(), password);
            batch.rows.push_back(static_cast<int>(row));
        }
    }
    return batch;
}

int ShownPercent(const UploadJob& job) {
    // A delivered job shows 100 even if its last progress report was 99.
    return DeliveredImage(job.state) ? 100 : job.percent;
}

}  // namespace vantrel
