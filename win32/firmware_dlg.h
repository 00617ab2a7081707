// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

#include "cameras/firmware_image.h"
#include "protocol/camera_record.h"
#include "session/firmware_presenter.h"
#include "win32/dialog.h"

namespace vantrel {

// "Firmware Version & Upgrade" (template 136): one camera's two firmware
// versions and the two upgrades. Its rules are its presenter's: the upload
// runs in the session as an upload of one camera, so that the dialog keeps
// answering the system (which calls a window that does not "Not
// Responding" after 5 s), and the dialog ends with IDOK only when an image
// went out whole. Nothing in it can break an upload off: while the upload
// runs, both upgrade buttons and "Return" are disabled, and the close box
// and Escape do nothing.
class CFirmwareDlg final : public CDialog, public ISessionObserver, private IFirmwareView {
  public:
    explicit CFirmwareDlg(CCameraSession& session);

    // The upload started here is not over.
    [[nodiscard]] bool Uploading() const { return m_presenter.Running(); }
    // The session's uploads changed.
    void UploadsChanged() override { m_presenter.UploadsChanged(); }

    CameraRecord m_record{};

  private:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    void ShowCaption(const std::string& caption) override;
    void ShowVersions(std::uint32_t system, std::uint32_t application) override;
    void EnableUpgrades(bool enabled) override;
    void EnableReturn(bool enabled) override;
    void ShowPassword(const std::string& password) override;
    std::optional<std::string> ChooseImage() override;
    [[nodiscard]] bool Ended() const override { return CDialog::Ended(); }
    void ShowUploading(bool shown) override;
    void ShowPercent(int percent) override;
    void Tell(int messageId) override;
    void Accept() override { EndDialog(IDOK); }

    CFirmwarePresenter m_presenter;
};

}  // namespace vantrel
