// SPDX-License-Identifier: GPL-3.0-or-later
#include "cameras/plan_rollout.h"

#include <algorithm>

#include "cameras/network_settings.h"
#include "protocol/text_field.h"

namespace vantrel {

// Builds one Waiting camera per change, in the order given, and indexes each by the id in its
// planned settings. emplace never overwrites, so if two changes carry the same id, only the first
// of them receives replies.
CPlanRollout::CPlanRollout(const std::vector<PlanChange>& changes) {
    m_cameras.reserve(changes.size());
    for (const PlanChange& change : changes) {
        m_index.emplace(FieldText(change.after.id), m_cameras.size());
        m_cameras.push_back({change});
    }
}

// m_changed is recounted from the outcomes carried in, so Settled weighs cameras changed earlier
// together with the refusals carried over, not just new replies.
CPlanRollout::CPlanRollout(std::vector<Camera> cameras, unsigned refusals)
    : m_cameras(std::move(cameras)), m_refusals(refusals) {
    for (std::size_t i = 0; i < m_cameras.size(); ++i) {
        m_index.emplace(FieldText(m_cameras[i].change.after.id), i);
    }
    m_changed = Count(Outcome::Changed);
}

void CPlanRollout::Answered(const CameraRecord& reply) {
    // Replies are matched only on id; a reply from a camera outside the plan changes nothing.
    const auto at = m_index.find(std::string(FieldText(reply.id)));
    if (at == m_index.end()) {
        return;
    }
    Camera& camera = m_cameras[at->second];
    // now and answered are updated even for a camera already decided, so Cameras() always holds
    // its latest reply.
    camera.now = reply;
    camera.answered = true;
    // Only a Waiting camera can move to Changed, so m_changed counts each camera once however many
    // matching replies arrive; ShowsSettings judges the reply against both the planned settings
    // and the planned DHCP choice.
    if (camera.outcome == Outcome::Waiting &&
        ShowsSettings(reply, camera.change.after, camera.change.dhcp)) {
        camera.outcome = Outcome::Changed;
        ++m_changed;
    }
}

void CPlanRollout::Refused(unsigned count) {
    m_refusals += count;
}

// Example: with 5 cameras, 3 changed plus 2 refusals make 5, so the searches can stop even though
// 2 cameras never showed new settings.
bool CPlanRollout::Settled() const {
    return m_changed + m_refusals >= m_cameras.size();
}

void CPlanRollout::Finish() {
    // Counts the cameras still undecided, and among them those that answered since the requests,
    // i.e. answered but never with the new settings.
    std::size_t waiting = 0;
    std::size_t old = 0;
    for (const Camera& camera : m_cameras) {
        if (camera.outcome == Outcome::Waiting) {
            ++waiting;
            old += camera.answered ? 1 : 0;
        }
    }
    // A camera that refused answers on as before, so the refusals belong
    // to the cameras that still show their old settings, when they are
    // enough for them all; fewer could be any of them.
    const bool allRefused = m_refusals >= waiting;
    // Example: 3 cameras waiting, 2 of them answered, 2 refusals: allRefused is false (2 < 3) but
    // oldRefused is true, so the two answering cameras become Refused and the silent one
    // NotAnswering. With 1 refusal, both answering cameras become Unchanged.
    const bool oldRefused = old > 0 && m_refusals >= old;
    for (Camera& camera : m_cameras) {
        // Cameras already decided keep their outcome, so calling Finish again changes nothing.
        if (camera.outcome != Outcome::Waiting) {
            continue;
        }
        if (allRefused || (camera.answered && oldRefused)) {
            camera.outcome = Outcome::Refused;
        } else {
            camera.outcome = camera.answered ? Outcome::Unchanged : Outcome::NotAnswering;
        }
    }
}

std::size_t CPlanRollout::Count(Outcome outcome) const {
    return static_cast<std::size_t>(
        std::count_if(m_cameras.begin(), m_cameras.end(),
                      [outcome](const Camera& camera) { return camera.outcome == outcome; }));
}

// Waiting leaves the switch and falls to the final return; that return also covers any value
// outside the enum.
std::string_view OutcomeText(CPlanRollout::Outcome outcome) {
    switch (outcome) {
        case CPlanRollout::Outcome::Changed:
            return "changed";
        case CPlanRollout::Outcome::Refused:
            return "password refused";
        case CPlanRollout::Outcome::NotAnswering:
            return "not answering";
        case CPlanRollout::Outcome::Unchanged:
            return "still on its old settings";
        case CPlanRollout::Outcome::AlreadySet:
            return "already set";
        case CPlanRollout::Outcome::NotSent:
            return "not sent";
        case CPlanRollout::Outcome::NotSeen:
            return "waiting";
        case CPlanRollout::Outcome::Waiting:
            break;
    }
    return "not confirmed yet";
}

}  // namespace vantrel
