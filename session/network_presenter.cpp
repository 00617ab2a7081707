// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/network_presenter.h"

#include "protocol/socket.h"
#include "session/camera_action.h"

namespace vantrel {

// Keeps the Network Settings dialog in step with its record. Open shows the caption and the
// record, and DHCP either blanks and locks the addresses or brings the record's values back. Set
// checks a copy of the record against the form, so the record changes only when no check failed.
void CNetworkPresenter::Open() {
    m_view.ShowCaption(CameraDialogCaption(m_record, NAME));
    ShowRecord();
}

void CNetworkPresenter::ShowRecord() {
    m_view.ShowAddresses({m_record.ip, m_record.mask, m_record.gateway, m_record.dns});
    // The record holds the port in network byte order, so ntohs turns it back before it is shown.
    m_view.ShowPort(std::to_string(ntohs(m_record.httpPort)));
}

void CNetworkPresenter::DhcpChanged(bool dhcp) {
    m_view.EnableAddresses(!dhcp);
    if (dhcp) {
        m_view.ShowAddresses({});
    } else {
        // Back to what the dialog was opened with, the port too.
        ShowRecord();
    }
}
void CNetworkPresenter::Set(const NetworkForm& form) {
    CameraRecord accepted = m_record;
    const NetworkFormResult result = ApplyNetworkForm(form, accepted);
    // The port is shown back before any message, so it is shown even when a check fails.
    m_view.ShowPort(result.portText);
    if (result.messageId != 0) {
        m_view.Tell(result.messageId);
        return;
    }
    m_view.ShowPassword(result.passwordText);
    m_record = accepted;
    m_view.Accept();
}

}  // namespace vantrel
