// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/firmware_dlg.h"

#include "qt/image_file_chooser.h"
#include "qt/message_box.h"
#include "qt/title_room.h"
#include "qt/widget_tags.h"
#include "res/resource_ids.h"

namespace vantrel {

// Builds the widgets and lays them out; the presenter is declared last, so it is built after
// everything it is handed: this dialog as its view, the session and m_record, which the caller
// sets before exec.
CFirmwareDlg::CFirmwareDlg(CCameraSession& session, QWidget* parent)
    : QDialog(parent),
      m_versionGroup("Firmware Version"),
      m_upgradeGroup("Firmware Upgrade"),
      m_systemLabel("System Firmware Version"),
      m_appLabel("Application Firmware Version"),
      m_passwordLabel("Password"),
      m_upgradeSystemButton("Upgrade System Firmware"),
      m_upgradeApplicationButton("Upgrade Application Firmware"),
      m_returnButton("Return"),
      m_presenter(*this, session, m_record) {
    setWindowTitle("Firmware Version & Upgrade");
    Tag(this, IDD_FIRMWARE, "firmwareDialog");
    Tag(&m_systemVersionEdit, IDC_SYSTEM_VERSION, "systemVersionEdit");
    Tag(&m_appVersionEdit, IDC_APP_VERSION, "appVersionEdit");
    Tag(&m_passwordLabel, IDC_PASSWORD_LABEL, "passwordLabel");
    Tag(&m_passwordEdit, IDC_FIRMWARE_PASSWORD, "passwordEdit");
    Tag(&m_progressBar, IDC_UPLOAD_PROGRESS, "uploadProgressBar");
    Tag(&m_upgradeSystemButton, IDC_UPGRADE_SYSTEM, "upgradeSystemButton");
    Tag(&m_upgradeApplicationButton, IDC_UPGRADE_APPLICATION, "upgradeApplicationButton");
    Tag(&m_returnButton, ID_CANCEL, "returnButton");

    // A screen reader names each field by its label.
    m_systemLabel.setBuddy(&m_systemVersionEdit);
    m_appLabel.setBuddy(&m_appVersionEdit);
    // The bar has no label of its own, so a screen reader names it by its group's title.
    m_progressBar.setAccessibleName(m_upgradeGroup.title());
    // The versions are only shown; ShowVersions fills them in.
    m_systemVersionEdit.setEnabled(false);
    m_appVersionEdit.setEnabled(false);
    m_versionForm.addRow(&m_systemLabel, &m_systemVersionEdit);
    m_versionForm.addRow(&m_appLabel, &m_appVersionEdit);
    m_versionForm.setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    m_versionGroup.setLayout(&m_versionForm);

    // The progress bar lies where the password lies; the label and field
    // keep their room while the bar stands in for them.
    m_passwordEdit.setEchoMode(QLineEdit::Password);
    m_passwordLabel.setBuddy(&m_passwordEdit);
    for (QWidget* widget :
         {static_cast<QWidget*>(&m_passwordLabel), static_cast<QWidget*>(&m_passwordEdit)}) {
        QSizePolicy policy = widget->sizePolicy();
        // The dialog has a fixed size, so a hidden label and field that gave up their room would
        // shrink row 0 and the dialog with it.
        policy.setRetainSizeWhenHidden(true);
        widget->setSizePolicy(policy);
    }
    // 0 to 100, so the value ShowPercent sets reads as a percentage.
    m_progressBar.setRange(0, 100);
    m_progressBar.setValue(0);
    m_progressBar.hide();
    m_upgradeGrid.addWidget(&m_passwordLabel, 0, 0);
    m_upgradeGrid.addWidget(&m_passwordEdit, 0, 1);
    // The bar spans both columns of row 0, the same cells as the label and the field.
    m_upgradeGrid.addWidget(&m_progressBar, 0, 0, 1, 2);
    m_upgradeGrid.addWidget(&m_upgradeSystemButton, 1, 0, 1, 2);
    m_upgradeGrid.addWidget(&m_upgradeApplicationButton, 2, 0, 1, 2);
    m_upgradeGrid.setHorizontalSpacing(12);
    m_upgradeGroup.setLayout(&m_upgradeGrid);

    m_returnRow.addStretch();
    m_returnRow.addWidget(&m_returnButton);
    m_layout.addWidget(&m_versionGroup);
    m_layout.addWidget(&m_upgradeGroup);
    m_layout.addLayout(&m_returnRow);
    // The dialog takes its layout's size hint and cannot be resized by the user.
    m_layout.setSizeConstraint(QLayout::SetFixedSize);
    setLayout(&m_layout);

    // No button is the default: Enter must not start an upgrade.
    m_upgradeSystemButton.setAutoDefault(false);
    m_upgradeApplicationButton.setAutoDefault(false);
    m_returnButton.setAutoDefault(false);
    connect(&m_upgradeSystemButton, &QPushButton::clicked, this, &CFirmwareDlg::OnUpgradeSystem);
    connect(&m_upgradeApplicationButton, &QPushButton::clicked, this,
            &CFirmwareDlg::OnUpgradeApplication);
    connect(&m_returnButton, &QPushButton::clicked, this, &QDialog::reject);
    // Any end of the dialog marks it ended; OnUpgrade clears the mark first, so Ended() tells the
    // presenter whether the dialog finished since that upgrade began, such as while the image
    // chooser was open.
    connect(this, &QDialog::finished, this, [this] { m_ended = true; });
}

int CFirmwareDlg::exec() {
    // The presenter fills in caption, versions and upgrade state before the loop starts, so the
    // dialog shows them from its first paint; m_record must be set by then.
    OnInitDialog();
    return QDialog::exec();
}

void CFirmwareDlg::reject() {
    // The close box and Escape lead here too.
    if (m_presenter.MayClose()) {
        QDialog::reject();
    }
}

void CFirmwareDlg::OnInitDialog() {
    m_presenter.Open();
    MakeRoomForTitle(*this, m_versionGroup);
}

void CFirmwareDlg::OnUpgrade(ImageKind kind) {
    m_ended = false;
    // toLatin1 turns each character outside Latin-1 into '?', so such a password reaches the
    // presenter changed.
    m_presenter.Upgrade(kind, m_passwordEdit.text().toLatin1().toStdString());
}

void CFirmwareDlg::ShowCaption(const std::string& caption) {
    setWindowTitle(QString::fromStdString(caption));
}

void CFirmwareDlg::ShowVersions(std::uint32_t system, std::uint32_t application) {
    m_systemVersionEdit.SetAddress(system);
    m_appVersionEdit.SetAddress(application);
}

void CFirmwareDlg::EnableUpgrades(bool enabled) {
    m_passwordEdit.setEnabled(enabled);
    m_upgradeSystemButton.setEnabled(enabled);
    m_upgradeApplicationButton.setEnabled(enabled);
}

void CFirmwareDlg::ShowPassword(const std::string& password) {
    m_passwordEdit.setText(QString::fromLatin1(password));
}

std::optional<std::string> CFirmwareDlg::ChooseImage() {
    const std::optional<QString> path = CImageFileChooser::Choose(this);
    // No path from the chooser is passed on as no path.
    return path ? std::optional(path->toStdString()) : std::nullopt;
}

// The progress bar lies where the password lies, and stands in for it while
// the image goes out.
void CFirmwareDlg::ShowUploading(bool shown) {
    if (shown) {
        m_passwordLabel.hide();
        m_passwordEdit.hide();
        m_progressBar.setValue(0);
        m_progressBar.show();
        // repaint() draws at once rather than at the next pass of the event loop, so the empty bar
        // shows before the upload's first report.
        repaint();
    } else {
        m_progressBar.hide();
        m_passwordLabel.show();
        m_passwordEdit.show();
    }
}

void CFirmwareDlg::ShowPercent(int percent) {
    m_progressBar.setValue(percent);
    // Each percent is drawn at once instead of waiting for the event loop.
    m_progressBar.repaint();
}

void CFirmwareDlg::Tell(int messageId) {
    CMessageBox::Show(messageId, this);
}

}  // namespace vantrel
