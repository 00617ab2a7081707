// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32/firmware_dlg.h"

#include <commctrl.h>

#include "res/resource_ids.h"
#include "win32/image_file_chooser.h"
#include "win32/ip_address_field.h"
#include "win32/message_box.h"
#include "win32/wide_text.h"

namespace vantrel {

// The presenter keeps a reference to m_record, which is declared before it, so the caller can fill
// the record after construction and before the modal run opens the presenter.
CFirmwareDlg::CFirmwareDlg(CCameraSession& session)
    : CDialog(IDD_FIRMWARE), m_presenter(*this, session, m_record) {}

bool CFirmwareDlg::OnInitDialog() {
    // A range of 0 to 100 lets ShowPercent pass its percentage to the bar unchanged.
    SendMessageW(Item(IDC_UPLOAD_PROGRESS), PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    m_presenter.Open();
    // This comes after the presenter's Open, so the caption it measures is whatever Open left in
    // the title.
    MakeRoomForCaption();
    return true;
}

bool CFirmwareDlg::OnCommand(int id, int code) {
    switch (id) {
        case IDC_UPGRADE_SYSTEM:
        case IDC_UPGRADE_APPLICATION:
            if (code == BN_CLICKED) {
                // The button that was clicked picks the image kind, and the password field's text
                // goes to the presenter as Latin-1 bytes.
                m_presenter.Upgrade(
                    id == IDC_UPGRADE_SYSTEM ? ImageKind::System : ImageKind::Application,
                    Latin1(ItemText(IDC_FIRMWARE_PASSWORD)));
            }
            // Notifications other than a click from these buttons are taken as handled too, so
            // they go no further.
            return true;
        case IDCANCEL:
            // The close box and Escape lead here too.
            if (m_presenter.MayClose()) {
                // This runs only when the presenter allows it; during an upload the command is
                // swallowed.
                EndDialog(IDCANCEL);
            }
            return true;
        case IDOK:
            return true;  // Enter: no button is the default, none starts an upgrade
        default:
            return false;
    }
}

// Returning false lets the default dialog handling turn WM_CLOSE into IDCANCEL, which comes back
// through OnCommand's IDCANCEL case.
bool CFirmwareDlg::OnMessage(UINT message, WPARAM /*wParam*/, LPARAM /*lParam*/) {
    // The system menu's Close comes as WM_CLOSE, which must not end an upload.
    return message == WM_CLOSE && !m_presenter.MayClose();
}

void CFirmwareDlg::ShowCaption(const std::string& caption) {
    SetWindowTextW(Handle(), Wide(caption).c_str());
}

void CFirmwareDlg::ShowVersions(std::uint32_t system, std::uint32_t application) {
    // Each 32-bit version is shown through the address field control.
    CIpAddressField::Show(Item(IDC_SYSTEM_VERSION), system);
    CIpAddressField::Show(Item(IDC_APP_VERSION), application);
}

void CFirmwareDlg::EnableUpgrades(bool enabled) {
    // The password and both upgrade buttons are switched together, so no upgrade can start without
    // its password field.
    for (const int id : {IDC_FIRMWARE_PASSWORD, IDC_UPGRADE_SYSTEM, IDC_UPGRADE_APPLICATION}) {
        EnableWindow(Item(id), enabled ? TRUE : FALSE);
    }
}

void CFirmwareDlg::EnableReturn(bool enabled) {
    // "Return" is the IDCANCEL button.
    EnableWindow(Item(IDCANCEL), enabled ? TRUE : FALSE);
}

void CFirmwareDlg::ShowPassword(const std::string& password) {
    SetItemText(IDC_FIRMWARE_PASSWORD, FromLatin1(password));
}

std::optional<std::string> CFirmwareDlg::ChooseImage() {
    return CImageFileChooser::Choose(Handle());
}

// The progress bar lies where the password lies, and stands in for it while
// the image goes out.
void CFirmwareDlg::ShowUploading(bool shown) {
    if (shown) {
        ShowWindow(Item(IDC_PASSWORD_LABEL), SW_HIDE);
        ShowWindow(Item(IDC_FIRMWARE_PASSWORD), SW_HIDE);
        // The bar starts at zero, so an earlier upload's position never shows.
        SendMessageW(Item(IDC_UPLOAD_PROGRESS), PBM_SETPOS, 0, 0);
        ShowWindow(Item(IDC_UPLOAD_PROGRESS), SW_SHOW);
        // The dialog repaints at once, so the bar is on screen before the upload's work begins.
        UpdateWindow(Handle());
    } else {
        ShowWindow(Item(IDC_UPLOAD_PROGRESS), SW_HIDE);
        ShowWindow(Item(IDC_PASSWORD_LABEL), SW_SHOW);
        ShowWindow(Item(IDC_FIRMWARE_PASSWORD), SW_SHOW);
    }
}

void CFirmwareDlg::ShowPercent(int percent) {
    SendMessageW(Item(IDC_UPLOAD_PROGRESS), PBM_SETPOS, static_cast<WPARAM>(percent), 0);
}

void CFirmwareDlg::Tell(int messageId) {
    // The message box is owned by this dialog, not by the main window.
    CMessageBox::Show(messageId, Handle());
}

}  // namespace vantrel
