// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "cameras/network_settings.h"
#include "protocol/camera_record.h"

namespace vantrel {

// The four addresses "Network Settings" shows, as a camera's record holds them.
struct NetworkAddresses {
    std::uint32_t ip = 0;
    std::uint32_t mask = 0;
    std::uint32_t gateway = 0;
    std::uint32_t dns = 0;
};

// The Network Settings dialog as its presenter speaks to it.
class INetworkView {
  public:
    virtual ~INetworkView() = default;

    virtual void ShowCaption(const std::string& /*caption*/) {}
    virtual void ShowAddresses(const NetworkAddresses& /*addresses*/) {}
    // Under DHCP the four addresses cannot be typed in.
    virtual void EnableAddresses(bool /*enabled*/) {}
    virtual void ShowPort(const std::string& /*port*/) {}
    virtual void ShowPassword(const std::string& /*password*/) {}
    // A check failed: a message box with this string.
    virtual void Tell(int /*messageId*/) {}
    // The settings were taken: the dialog ends as accepted.
    virtual void Accept() {}
};

// The rules of "Network Settings" for one camera, in both windows: its
// caption, DHCP clearing and bringing back the addresses, and "Set", which
// checks the form and writes the dialog's record only when all passed. The
// dialog itself sends nothing: its caller sends what was accepted.
class CNetworkPresenter {
  public:
    static constexpr const char* NAME = "Network Settings";

    // record: the dialog's own copy of the camera, read at Open().
    CNetworkPresenter(INetworkView& view, CameraRecord& record) : m_view(view), m_record(record) {}

    // The caption and the camera's settings.
    void Open();
    void DhcpChanged(bool dhcp);
    // "Set" with the form as it stands.
    void Set(const NetworkForm& form);

  private:
    void ShowRecord();

    INetworkView& m_view;
    CameraRecord& m_record;
};

}  // namespace vantrel
