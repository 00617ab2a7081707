// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>
#include <string>

#include "cameras/firmware_image.h"
#include "protocol/camera_record.h"
#include "qt/ip_address_edit.h"
#include "session/firmware_presenter.h"

namespace vantrel {

// "Firmware Version & Upgrade": one camera's two firmware versions and the
// two upgrades. Its rules are its presenter's: the upload runs in the
// session as an upload of one camera, so that the dialog keeps answering
// the desktop (which offers to kill a window that does not), and the
// dialog is accepted only when an image went out whole. Nothing in it can
// break an upload off: while the upload runs, both upgrade buttons and
// "Return" are disabled, and the close box and Escape do nothing.
class CFirmwareDlg : public QDialog, public ISessionObserver, private IFirmwareView {
    Q_OBJECT
  public:
    explicit CFirmwareDlg(CCameraSession& session, QWidget* parent = nullptr);

    int exec() override;
    void reject() override;

    // The upload started here is not over.
    [[nodiscard]] bool Uploading() const { return m_presenter.Running(); }
    // The session's uploads changed.
    void UploadsChanged() override { m_presenter.UploadsChanged(); }

    // Caption, versions, and for a camera on another subnet no upgrade.
    void OnInitDialog();
    void OnUpgradeSystem() { OnUpgrade(ImageKind::System); }
    void OnUpgradeApplication() { OnUpgrade(ImageKind::Application); }

    CameraRecord m_record{};

  private:
    void OnUpgrade(ImageKind kind);

    void ShowCaption(const std::string& caption) override;
    void ShowVersions(std::uint32_t system, std::uint32_t application) override;
    void EnableUpgrades(bool enabled) override;
    void EnableReturn(bool enabled) override { m_returnButton.setEnabled(enabled); }
    void ShowPassword(const std::string& password) override;
    std::optional<std::string> ChooseImage() override;
    [[nodiscard]] bool Ended() const override { return m_ended; }
    void ShowUploading(bool shown) override;
    void ShowPercent(int percent) override;
    void Tell(int messageId) override;
    void Accept() override { accept(); }

    QVBoxLayout m_layout;
    QGroupBox m_versionGroup;
    QFormLayout m_versionForm;
    QGroupBox m_upgradeGroup;
    QGridLayout m_upgradeGrid;
    QHBoxLayout m_returnRow;
    QLabel m_systemLabel, m_appLabel;
    CIpAddressEdit m_systemVersionEdit, m_appVersionEdit;
    QLabel m_passwordLabel;
    QLineEdit m_passwordEdit;
    QProgressBar m_progressBar;
    QPushButton m_upgradeSystemButton;
    QPushButton m_upgradeApplicationButton;
    QPushButton m_returnButton;
    bool m_ended = false;  // done() was called while the chooser was up
    CFirmwarePresenter m_presenter;
};

}  // namespace vantrel
