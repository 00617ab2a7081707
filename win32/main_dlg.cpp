// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32/main_dlg.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "res/resource_ids.h"
#include "res/string_table.h"
#include "win32/app_messages.h"
#include "win32/batch_upgrade_dlg.h"
#include "win32/file_chooser.h"
#include "win32/firmware_dlg.h"
#include "win32/message_box.h"
#include "win32/network_dlg.h"
#include "win32/site_dlg.h"
#include "win32/wide_text.h"

namespace vantrel {

namespace {

// This is the reason that UploadAtStake hands to ShutdownBlockReasonCreate, and Windows shows it
// while log-off or shutdown waits.
constexpr wchar_t WHY_NOT_NOW[] =
    L"An image is on its way to a camera; a camera left with part of one may not start again.";

void OpenInBrowser(const std::wstring& address) {
    // The "open" verb hands the address to whatever the shell has registered for it; the result is
    // not looked at.
    ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

HICON LoadProgramIcon(int metricX, int metricY) {
    // The icon is loaded from the program's own module at the size the two system metrics give, so
    // one function serves both the big and the small icon.
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_MAIN),
                                         IMAGE_ICON, GetSystemMetrics(metricX),
                                         GetSystemMetrics(metricY), LR_DEFAULTCOLOR));
}

// The text on the clipboard as Unicode text; false when the clipboard is
// another program's just now. The memory is the clipboard's once it took it.
bool CopyToClipboard(HWND owner, const std::wstring& text) {
    if (OpenClipboard(owner) == FALSE) {
        return false;
    }
    // From here on, the clipboard is closed on every return, whether or not the copy succeeded.
    struct Closer {
        ~Closer() { CloseClipboard(); }
    } closing;
    // The count includes the terminating null; "ab" gives 3 wide characters, which is 6 bytes.
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    // Until the clipboard takes the block, the unique_ptr frees it on every early return.
    std::unique_ptr<void, decltype(&GlobalFree)> memory(GlobalAlloc(GMEM_MOVEABLE, bytes),
                                                        &GlobalFree);
    // EmptyClipboard must come before SetClipboardData, because it makes this window the
    // clipboard's owner.
    if (!memory || EmptyClipboard() == FALSE) {
        return false;
    }
    if (void* at = GlobalLock(memory.get())) {
        std::memcpy(at, text.c_str(), bytes);
        GlobalUnlock(memory.get());
    }
    // When this fails, the block is still ours, so the unique_ptr frees it.
    if (SetClipboardData(CF_UNICODETEXT, memory.get()) == nullptr) {
        return false;
    }
    (void)memory.release();
    return true;
}

// CRLF, as a Windows program pastes it.
std::wstring WithCrLf(const std::string& text) {
    // A '\r' is put before each '\n', and the search resumes two places on, past both characters;
    // "a\nb" becomes "a\r\nb", and the next search starts at index 3 and finds nothing.
    std::wstring wide = Wide(text);
    for (std::size_t at = wide.find(L'\n'); at != std::wstring::npos;
         at = wide.find(L'\n', at + 2)) {
        wide.insert(at, 1, L'\r');
    }
    return wide;
}

RECT ClientRectOf(HWND control, HWND parent) {
    RECT rect;
    GetWindowRect(control, &rect);
    // GetWindowRect gives screen coordinates; mapping both corners as two points turns them into
    // the parent's client coordinates.
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

}  // namespace

CMainDlg::CMainDlg(SessionConfig config)
    : CDialog(IDD_MAIN),
      m_session(m_dispatcher, *this, std::move(config)),
      m_list(m_session, m_presenter.Shown()),
      m_openWebPage(&OpenInBrowser) {}

// The window's shutdown runs while every member still stands.
CMainDlg::~CMainDlg() {
    if (Handle() != nullptr) {
        DestroyWindow(Handle());
    }
}

HWND CMainDlg::Create() {
    return CDialog::Create(nullptr);
}

int CMainDlg::Run() {
    // This is set before the window exists, so that OnDestroy posts WM_QUIT only for a window
    // whose loop Run drives.
    m_running = true;
    if (Create() == nullptr) {
        return 1;
    }
    MSG message;
    // GetMessageW returns 0 for WM_QUIT and -1 on error, and either one ends the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // IsDialogMessageW gives the modeless window its Tab, Enter and Escape handling; the other
        // messages are dispatched normally.
        if (Handle() == nullptr || IsDialogMessageW(Handle(), &message) == FALSE) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return 0;
}

