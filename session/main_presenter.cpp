// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/main_presenter.h"

#include "cameras/camera_line.h"
#include "res/resource_ids.h"
#include "res/string_table.h"
#include "session/camera_action.h"
#include "session/camera_rows.h"
#include "session/report_file.h"

namespace vantrel {

// An id not listed here gives nullopt.
std::optional<MainCommand> MainCommandFor(int menuId) {
    switch (menuId) {
        case ID_ACCESS_CAMERA:
            return MainCommand::WebPage;
        case ID_NETWORK_SETTINGS:
            return MainCommand::NetworkSettings;
        case ID_FIRMWARE:
            return MainCommand::Firmware;
        case ID_SAVE_LIST:
            return MainCommand::SaveList;
        case ID_COPY_CAMERAS:
            return MainCommand::Copy;
        case ID_STOP_WATCHING:
            return MainCommand::StopWatching;
        default:
            return std::nullopt;
    }
}

// m_shown reads the session's records by reference, so the session must outlive this presenter.
CMainPresenter::CMainPresenter(IMainView& view, CCameraSession& session,
                               ISessionDispatcher& dispatcher)
    : m_view(view), m_session(session), m_dispatcher(dispatcher), m_shown(session.Records()) {}

// The filter turns the edit of records into an edit of lines first, so the count below is of the
// new lines.
ListEdit CMainPresenter::ListChanged(const ListEdit& edit) {
    ListEdit lines = m_shown.Follow(edit);
    TellWhatIsFound();
    return lines;
}

std::vector<int> CMainPresenter::FindTextChanged(std::string_view text,
                                                 const std::vector<int>& selected) {
    std::vector<int> lines = m_shown.SetText(text, selected);
    // The text is kept as typed, spaces included, for the message shown when nothing matches.
    m_findText = text;
    TellWhatIsFound();
    return lines;
}

void CMainPresenter::EmptyListTextChanged(const std::string& text) {
    m_sessionEmpty = text;
    TellWhatIsFound();
}

// The view is told only what differs from what it last showed. With 3 of 12 matching it reads "3
// of 12 cameras", and with one camera in all it reads "camera". With no search the count is empty.
void CMainPresenter::TellWhatIsFound() {
    std::string count;
    std::string empty = m_sessionEmpty;
    if (m_shown.Active()) {
        const std::size_t all = m_session.Records().size();
        count = std::to_string(m_shown.Lines()) + " of " + std::to_string(all) +
                (all == 1 ? " camera" : " cameras");
        // The find message replaces the session's own text only when cameras exist but all are
        // hidden; an empty session keeps its own text.
        if (m_shown.Lines() == 0 && all > 0) {
            empty = "No camera's name, id, address or status holds \u201c" + m_findText +
                    "\u201d. Escape shows them all.";
        }
    }
    if (count != m_foundCount) {
        m_foundCount = count;
        m_view.ShowFoundCount(count);
    }
    if (empty != m_emptyListText) {
        m_emptyListText = empty;
        m_view.ShowEmptyListText(empty);
    }
}

// Escape first clears a standing search; only when there is none does it ask to end.
void CMainPresenter::EscapePressed() {
    if (m_shown.Active()) {
        m_view.ClearFindText();
    } else {
        EndAsked();
    }
}

// The cameras are copied when the menu opens, so a command acts on what was chosen then. Lines
// past the end are skipped. The menu is worth showing if it has cameras or a watch to stop.
bool CMainPresenter::MenuOpening(const std::vector<std::size_t>& lines) {
    m_menuCameras.clear();
    for (const std::size_t line : lines) {
        if (line < m_shown.Lines()) {
            m_menuCameras.push_back(m_shown.Record(line));
        }
    }
    return !m_menuCameras.empty() || m_session.Watching();
}

bool CMainPresenter::Offers(MainCommand command) const {
    switch (command) {
        case MainCommand::WebPage:
            // The web page is offered for exactly one camera.
            return m_menuCameras.size() == 1 && OffersWebPage(m_menuCameras.front());
        case MainCommand::NetworkSettings:
        case MainCommand::Firmware:
        case MainCommand::Copy:
            return !m_menuCameras.empty();
        case MainCommand::SaveList:
            return true;
        case MainCommand::StopWatching:
            return m_session.Watching();
    }
    // Reached only for a value outside the listed commands.
    return false;
}

void CMainPresenter::Command(MainCommand command, const std::vector<std::size_t>& selected) {
    // Commands are ignored once an end has been asked for or is under way.
    if (m_stage != Stage::Running) {
        return;
    }
    // A copy, so that the cameras handed to a dialog stay as they were should m_menuCameras be
    // refilled while that dialog runs.
    const std::vector<CameraRecord> cameras = m_menuCameras;
    switch (command) {
        // These three do not need the menu's cameras; Copy reads the selection passed in instead.
        case MainCommand::SaveList:
            SaveList();
            return;
        case MainCommand::Copy:
            Copy(selected);
            return;
        case MainCommand::StopWatching:
            m_session.StopWatching();
            return;
        default:
            break;
    }
    if (cameras.empty()) {
        return;
    }
    switch (command) {
        case MainCommand::WebPage:
            if (Offers(MainCommand::WebPage)) {
                m_view.OpenWebPage(WebAddress(cameras.front()));
            }
            break;
        case MainCommand::NetworkSettings:
            // One camera opens its own dialog; several open the site plan for network settings or
            // the batch upgrade for firmware.
            cameras.size() == 1 ? OpenNetworkSettings(cameras.front()) : OpenSitePlan(cameras);
            break;
        case MainCommand::Firmware:
            cameras.size() == 1 ? OpenFirmware(cameras.front()) : OpenBatchUpgrade(cameras);
            break;
        default:
            break;
    }
}

void CMainPresenter::DoubleClicked(std::size_t line) {
    if (m_stage != Stage::Running || line >= m_shown.Lines()) {
        return;
    }
    // Copied by value, as the dialog it opens may run while the list changes under it.
    const CameraRecord camera = m_shown.Record(line);
    switch (ActionFor(camera)) {
        case CameraAction::NetworkSettings:
            OpenNetworkSettings(camera);
            break;
        case CameraAction::WebPage:
            m_view.OpenWebPage(WebAddress(camera));
            break;
        case CameraAction::Upgrade:
            OpenFirmware(camera);
            break;
    }
}

void CMainPresenter::Copy(const std::vector<std::size_t>& lines) {
    std::vector<ListedCamera> selected;
    for (const std::size_t line : lines) {
        if (line < m_shown.Lines()) {
            // Lines are mapped to records through the filter, and the rows are sorted before they
            // become CSV.
            selected.push_back(m_session.ListedAt(m_shown.RecordOf(line)));
        }
    }
    if (!selected.empty()) {
        m_view.PutOnClipboard(CsvText(SortedRows(selected)));
    }
}

void CMainPresenter::SaveList() {
    const std::optional<std::string> path = m_view.ChooseListFile();
    if (!path) {
        return;
    }
    std::vector<ListedCamera> listed;
    // Only the shown lines are saved, so while a search stands the file holds just the matching
    // cameras.
    for (std::size_t line = 0; line < m_shown.Lines(); ++line) {
        listed.push_back(m_session.ListedAt(m_shown.RecordOf(line)));
    }
    std::string error;
    if (!WriteReportFile(*path, CsvText(SortedRows(listed)), error)) {
        m_view.Tell(IDS_FILE_SAVE_FAILED);
    }
}

void CMainPresenter::OpenNetworkSettings(const CameraRecord& camera) {
    // m_dialogOpen tells End and Fail to close the dialog rather than the window; the window then
    // closes in DialogReturned once the run has returned.
    m_dialogOpen = true;
    const std::optional<CameraRecord> accepted = m_view.RunNetworkSettings(camera);
    m_dialogOpen = false;
    // Settings accepted after an end began are not applied.
    if (accepted && m_stage != Stage::Ending) {
        m_session.ChangeNetwork(camera, *accepted);
    }
    DialogReturned();
}

void CMainPresenter::OpenFirmware(const CameraRecord& camera) {
    m_dialogOpen = true;
    const bool delivered = m_view.RunFirmware(camera);
    m_dialogOpen = false;
    // The session follows the camera through its restart in the line under
    // the list, so that nobody uploads again to a camera on its way back;
    // a search at once finds it gone.
    if (delivered && m_stage != Stage::Ending) {
        m_session.SearchNow();
    }
    DialogReturned();
}

void CMainPresenter::OpenSitePlan(const std::vector<CameraRecord>& cameras) {
    m_dialogOpen = true;
    m_view.RunSitePlan(cameras);
    m_dialogOpen = false;
    // The site plan gives back no result, so a search follows it whatever it did, unless the
    // program is ending.
    if (m_stage != Stage::Ending) {
        m_session.SearchNow();
    }
    DialogReturned();
}

void CMainPresenter::OpenBatchUpgrade(const std::vector<CameraRecord>& cameras) {
    m_dialogOpen = true;
    m_view.RunBatchUpgrade(cameras);
    m_dialogOpen = false;
    // A batch upgrade starts no search here.
    DialogReturned();
}

// Finishes an End or Fail that was put off while a dialog was open.
void CMainPresenter::DialogReturned() {
    if (m_stage == Stage::Ending) {
        m_view.Close();
    }
}

void CMainPresenter::EndAsked() {
    switch (m_stage) {
        case Stage::Running:
            // A running upload puts the end off: the stage waits, and UploadsChanged ends the
            // program once no upload remains.
            if (UploadInProgress()) {
                m_stage = Stage::WaitingToEnd;
                m_session.StartNoMoreUploads();  // a batch finishes what is under way
                return;
            }
            End();
            return;
        default:
            return;  // it ends once the upload has, or is ending already
    }
}

void CMainPresenter::End() {
    m_stage = Stage::Ending;
    // A camera dialog left open could still send what it was asked after
    // the program decided to end; the window goes once its run returned.
    if (m_dialogOpen) {
        // The window closes later, in DialogReturned, once the dialog's run has returned.
        m_view.CloseCameraDialog();
        return;
    }
    m_view.Close();
}

void CMainPresenter::SocketFailed() {
    switch (m_stage) {
        case Stage::Running:
        case Stage::WaitingToEnd:
            if (UploadInProgress()) {
                // A socket failure overrides a pending end: WaitingToEnd becomes WaitingToFail, so
                // the error is told when the upload is over.
                m_stage = Stage::WaitingToFail;
                m_session.StartNoMoreUploads();
                return;
            }
            Fail();
            return;
        default:
            return;
    }
}

void CMainPresenter::Fail() {
    m_stage = Stage::Ending;
    if (m_dialogOpen) {
        m_view.CloseCameraDialog();
    }
    // The error is told even while a dialog is open; that dialog was just asked to close, and the
    // window goes once its run returns.
    m_view.Tell(IDS_SOCKET_ERROR);
    if (!m_dialogOpen) {
        m_view.Close();
    }
}

void CMainPresenter::PasswordRefused() {
    // Replies are not matched to requests, so anyone can send them: while
    // the box is up, more of them would only stack further boxes on it.
    if (m_tellingPassword || m_stage == Stage::Ending) {
        return;
    }
    // The flag stays set through the box's own loop, where further refusals can arrive.
    m_tellingPassword = true;
    m_view.Tell(IDS_INCORRECT_PASSWORD);
    m_tellingPassword = false;
}

void CMainPresenter::UploadsChanged() {
    // The view is told only when the at-stake state flips.
    if (const bool atStake = UploadInProgress(); atStake != m_atStake) {
        m_atStake = atStake;
        m_view.UploadAtStake(atStake);
    }
    if ((m_stage == Stage::WaitingToEnd || m_stage == Stage::WaitingToFail) &&
        !UploadInProgress()) {
        // Once the session's call has returned: ending stops the session.
        m_dispatcher.Dispatch([this] {
            // The stage is read again when this runs. Several calls can be queued, but once the
            // first has ended the program the stage is Ending, and the rest do nothing.
            if (m_stage == Stage::WaitingToFail) {
                Fail();
            } else if (m_stage == Stage::WaitingToEnd) {
                End();
            }
        });
    }
}

}  // namespace vantrel
