// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/camera_record.h"
#include "session/camera_session.h"
#include "session/list_filter.h"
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
    // What the find field hides: "12 of 340 cameras", or empty.
    virtual void ShowFoundCount(const std::string& /*text*/) {}
    // What the list says while it shows no line; empty while it has lines.
    virtual void ShowEmptyListText(const std::string& /*text*/) {}
    // The find field is emptied; its change comes back as FindTextChanged.
    virtual void ClearFindText() {}
    // An image is on its way, or no longer: the system's log-off should
    // wait for it, and say why.
    virtual void UploadAtStake(bool /*atStake*/) {}
    // The window goes: the program ends.
    virtual void Close() {}
};

// The main window's rules, in both windows: which cameras the list shows
// as text is typed above it, what the menu acts on, what a double-click
// opens, what happens after each camera dialog, Copy and Save list as, one
// password box at a time, and the end of the program. Lines are the list's
// as shown: with text in the find field, line i is not record i.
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

    // The lines the list shows, and the record each one shows.
    [[nodiscard]] const CListFilter& Shown() const { return m_shown; }
    // The session's cameras changed by `edit`: how the list's lines change.
    [[nodiscard]] ListEdit ListChanged(const ListEdit& edit);
    // The find field's text changed; selected: the lines selected until
    // now. The list shows Shown().Lines() anew, with the returned lines
    // selected: the same cameras, less those now hidden.
    [[nodiscard]] std::vector<int> FindTextChanged(std::string_view text,
                                                   const std::vector<int>& selected);
    // Escape empties the find field when it holds text, and otherwise ends
    // the program as the close box does.
    void EscapePressed();
    // What the session says of its empty list; shown unless the find field
    // hides every camera, when the list says so instead.
    void EmptyListTextChanged(const std::string& text);

    // The context menu is about to open on these lines' cameras, in list
    // order: its commands act on copies of them, whatever happens to the
    // list meanwhile. False: it does not open. With no camera it opens
    // only while a plan is watched, for "Stop watching".
    [[nodiscard]] bool MenuOpening(const std::vector<std::size_t>& lines);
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
    // The count beside the find field and the empty list's words, as they
    // stand now.
    void TellWhatIsFound();
    void End();
    void Fail();
    // After a camera dialog's run: the window goes if the program ended meanwhile.
    void DialogReturned();

    IMainView& m_view;
    CCameraSession& m_session;
    ISessionDispatcher& m_dispatcher;
    CListFilter m_shown;
    std::string m_foundCount;     // as last told to the view
    std::string m_sessionEmpty;   // the session's words for its empty list
    std::string m_emptyListText;  // as last told to the view
    std::string m_findText;
    std::vector<CameraRecord> m_menuCameras;
    Stage m_stage = Stage::Running;
    bool m_dialogOpen = false;
    bool m_atStake = false;          // as last told to the view
    bool m_tellingPassword = false;  // "incorrect password !" is showing
};

}  // namespace vantrel