bool CMainDlg::OnInitDialog() {
    // The icons are kept in members because WM_SETICON does not take a copy of them; the window
    // only uses them.
    m_bigIcon.reset(LoadProgramIcon(SM_CXICON, SM_CYICON));
    m_smallIcon.reset(LoadProgramIcon(SM_CXSMICON, SM_CYSMICON));
    SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_bigIcon.get()));
    SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_smallIcon.get()));

    m_list.Attach(Item(IDC_CAMERA_LIST), Handle(), WM_LIST_RBUTTON, ID_COPY_CAMERAS,
                  ID_FIND_CAMERAS);
    // With wParam TRUE, the cue text shows even while the empty field has the focus.
    SendMessageW(Item(IDC_FIND), EM_SETCUEBANNER, TRUE,
                 reinterpret_cast<LPARAM>(L"Name, id, address or status (Ctrl+F)"));
    // Fixed in size, and wide enough for the longest line there can be.
    const RECT list = ClientRectOf(m_list.Handle(), Handle());
    // For example, a longest line of 420 px and a list 380 px wide give 40, so the list and the
    // window each grow by 40 and the found count moves 40 to the right.
    const int wider = m_list.LongestLineWidth() - (list.right - list.left);
    RECT window;
    GetWindowRect(Handle(), &window);
    if (wider > 0) {
        SetWindowPos(m_list.Handle(), nullptr, 0, 0, list.right - list.left + wider,
                     list.bottom - list.top, SWP_NOMOVE | SWP_NOZORDER);
        SetWindowPos(Handle(), nullptr, 0, 0, window.right - window.left + wider,
                     window.bottom - window.top, SWP_NOMOVE | SWP_NOZORDER);
        const RECT count = ClientRectOf(Item(IDC_FOUND_COUNT), Handle());
        SetWindowPos(Item(IDC_FOUND_COUNT), nullptr, count.left + wider, count.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER);
    }
    RECT client;
    GetClientRect(Handle(), &client);
    // This is the client height with neither extra line showing; PlaceLines goes back to it when
    // both are hidden.
    m_baseHeight = client.bottom;
    // MakeLine makes the line hidden and one pixel high below the list; PlaceLines gives it its
    // place once it is shown.
    m_notice = MakeLine(IDC_LIST_FULL);
    SetWindowTextW(m_notice, Wide(LoadText(IDS_LIST_FULL)).c_str());
    m_status = MakeLine(IDC_STATUS_LINE);

    m_menu.reset(LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_CAMERA_MENU)));
    m_tray.Add(Handle(), IDI_MAIN, m_smallIcon.get(), CMessageBox::Text(IDS_CAPTION),
               WM_TRAY_NOTIFY);
    // Explorer broadcasts this message when it restarts its taskbar; a result of 0 means
    // registration failed, and OnMessage checks for that.
    m_taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");

    // The list's placeholder is set before the session starts, so the empty list already says what
    // is going on.
    EmptyListTextChanged(m_session.EmptyText());
    // If the session's thread cannot start, the user is told and the window stays open.
    if (!m_session.Start()) {
        CMessageBox::Show(IDS_THREAD_FAILED, Handle());
    }
    return true;
}

