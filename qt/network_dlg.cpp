// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/network_dlg.h"

#include <algorithm>

#include "qt/message_box.h"
#include "qt/title_room.h"
#include "qt/widget_tags.h"
#include "res/resource_ids.h"

namespace vantrel {

// Builds the single-camera network settings dialog: two groups of label and field rows, a "Using
// Dhcp" box and Set and Return buttons, each widget tagged with its resource id and object name.
// exec() runs OnInitDialog first, where the presenter fills the caption and fields through the
// INetworkView calls below. The DHCP box and Set only gather widget state and hand it to the
// presenter. The presenter answers through EnableAddresses, Tell or Accept, so the dialog closes
// as accepted only when the presenter calls Accept().
CNetworkDlg::CNetworkDlg(QWidget* parent)
    : QDialog(parent),
      m_ipLabel("IP Address"),
      m_maskLabel("Subnet Mask"),
      m_gatewayLabel("Gateway"),
      m_dnsLabel("DNS Server"),
      m_portLabel("Http Port"),
      m_passwordLabel("Password"),
      m_digitsOnly(QRegularExpression("[0-9]*")),
      m_dhcpCheckBox("Using Dhcp"),
      m_setButton("Set"),
      m_returnButton("Return") {
    setWindowTitle("Network Settings");
    Tag(this, IDD_NETWORK, "networkDialog");
    Tag(&m_ipEdit, IDC_IP_ADDRESS, "ipAddressEdit");
    Tag(&m_maskEdit, IDC_SUBNET_MASK, "subnetMaskEdit");
    Tag(&m_gatewayEdit, IDC_GATEWAY, "gatewayEdit");
    Tag(&m_dnsEdit, IDC_DNS_SERVER, "dnsServerEdit");
    Tag(&m_portEdit, IDC_HTTP_PORT, "httpPortEdit");
    Tag(&m_passwordEdit, IDC_NETWORK_PASSWORD, "passwordEdit");
    Tag(&m_dhcpCheckBox, IDC_USING_DHCP, "dhcpCheckBox");
    Tag(&m_setButton, ID_OK, "setButton");
    Tag(&m_returnButton, ID_CANCEL, "returnButton");

    // Digits only, at most ten of them; an empty field also passes, since [0-9]* matches no
    // characters at all.
    m_portEdit.setValidator(&m_digitsOnly);
    m_portEdit.setMaxLength(10);
    m_passwordEdit.setEchoMode(QLineEdit::Password);
    // The port and password fields take the address edit's maximum width, so all six fields match
    // it.
    m_portEdit.setFixedWidth(m_ipEdit.maximumWidth());
    m_passwordEdit.setFixedWidth(m_ipEdit.maximumWidth());

    // One label width in both groups, so labels and fields line up.
    QLabel* const labels[] = {&m_ipLabel,  &m_maskLabel, &m_gatewayLabel,
                              &m_dnsLabel, &m_portLabel, &m_passwordLabel};
    // The widest label hint wins: with hints of 70, 85 and 60 pixels, every label gets a minimum
    // of 85, and both forms start their fields at the same x.
    int labelWidth = 0;
    for (QLabel* label : labels) {
        labelWidth = std::max(labelWidth, label->sizeHint().width());
    }
    for (QLabel* label : labels) {
        label->setMinimumWidth(labelWidth);
    }
    m_ipLabel.setBuddy(&m_ipEdit);
    m_maskLabel.setBuddy(&m_maskEdit);
    m_gatewayLabel.setBuddy(&m_gatewayEdit);
    m_dnsLabel.setBuddy(&m_dnsEdit);
    m_portLabel.setBuddy(&m_portEdit);
    m_passwordLabel.setBuddy(&m_passwordEdit);

    m_addressForm.addRow(&m_ipLabel, &m_ipEdit);
    m_addressForm.addRow(&m_maskLabel, &m_maskEdit);
    m_addressForm.addRow(&m_gatewayLabel, &m_gatewayEdit);
    m_addressForm.addRow(&m_dnsLabel, &m_dnsEdit);
    m_addressGroup.setLayout(&m_addressForm);
    m_accessForm.addRow(&m_portLabel, &m_portEdit);
    m_accessForm.addRow(&m_passwordLabel, &m_passwordEdit);
    // A null label puts the check box in the field column, under the port and password fields.
    m_accessForm.addRow(nullptr, &m_dhcpCheckBox);
    m_accessGroup.setLayout(&m_accessForm);

    // As the default button, Set is pressed by Enter in any field, so Enter goes through OnOK too.
    m_setButton.setDefault(true);
    m_buttons.addButton(&m_setButton, QDialogButtonBox::AcceptRole);
    m_buttons.addButton(&m_returnButton, QDialogButtonBox::RejectRole);

    m_layout.addWidget(&m_addressGroup);
    m_layout.addWidget(&m_accessGroup);
    m_layout.addWidget(&m_buttons);
    // The dialog keeps its size hint and cannot be resized by the user.
    m_layout.setSizeConstraint(QLayout::SetFixedSize);
    setLayout(&m_layout);

    connect(&m_dhcpCheckBox, &QCheckBox::clicked, this, &CNetworkDlg::OnDhcpClicked);
    // Set is not wired to accept(); OnOK hands the form to the presenter, which decides whether to
    // call Accept().
    connect(&m_setButton, &QPushButton::clicked, this, &CNetworkDlg::OnOK);
    connect(&m_returnButton, &QPushButton::clicked, this, &QDialog::reject);
}

int CNetworkDlg::exec() {
    // Runs before the event loop starts, so the fields are filled before the window appears.
    OnInitDialog();
    return QDialog::exec();
}

void CNetworkDlg::OnInitDialog() {
    // The presenter fills the caption, addresses, port and password through the Show calls below
    // before the title room is made.
    m_presenter.Open();
    MakeRoomForTitle(*this, m_addressGroup);
}

void CNetworkDlg::ShowCaption(const std::string& caption) {
    setWindowTitle(QString::fromStdString(caption));
}

void CNetworkDlg::ShowAddresses(const NetworkAddresses& addresses) {
    m_ipEdit.SetAddress(addresses.ip);
    m_maskEdit.SetAddress(addresses.mask);
    m_gatewayEdit.SetAddress(addresses.gateway);
    m_dnsEdit.SetAddress(addresses.dns);
}

void CNetworkDlg::EnableAddresses(bool enabled) {
    for (CIpAddressEdit* edit : {&m_ipEdit, &m_maskEdit, &m_gatewayEdit, &m_dnsEdit}) {
        edit->setEnabled(enabled);
    }
}

void CNetworkDlg::ShowPort(const std::string& port) {
    m_portEdit.setText(QString::fromStdString(port));
}

void CNetworkDlg::ShowPassword(const std::string& password) {
    // Latin-1, like the toLatin1() in OnOK, so a password's single bytes go out and come back
    // unchanged.
    m_passwordEdit.setText(QString::fromLatin1(password));
}

void CNetworkDlg::Tell(int messageId) {
    CMessageBox::Show(messageId, this);
}

void CNetworkDlg::OnDhcpClicked() {
    m_presenter.DhcpChanged(m_dhcpCheckBox.isChecked());
}

void CNetworkDlg::OnOK() {
    NetworkForm form;
    form.portText = m_portEdit.text().toStdString();
    form.dhcp = m_dhcpCheckBox.isChecked();
    // With DHCP checked, the four address texts stay empty in the form rather than carrying what
    // the disabled fields show.
    if (!form.dhcp) {
        form.ipText = m_ipEdit.text().toStdString();
        form.maskText = m_maskEdit.text().toStdString();
        form.gatewayText = m_gatewayEdit.text().toStdString();
        form.dnsText = m_dnsEdit.text().toStdString();
    }
    // Passwords are single-byte texts on the camera's side.
    form.passwordText = m_passwordEdit.text().toLatin1().toStdString();
    m_presenter.Set(form);
}

}  // namespace vantrel
