// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/camera_action.h"

#include "protocol/shown_text.h"
#include "protocol/text_field.h"

namespace vantrel {

// Reachability decides first, so an unreachable camera offers network settings whatever its
// firmware; a reachable one with a nonzero application version offers its web page, and otherwise
// an upgrade.
CameraAction ActionFor(const CameraRecord& camera) {
    if (!Reachable(camera)) {
        return CameraAction::NetworkSettings;
    }
    return camera.appVersion != 0 ? CameraAction::WebPage : CameraAction::Upgrade;
}

bool Reachable(const CameraRecord& camera) {
    return camera.subnetMatch != 0;
}

bool OffersWebPage(const CameraRecord& camera) {
    return ActionFor(camera) == CameraAction::WebPage;
}

std::string CameraDialogCaption(const CameraRecord& camera, std::string_view dialog) {
    return ShownText(FieldText(camera.alias)) + " " + std::string(dialog);
}

// Only 1, 5 and 6 give true; 0 and every other value give false.
bool IsPasswordRefusal(std::uint16_t result) {
    return result == 1 || result == 5 || result == 6;
}

}  // namespace vantrel
