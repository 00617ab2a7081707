// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "protocol/camera_record.h"
#include "session/camera_session.h"
#include "session/session_dispatcher.h"

namespace vantrel {

// The commands of the list's context menu.
enum class MainCommand { WebPage, NetworkSettings, Firmware, SaveList, Copy, StopWatching };

// The command of a menu item's resource id, if it is one of the menu's.
[[nodiscard]] std::optional<MainCommand> MainCommandFor(int menuId);

// The main window as its presenter speaks to it. Each Run… shows a camera
// dialog modally over the window and returns once it has ended.
class IMainView {
  public:
    virtual ~IMainView() = default;

    virtual void OpenWebPage(const std::string& /*address*/) {}
    // The record as accepted with "Set", or nothing.
    virtual std::optional<CameraRecord> RunNetworkSettings(const CameraRecord& /*camera*/) {
        return std::nullopt;
    }
    // Whether the dialog ended with an image gone out whole.
    virtual bool RunFirmware(const CameraRecord& /*camera*/) { return false; }
    virtual void RunSitePlan(const std::vector<CameraRecord>& /*cameras*/) {}
    virtual void RunBatchUpgrade(const std::vector<CameraRecord>& /*cameras*/) {}
    // The camera dialog open now ends as if cancelled, with whatever is
    // open over it (a file chooser, a message box); its Run… then returns.
    virtual void CloseCameraDialog() {}
    // A message box with this string.
    virtual void Tell(int /*messageId*/) {}
    virtual void PutOnClipboard(const std::string& /*csv*/) {}
    virtual std::optional<std::string> ChooseListFile() { return std::nullopt; }
    // An image is on its way, or no longer: the system's log-off should
    // wait for it, and say why.
    virtual void UploadAtStake(bool /*atStake*/) {}
    // The window goes: the program ends.
    virtual void Close() {}
};

// The main window's rules, in both windows: what the menu acts on, what a
// double-click opens, what happens after each camera dialog, Copy and
// Save list as, one password box at a time, and the end of the program.
//
// A request to end (the close box, Enter or Escape, a log-out's SIGTERM)
// or a failed socket waits while an image is on its way to a camera, for a
// camera left with part of one may not start again; a batch then starts no
// more. Then an open camera dialog is closed with whatever is over it,
// nothing it was about to do is done, and the window goes once the
// dialog's run has returned.
class CMainPresenter {
  public:
    // dispatcher: the window's, for steps taken once the session's own call
    // has returned.
    CMainPresenter(IMainView& view, CCameraSession& session, ISessionDispatcher& dispatcher);

    // The context menu is about to open on these cameras, in list order:
    // its commands act on these copies, whatever happens to the list
    // meanwhile. False: it does not open. With no camera it opens only
    // while a plan is watched, for "Stop watching".
    [[nodiscard]] bool MenuOpening(std::vector<CameraRecord> cameras);
    // The command can be chosen in the menu as it opened.
    [[nodiscard]] bool Offers(MainCommand command) const;
    // A menu command; Copy copies the lines now selected.
    void Command(MainCommand command, const std::vector<std::size_t>& selected = {});
    // The line double-clicked, whatever else is selected.
    void DoubleClicked(std::size_t line);
    // The selected lines' cameras as CSV on the clipboard.
    void Copy(const std::vector<std::size_t>& lines);

    // The close box, Enter, Escape, SIGTERM.
    void EndAsked();
    // The session's reports that decide for the whole window.
    void SocketFailed();
    void PasswordRefused();
    void UploadsChanged();

    // An image is on its way to a camera.
    [[nodiscard]] bool UploadInProgress() const { return !m_session.UploadsOver(); }
    // The program has decided to end: what a dialog returns goes unheard.
    [[nodiscard]] bool Ending() const { return m_stage == Stage::Ending; }

  private:
    enum class Stage {
        Running,
        WaitingToEnd,   // asked to end during an upload
        WaitingToFail,  // the socket failed during an upload
        Ending,
    };

    void OpenNetworkSettings(const CameraRecord& camera);
    void OpenFirmware(const CameraRecord& camera);
    void OpenSitePlan(const std::vector<CameraRecord>& cameras);
    void OpenBatchUpgrade(const std::vector<CameraRecord>& cameras);
    void SaveList();
    void End();
    void Fail();
    // After a camera dialog's run: the window goes if the program ended meanwhile.
    void DialogReturned();

    IMainView& m_view;
    CCameraSession& m_session;
    ISessionDispatcher& m_dispatcher;
    std::vector<CameraRecord> m_menuCameras;
    Stage m_stage = Stage::Running;
    bool m_dialogOpen = false;
    bool m_atStake = false;          // as last told to the view
    bool m_tellingPassword = false;  // "incorrect password !" is showing
};

}  // namespace vantrel
