// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cameras/firmware_image.h"
#include "protocol/camera_record.h"
#include "session/camera_session.h"

namespace vantrel {

// The firmware dialog as its presenter speaks to it.
class IFirmwareView {
  public:
    virtual ~IFirmwareView() = default;

    virtual void ShowCaption(const std::string& /*caption*/) {}
    virtual void ShowVersions(std::uint32_t /*system*/, std::uint32_t /*application*/) {}
    // The password and both upgrade buttons can be used.
    virtual void EnableUpgrades(bool /*enabled*/) {}
    virtual void EnableReturn(bool /*enabled*/) {}
    virtual void ShowPassword(const std::string& /*password*/) {}
    // The image the user picks; nothing when the chooser was cancelled.
    virtual std::optional<std::string> ChooseImage() { return std::nullopt; }
    // The dialog was ended from outside, as while a chooser was up.
    [[nodiscard]] virtual bool Ended() const { return false; }
    // The bar stands in for the password while the image goes out; shown,
    // it starts from 0.
    virtual void ShowUploading(bool /*shown*/) {}
    virtual void ShowPercent(int /*percent*/) {}
    // A message box with this string.
    virtual void Tell(int /*messageId*/) {}
    // The image went out whole: the dialog ends as accepted.
    virtual void Accept() {}
};

// The rules of "Firmware Version & Upgrade" for one camera, in both
// windows. Each upgrade takes the password, asks for an image, tests its
// mark and gives it to the session as an upload of one camera, which the
// session follows through its restart. Nothing here can break an upload
// off: until the run is over, neither an upgrade nor "Return" can be
// pressed, and the dialog may not close.
class CFirmwarePresenter {
  public:
    static constexpr const char* NAME = "Firmware Version & Upgrade";

    // record: the dialog's own copy of the camera, read at Open().
    CFirmwarePresenter(IFirmwareView& view, CCameraSession& session, CameraRecord& record)
        : m_view(view), m_session(session), m_record(record) {}

    // The caption, the versions, and no upgrade for a camera on another subnet.
    void Open();
    // An upgrade button, with the password as typed.
    void Upgrade(ImageKind kind, std::string_view password);
    // The session's uploads changed.
    void UploadsChanged();

    // The upload started here is not over: its thread may still tell the
    // dialog something, and a camera left with part of an image may not
    // start again.
    [[nodiscard]] bool Running() const { return m_running; }
    // The close box, Escape and "Return".
    [[nodiscard]] bool MayClose() const { return !m_running; }

  private:
    void EnableButtons();

    IFirmwareView& m_view;
    CCameraSession& m_session;
    CameraRecord& m_record;
    bool m_running = false;
    UploadJob::State m_shown = UploadJob::State::Waiting;  // the job's state last shown
    int m_percent = 0;
};

}  // namespace vantrel
