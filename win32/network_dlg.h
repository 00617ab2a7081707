// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "protocol/camera_record.h"
#include "session/network_presenter.h"
#include "win32/dialog.h"

namespace vantrel {

// "Network Settings" (template 134): one camera's address, mask, gateway,
// DNS server, HTTP port or DHCP, with the password that authorises the
// change. It works on its own copy, m_record, which the caller fills before
// DoModal() and reads after IDOK; the dialog itself sends nothing. Its
// rules are its presenter's; the dialog shows.
class CNetworkDlg final : public CDialog, private INetworkView {
  public:
    CNetworkDlg();

    CameraRecord m_record{};

  private:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK();

    void ShowCaption(const std::string& caption) override;
    void ShowAddresses(const NetworkAddresses& addresses) override;
    void EnableAddresses(bool enabled) override;
    void ShowPort(const std::string& port) override;
    void ShowPassword(const std::string& password) override;
    void Tell(int messageId) override;
    void Accept() override { EndDialog(IDOK); }

    CNetworkPresenter m_presenter{*this, m_record};
};

}  // namespace vantrel
