// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32/network_dlg.h"

#include "res/resource_ids.h"
#include "win32/ip_address_field.h"
#include "win32/message_box.h"
#include "win32/wide_text.h"

namespace vantrel {

CNetworkDlg::CNetworkDlg() : CDialog(IDD_NETWORK) {}

// Passes no arguments to CDialog, so the dialog comes from IDD_NETWORK; the caller fills m_record
// before DoModal().
bool CNetworkDlg::OnInitDialog() {
    // As long as the widest number a signed field reads.
    SendMessageW(Item(IDC_HTTP_PORT), EM_LIMITTEXT, 10, 0);
    // The presenter fills the fields from m_record through the Show and Enable methods below.
    // Returning true lets the dialog manager put focus on its first control.
    m_presenter.Open();
    MakeRoomForCaption();
    return true;
}

bool CNetworkDlg::OnCommand(int id, int code) {
    switch (id) {
        // The presenter hears the box's new state on each click. Any change it makes to the
        // address fields comes back through EnableAddresses and ShowAddresses.
        case IDC_USING_DHCP:
            if (code == BN_CLICKED) {
                m_presenter.DhcpChanged(IsDlgButtonChecked(Handle(), IDC_USING_DHCP) ==
                                        BST_CHECKED);
            }
            return true;
        // OK does not end the dialog here. OnOK hands the form to the presenter, and the dialog
        // closes with IDOK only when the presenter calls Accept.
        case IDOK:
            OnOK();
            return true;
        case IDCANCEL:
            EndDialog(IDCANCEL);
            return true;
        default:
            return false;
    }
}

void CNetworkDlg::ShowCaption(const std::string& caption) {
    SetWindowTextW(Handle(), Wide(caption).c_str());
}

void CNetworkDlg::ShowAddresses(const NetworkAddresses& addresses) {
    CIpAddressField::Show(Item(IDC_IP_ADDRESS), addresses.ip);
    CIpAddressField::Show(Item(IDC_SUBNET_MASK), addresses.mask);
    CIpAddressField::Show(Item(IDC_GATEWAY), addresses.gateway);
    CIpAddressField::Show(Item(IDC_DNS_SERVER), addresses.dns);
}

void CNetworkDlg::EnableAddresses(bool enabled) {
    for (const int field : {IDC_IP_ADDRESS, IDC_SUBNET_MASK, IDC_GATEWAY, IDC_DNS_SERVER}) {
        EnableWindow(Item(field), enabled ? TRUE : FALSE);
    }
}

void CNetworkDlg::ShowPort(const std::string& port) {
    SetItemText(IDC_HTTP_PORT, Wide(port));
}

void CNetworkDlg::ShowPassword(const std::string& password) {
    // The password is shown by widening each Latin-1 byte, and OnOK reads it back with Latin1, so
    // its bytes go out as they came in.
    SetItemText(IDC_NETWORK_PASSWORD, FromLatin1(password));
}

void CNetworkDlg::Tell(int messageId) {
    CMessageBox::Show(messageId, Handle());
}

void CNetworkDlg::OnOK() {
    NetworkForm form;
    form.portText = Utf8(ItemText(IDC_HTTP_PORT));
    form.dhcp = IsDlgButtonChecked(Handle(), IDC_USING_DHCP) == BST_CHECKED;
    // With DHCP checked, the four address texts are left as NetworkForm makes them, whatever the
    // greyed fields still hold.
    if (!form.dhcp) {
        form.ipText = CIpAddressField::Text(Item(IDC_IP_ADDRESS));
        form.maskText = CIpAddressField::Text(Item(IDC_SUBNET_MASK));
        form.gatewayText = CIpAddressField::Text(Item(IDC_GATEWAY));
        form.dnsText = CIpAddressField::Text(Item(IDC_DNS_SERVER));
    }
    form.passwordText = Latin1(ItemText(IDC_NETWORK_PASSWORD));
    m_presenter.Set(form);
}

}  // namespace vantrel
