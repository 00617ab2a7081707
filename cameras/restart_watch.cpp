// SPDX-License-Identifier: GPL-3.0-or-later
#include "cameras/restart_watch.h"

#include <utility>

#include "protocol/address_text.h"

namespace vantrel {

namespace {

// One missed reply is a lossy link; two in a row, a camera that restarted.
constexpr unsigned SILENCE_OF_A_RESTART = 2;

// duration_cast truncates toward zero, so 48.9 s of waiting shows as 48 s.
long long Seconds(CRestartWatch::Clock::duration duration) {
    return std::chrono::duration_cast<std::chrono::seconds>(duration).count();
}

}  // namespace

// m_latest starts as the pre-upload reply, so Latest and Text have a record before any new reply
// arrives.
CRestartWatch::CRestartWatch(const CameraRecord& before, ImageKind kind,
                             Clock::time_point delivered, Clock::duration wait, Delivery delivery)
    : m_before(before),
      m_kind(kind),
      m_delivered(delivered),
      m_wait(wait),
      m_delivery(delivery),
      m_latest(before) {}

// Any kind other than System reads the application version.
std::uint32_t FirmwareVersion(const CameraRecord& camera, ImageKind kind) {
    return kind == ImageKind::System ? camera.systemVersion : camera.appVersion;
}

std::string_view FirmwareName(ImageKind kind) {
    return kind == ImageKind::System ? "system firmware" : "application firmware";
}

std::uint32_t CRestartWatch::VersionOf(const CameraRecord& camera) const {
    return FirmwareVersion(camera, m_kind);
}

void CRestartWatch::Answered(const CameraRecord& reply) {
    // Replies after the watch has ended are ignored, so Latest stays the reply that ended it.
    if (!Ended()) {
        m_answered = true;
        m_latest = reply;
    }
}

void CRestartWatch::Searched(Clock::time_point now) {
    if (Ended()) {
        return;
    }
    // exchange reads and clears the flag in one step, so each search judges only the replies since
    // the search before it. Because m_answered starts true, the first search never counts as a
    // silence.
    if (std::exchange(m_answered, false)) {
        // A changed version ends the watch as Back at once. The same version after two or more
        // silent searches in a row counts as a restart that kept its firmware. The same version
        // after fewer silences keeps waiting, and the run of silences starts over. Example:
        // silent, silent, then an answer with the old version gives BackUnchanged; silent,
        // answered, silent, answered keeps waiting.
        if (VersionOf(m_latest) != VersionOf(m_before)) {
            m_outcome = Outcome::Back;
        } else if (m_silentSearches >= SILENCE_OF_A_RESTART) {
            m_outcome = Outcome::BackUnchanged;
        }
        m_silentSearches = 0;
    } else {
        ++m_silentSearches;
    }
    if (Ended()) {
        // m_took is taken at the search that judged the reply, not when the reply came, so it
        // includes the time up to that search.
        m_took = now - m_delivered;
    } else if (now - m_delivered >= m_wait) {
        // At the deadline, a camera silent at the last search is NotBack; one that answered, even
        // after a short silence that was reset, is NeverLeft.
        m_outcome = m_silentSearches > 0 ? Outcome::NotBack : Outcome::NeverLeft;
        m_took = now - m_delivered;
    }
}

std::string CRestartWatch::Text() const {
    const std::string was = DottedQuad(VersionOf(m_before));
    const std::string now = DottedQuad(VersionOf(m_latest));
    switch (m_outcome) {
        case Outcome::Waiting:
            // While waiting, a silence since the last answer reads as a restart in progress;
            // otherwise the text depends on whether delivery was confirmed.
            if (m_silentSearches > 0) {
                return "restarting; waiting for the camera to come back\u2026";
            }
            return m_delivery == Delivery::Confirmed
                       ? "image delivered; waiting for the camera to restart\u2026"
                       : "image sent, not confirmed; waiting for the camera to restart\u2026";
        case Outcome::Back:
            return "back after " + std::to_string(Seconds(m_took)) + " s with " +
                   std::string(FirmwareName(m_kind)) + " " + now + " (was " + was + ")";
        case Outcome::BackUnchanged:
            return "back, but it still reports " + now + ": it may have refused the image";
        case Outcome::NotBack:
            return "not back after " + std::to_string(Seconds(m_wait)) +
                   " s: do not power it off; check it";
        case Outcome::NeverLeft:
            return "did not restart within " + std::to_string(Seconds(m_wait)) +
                   " s; it reports system firmware " + DottedQuad(m_latest.systemVersion) +
                   ", application firmware " + DottedQuad(m_latest.appVersion);
    }
    // Reached only for a value outside the enum.
    return {};
}

}  // namespace vantrel