HWND CMainDlg::MakeLine(int id) {
    const RECT list = ClientRectOf(m_list.Handle(), Handle());
    const HWND line = CreateWindowExW(
        0, L"STATIC", L"", WS_CHILD | SS_LEFTNOWORDWRAP | SS_ENDELLIPSIS | SS_NOPREFIX, list.left,
        list.bottom, list.right - list.left, 1, Handle(),
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    // The line takes the dialog's font; FALSE skips a redraw, since the line is still hidden.
    SendMessageW(line, WM_SETFONT, SendMessageW(Handle(), WM_GETFONT, 0, 0), FALSE);
    return line;
}

void CMainDlg::PlaceLines() {
    // After mapping, unit.right (4 horizontal dialog units) serves as the margin and unit.bottom
    // (10 vertical units) as a line's height.
    RECT unit{0, 0, 4, 10};
    MapDialogRect(Handle(), &unit);  // a line of the dialog's font, and a margin
    const RECT list = ClientRectOf(m_list.Handle(), Handle());
    int bottom = list.bottom;
    for (const HWND line : {m_notice, m_status}) {
        if (IsWindowVisible(line) != FALSE) {
            bottom += unit.right;
            SetWindowPos(line, nullptr, list.left, bottom, list.right - list.left, unit.bottom,
                         SWP_NOZORDER);
            bottom += unit.bottom;
        }
    }
    // For example, with a margin of 6 and a line height of 16, both lines showing give bottom =
    // list.bottom + 44, and the client height becomes bottom + 9.
    const int height = bottom > list.bottom ? bottom + unit.right + unit.right / 2 : m_baseHeight;
    RECT client;
    GetClientRect(Handle(), &client);
    if (height != client.bottom) {
        RECT window;
        GetWindowRect(Handle(), &window);
        // The window's height changes by the client's change, so the frame's size is kept.
        SetWindowPos(Handle(), nullptr, 0, 0, window.right - window.left,
                     window.bottom - window.top + height - client.bottom,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// The list drops its lines, the tray icon goes and the session stops, all before the quit message
// ends Run's loop.
void CMainDlg::OnDestroy() {
    m_list.Clear();
    m_tray.Remove();
    m_session.Stop();
    ShutdownBlockReasonDestroy(Handle());
    if (m_running) {
        PostQuitMessage(0);
    }
}

bool CMainDlg::OnCommand(int id, int code) {
    switch (id) {
        case IDC_CAMERA_LIST:
            // DoubleClickedLine is -1 when the clicked line is not selected, and then nothing
            // happens.
            if (const int line = m_list.DoubleClickedLine(); code == LBN_DBLCLK && line >= 0) {
                m_presenter.DoubleClicked(static_cast<std::size_t>(line));
            }
            return true;
        case ID_ACCESS_CAMERA:
        case ID_NETWORK_SETTINGS:
        case ID_FIRMWARE:
        case ID_SAVE_LIST:
        case ID_COPY_CAMERAS:
            // A menu item sends code 0; any other code for these ids is taken but ignored. Each of
            // these ids has a MainCommand.
            if (code == 0) {
                m_presenter.Command(*MainCommandFor(id), SelectedLines());
            }
            return true;
        case ID_FIND_CAMERAS:
            SetFocus(Item(IDC_FIND));
            // Selecting all the text lets the next typing replace the old search.
            SendMessageW(Item(IDC_FIND), EM_SETSEL, 0, -1);
            return true;
        case IDC_FIND:
            if (code == EN_CHANGE) {
                OnFindTextChanged();
            }
            return true;
        case IDOK:  // Enter: in the find field it goes on to the lines found
            if (GetFocus() == Item(IDC_FIND)) {
                SetFocus(m_list.Handle());
                return true;
            }
            // Elsewhere, Enter asks the presenter to end, just as the close box does.
            m_presenter.EndAsked();
            return true;
        case IDCANCEL:  // Escape; the close box comes as WM_CLOSE
            m_presenter.EscapePressed();
            return true;
        default:
            return false;
    }
}

bool CMainDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE:  // the close box and the system menu's Close
            m_presenter.EndAsked();
            return true;
        case WM_SYSCOMMAND:
            // Minimised, the window goes to the tray; with no tray to bring
            // it back from, it stays an ordinary minimised window.
            if ((wParam & 0xFFF0) == SC_MINIMIZE && m_tray.Shown()) {
                ShowWindow(Handle(), SW_HIDE);
                SetResult(0);
                return true;
            }
            return false;
        case WM_TRAY_NOTIFY:
            // Only a left press on this program's own icon brings the window back.
            if (wParam == IDI_MAIN && LOWORD(lParam) == WM_LBUTTONDOWN) {
                ShowWindow(Handle(), SW_SHOWNORMAL);
                SetForegroundWindow(Handle());
            }
            return true;
        case WM_LIST_RBUTTON:
            OnListRightButton({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return true;
        case WM_DRAWITEM:
            // For WM_DRAWITEM, wParam is the control's id; other controls get the default drawing.
            if (wParam != IDC_CAMERA_LIST) {
                return false;
            }
            m_list.Draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            SetResult(TRUE);
            return true;
        case WM_QUERYENDSESSION:
            // Log-off and shutdown wait for an image on its way; the reason
            // set when it began says why.
            SetResult(m_presenter.UploadInProgress() ? FALSE : TRUE);
            return true;
        case WM_ENDSESSION:
            // wParam is TRUE only when the session really ends, and then the process may go
            // without the window being destroyed, so the session is stopped here.
            if (wParam != FALSE) {
                m_session.Stop();
            }
            return true;
        default:
            // The m_taskbarCreated != 0 check keeps a failed registration from matching message 0.
            if (message == m_taskbarCreated && m_taskbarCreated != 0) {
                m_tray.AddAgain();
                return true;
            }
            return false;
    }
}

void CMainDlg::ListChanged(const ListEdit& edit) {
    // The presenter turns the session's edit into the filter's edit, and the list then follows
    // that.
    m_list.Follow(m_presenter.ListChanged(edit));
}

void CMainDlg::OnFindTextChanged() {
    // The current selection goes to the presenter, which returns the lines to keep selected once
    // the list has been rewritten.
    m_list.Rewrite(m_presenter.FindTextChanged(Utf8(ItemText(IDC_FIND)), m_list.SelectedLines()));
}

void CMainDlg::ShowFoundCount(const std::string& text) {
    SetItemText(IDC_FOUND_COUNT, Wide(text));
    // A screen reader hears each new count.
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, Item(IDC_FOUND_COUNT), OBJID_WINDOW, CHILDID_SELF);
}

void CMainDlg::ClearFindText() {
    SetItemText(IDC_FIND, L"");  // its EN_CHANGE shows every line again
}

void CMainDlg::EmptyListTextChanged(const std::string& text) {
    m_presenter.EmptyListTextChanged(text);
}

void CMainDlg::ShowEmptyListText(const std::string& text) {
    m_list.SetPlaceholder(Wide(text));
}

void CMainDlg::ListFullChanged(bool full) {
    // SW_SHOWNA shows the notice without activating it.
    ShowWindow(m_notice, full ? SW_SHOWNA : SW_HIDE);
    PlaceLines();
}

void CMainDlg::StatusLineChanged(const std::string& text) {
    SetWindowTextW(m_status, Wide(text).c_str());
    // The status line appears with its first text and stays visible, so the layout is redone only
    // then.
    if (IsWindowVisible(m_status) == FALSE) {
        ShowWindow(m_status, SW_SHOWNA);
        PlaceLines();
    }
    // A screen reader hears each new one.
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, m_status, OBJID_WINDOW, CHILDID_SELF);
}

void CMainDlg::SocketFailed() {
    m_presenter.SocketFailed();
}

void CMainDlg::PasswordRefused() {
    m_presenter.PasswordRefused();
}

// The open camera dialog hears of the uploads and the plan it started.
void CMainDlg::UploadsChanged() {
    // m_cameraDialogEars is set only while RunCameraDialog runs a dialog that wants these events.
    if (m_cameraDialogEars != nullptr) {
        m_cameraDialogEars->UploadsChanged();
    }
    m_presenter.UploadsChanged();
}

void CMainDlg::PlanChanged(const CPlanRollout& rollout, bool ended) {
    if (m_cameraDialogEars != nullptr) {
        m_cameraDialogEars->PlanChanged(rollout, ended);
    }
}

void CMainDlg::PlanWatchChanged() {
    if (m_cameraDialogEars != nullptr) {
        m_cameraDialogEars->PlanWatchChanged();
    }
}

void CMainDlg::UploadAtStake(bool atStake) {
    if (atStake) {
        ShutdownBlockReasonCreate(Handle(), WHY_NOT_NOW);
    } else {
        ShutdownBlockReasonDestroy(Handle());
    }
}

void CMainDlg::Close() {
    if (Handle() != nullptr) {
        DestroyWindow(Handle());
    }
}

// An open camera dialog goes, with whatever it has open over it (a file
// chooser, a message box).
void CMainDlg::CloseCameraDialog() {
    if (m_cameraDialog == nullptr || m_cameraDialog->Handle() == nullptr) {
        return;
    }
    // EnumThreadWindows visits this thread's top-level windows; WM_CLOSE is posted to each one
    // owned directly by the camera dialog, and they close once their loop takes the message.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM dialog) -> BOOL {
            if (GetWindow(window, GW_OWNER) == reinterpret_cast<HWND>(dialog)) {
                PostMessageW(window, WM_CLOSE, 0, 0);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(m_cameraDialog->Handle()));
    // The modal run ends when its loop looks again, after the windows over it have been told to
    // go.
    m_cameraDialog->Cancel();
}

void CMainDlg::Tell(int messageId) {
    CMessageBox::Show(messageId, Handle());
}

std::vector<std::size_t> CMainDlg::SelectedLines() const {
    std::vector<std::size_t> lines;
    for (const int line : m_list.SelectedLines()) {
        lines.push_back(static_cast<std::size_t>(line));
    }
    return lines;
}

void CMainDlg::OnListRightButton(POINT point) {
    // When the presenter declines, no menu is shown.
    if (!m_presenter.MenuOpening(SelectedLines())) {
        return;
    }
    const HMENU popup = GetSubMenu(m_menu.get(), 0);
    // Each item whose id maps to a MainCommand is enabled or greyed by whether the presenter
    // offers that command.
    for (int item = 0; item < GetMenuItemCount(popup); ++item) {
        const UINT id = GetMenuItemID(popup, item);
        if (const std::optional<MainCommand> command = MainCommandFor(static_cast<int>(id))) {
            EnableMenuItem(popup, id,
                           MF_BYCOMMAND | (m_presenter.Offers(*command) ? MF_ENABLED : MF_GRAYED));
        }
    }
    // The point comes in the list's client coordinates, and TrackPopupMenu needs screen ones.
    ClientToScreen(m_list.Handle(), &point);
    // The chosen item arrives as WM_COMMAND with code 0, which OnCommand's menu case takes.
    TrackPopupMenu(popup, 0, point.x, point.y, 0, Handle(), nullptr);
}

// When the clipboard is busy, nothing is copied and no message is shown.
void CMainDlg::PutOnClipboard(const std::string& csv) {
    (void)CopyToClipboard(Handle(), WithCrLf(csv));
}

std::optional<std::string> CMainDlg::ChooseListFile() {
    // This offers a save chooser with cameras.csv as the default name; "csv" is the extension that
    // is added.
    return CFileChooser::Save(
        Handle(), L"cameras.csv",
        CFileChooser::Filter({{L"CSV (*.csv)", L"*.csv"}, {L"All files", L"*.*"}}), L"csv");
}

void CMainDlg::OpenWebPage(const std::string& address) {
    // m_openWebPage is OpenInBrowser unless something else was put there.
    m_openWebPage(Wide(address));
}

INT_PTR CMainDlg::RunCameraDialog(CDialog& dialog, ISessionObserver* ears) {
    // These pointers are set only for the modal run, so CloseCameraDialog and the forwarded
    // session events reach the open dialog and nothing after it.
    m_cameraDialog = &dialog;
    m_cameraDialogEars = ears;
    const INT_PTR result = dialog.DoModal(Handle());
    m_cameraDialog = nullptr;
    m_cameraDialogEars = nullptr;
    return result;
}

std::optional<CameraRecord> CMainDlg::RunNetworkSettings(const CameraRecord& camera) {
    CNetworkDlg dialog;
    dialog.m_record = camera;
    // The record comes back, with the dialog's edits, only when the dialog ended with IDOK.
    return RunCameraDialog(dialog, nullptr) == IDOK ? std::optional(dialog.m_record) : std::nullopt;
}

bool CMainDlg::RunFirmware(const CameraRecord& camera) {
    CFirmwareDlg dialog(m_session);
    dialog.m_record = camera;
    // The firmware dialog hears the session's upload changes itself; IDOK means an image went out
    // whole.
    return RunCameraDialog(dialog, &dialog) == IDOK;
}

void CMainDlg::RunSitePlan(const std::vector<CameraRecord>& cameras) {
    CSiteDlg dialog(m_session, cameras);
    // The site plan dialog's result is not used.
    RunCameraDialog(dialog, &dialog);
}

void CMainDlg::RunBatchUpgrade(const std::vector<CameraRecord>& cameras) {
    CBatchUpgradeDlg dialog(m_session, cameras);
    RunCameraDialog(dialog, &dialog);
}

}  // namespace vantrel
