// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows window under Wine: its real controls, driven by their own
// messages, against cameras on loopback.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "cameras/camera_line.h"
#include "protocol/socket.h"
#include "protocol/text_field.h"
#include "res/resource_ids.h"
#include "res/string_table.h"
#include "tests/test_sockets.h"
#include "tests/upgrade_camera.h"
#include "win32/app_messages.h"
#include "win32/batch_upgrade_dlg.h"
#include "win32/file_chooser.h"
#include "win32/firmware_dlg.h"
#include "win32/image_file_chooser.h"
#include "win32/main_dlg.h"
#include "win32/message_box.h"
#include "win32/network_dlg.h"
#include "win32/site_dlg.h"
#include "win32/wide_text.h"
#include "win32/window_dispatcher.h"

using namespace vantrel;
using namespace std::chrono_literals;

namespace {

// Builds a camera record as a search answer would carry it. The id doubles as the alias, so list
// lines and captions show it. Addresses stay in network byte order, as inet_addr gives them. The
// default subnetMatch of 1 puts the camera on this computer's subnet. Tests pass 0 for a camera
// the window treats as foreign: its web-page item is grayed, and a double-click on it opens
// Network Settings.
CameraRecord Camera(const char* id, const char* ip, std::uint8_t subnetMatch = 1,
                    std::uint32_t appVersion = 0x01000001) {
    CameraRecord camera{};
    StoreFieldText(camera.id, id);
    StoreFieldText(camera.alias, id);
    camera.ip = inet_addr(ip);
    camera.mask = inet_addr("255.255.255.0");
    camera.gateway = camera.dns = (camera.ip & camera.mask) | htonl(1);
    camera.httpPort = htons(80);
    camera.appVersion = appVersion;
    camera.subnetMatch = subnetMatch;
    camera.seen = 1;
    return camera;
}

// Runs the thread's messages, as the program's loop would.
void Pump() {
    // PeekMessageW with PM_REMOVE never blocks, so this returns as soon as the queue is empty.
    // TranslateMessage turns key downs into WM_CHAR. No dialog keys are routed here, so tests that
    // need Enter or Escape handled call IsDialogMessageW themselves.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Pumps until done() holds, or until most has passed, and returns false only on the timeout. done
// is checked before each pump, so a condition that already holds returns at once.
// MsgWaitForMultipleObjects sleeps up to 10 ms or until input arrives, so the loop does not spin.
// With a done that never holds, as in PumpUntil([] { return false; }, 50ms), it becomes a 50 ms
// wait that keeps timers and posted messages running.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds most = 10s) {
    const auto end = std::chrono::steady_clock::now() + most;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        Pump();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

// Waits up to timeoutMs for one datagram on socket and returns its bytes. It returns nullopt when
// select times out or fails. The timeout is split into seconds and microseconds: 300 gives {0,
// 300000} and 5000 gives {5, 0}. Winsock ignores select's first argument, so 0 serves there.
std::optional<std::vector<std::uint8_t>> ReceiveDatagram(SocketHandle socket, int timeoutMs) {
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(socket, &ready);
    timeval wait{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    if (select(0, &ready, nullptr, nullptr, &wait) != 1) {
        return std::nullopt;
    }
    // A datagram longer than 2048 bytes is cut to fit the buffer. A failing recv returns -1, which
    // max(0, got) turns into an empty vector rather than nullopt, so a caller that checks only
    // has_value still sees a datagram.
    std::vector<std::uint8_t> bytes(2048);
    const int got =
        recv(socket, reinterpret_cast<char*>(bytes.data()), static_cast<int>(bytes.size()), 0);
    bytes.resize(static_cast<std::size_t>(std::max(0, got)));
    return bytes;
}

// Reads the class name into a zeroed 64-character buffer. A failed call leaves the buffer empty,
// so a null window matches no class.
std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// Reads the window text the same way, cut at 511 characters. A null or destroyed window gives an
// empty string.
std::wstring TextOf(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

// The dialog box of this thread that is up and takes input, other than
// the ones named.
HWND ModalDialog(HWND besides) {
    // EnumThreadWindows needs a plain WNDENUMPROC, so the lambda captures nothing and reaches this
    // state through the LPARAM.
    struct Search {
        HWND besides;
        HWND found;
    } search{besides, nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
            auto& search = *reinterpret_cast<Search*>(data);
            // "#32770" is the system's dialog class, so only dialog boxes qualify. besides lets a
            // caller skip the main window. Returning FALSE stops at the first match, so when
            // several dialogs are up, the system's enumeration order decides which one is found.
            if (window != search.besides && ClassOf(window) == L"#32770" &&
                IsWindowVisible(window) && IsWindowEnabled(window)) {
                search.found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Runs the action on the next modal dialog once it is up, from inside its
// own message loop, as a user's clicks would come.
class WhenModal {
  public:
    // Starts a thread timer that has no window. Its WM_TIMER is dispatched by whichever message
    // loop this thread is running, including the loop inside DoModal or a menu. That is how the
    // action runs while the dialog waits for input. The object must outlive the call that opens
    // the dialog, so tests hold it in a scope around DoModal, DoubleClick or Command.
    WhenModal(HWND besides, std::function<void(HWND)> action)
        : m_besides(besides), m_action(std::move(action)) {
        // Tick is a plain callback that receives no object pointer, so it reaches the instance
        // through s_current. Only one WhenModal is served at a time: constructing another sends
        // all ticks to the newest one.
        s_current = this;
        m_timer = SetTimer(nullptr, 0, 20, &Tick);
    }
    // Kills the timer and clears s_current, so no later tick acts. If the action never ran, Ran()
    // stays false, and tests check that.
    ~WhenModal() {
        KillTimer(nullptr, m_timer);
        s_current = nullptr;
    }
    [[nodiscard]] bool Ran() const { return m_ran; }

  private:
    // Runs at each 20 ms tick until a dialog other than m_besides is up, then runs the action
    // once. m_ran is set before the action because actions often pump messages themselves, through
    // PumpUntil, Click or SendMessageW into modal loops. Those nested ticks must return at once
    // rather than start the action again on the same dialog.
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        WhenModal* self = s_current;
        if (self == nullptr || self->m_ran) {
            return;
        }
        if (const HWND dialog = ModalDialog(self->m_besides)) {
            self->m_ran = true;
            self->m_action(dialog);
        }
    }
    // The instance Tick serves, or null between WhenModal lifetimes.
    static inline WhenModal* s_current = nullptr;
    HWND m_besides;
    std::function<void(HWND)> m_action;
    UINT_PTR m_timer = 0;
    bool m_ran = false;
};

void SetAddress(HWND dialog, int id, const char* address) {
    const std::uint32_t host = ntohl(inet_addr(address));
    SendDlgItemMessageW(dialog, id, IPM_SETADDRESS, 0, static_cast<LPARAM>(host));
}

// BM_CLICK makes the button act as if pressed, so the dialog receives the same WM_COMMAND a mouse
// click would send. Tests read the dialog's state right after this call.
void Click(HWND dialog, int id) {
    SendDlgItemMessageW(dialog, id, BM_CLICK, 0, 0);
}

// Chooser answers are given as UTF-8 in a std::string. u8string holds char8_t, so its bytes are
// copied into a char string unchanged.
std::string Utf8Path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {reinterpret_cast<const char*>(text.data()), text.size()};
}

// Writes bytes to name under the temp directory, replacing any file already there. It returns the
// path whether or not the write worked. For "missing-folder/none.bin" the folder does not exist,
// so the stream fails silently and the path names no file. A test relies on that to get a file
// that cannot be opened.
std::filesystem::path TempFile(const char* name, const std::string& bytes) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// A session for a camera dialog alone, as the main window would hold it:
// what it tells of its uploads goes to the dialog open over it.
class DialogSession final : public ISessionObserver {
  public:
    // Forwards the session's upload notices to the firmware dialog only while m_firmware is set.
    // With it null, the notices are dropped.
    void UploadsChanged() override {
        if (m_firmware != nullptr) {
            m_firmware->UploadsChanged();
        }
    }
    // Declared before m_session, so it is constructed first and already exists when the session
    // takes a reference to it. Members are built in declaration order.
    CWindowDispatcher m_dispatcher;
    CCameraSession m_session{m_dispatcher, *this};
    // FirmwareDialogTest::SetUp points this at its dialog. It stays null where a dialog is only
    // shown.
    CFirmwareDlg* m_firmware = nullptr;
};

class Win32Test : public ::testing::Test {
  protected:
    // Registers the common control classes once for the whole suite. These cover IP address
    // fields, progress bars, up-down buttons, list views, and the bar classes that include
    // tooltips. A dialog whose control class is not registered fails to be created.
    static void SetUpTestSuite() {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_INTERNET_CLASSES |
                                                           ICC_PROGRESS_CLASS | ICC_BAR_CLASSES |
                                                           ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS};
        InitCommonControlsEx(&controls);
    }
    // Message boxes are recorded from the start of each test, so TakeRecorded returns the message
    // ids that were told, in order.
    void SetUp() override { CMessageBox::StartRecording(); }
    void TearDown() override {
        CMessageBox::StopRecording();
        CImageFileChooser::SetNextAnswer(std::nullopt);
        // Whatever the test queued for the next chooser is not left for others.
        (void)CImageFileChooser::Choose(nullptr);
    }
};

class MainWindowTest : public Win32Test {
  protected:
    // m_camera is the socket that receives the window's searches and set-network requests. Tests
    // read it with ReceiveDatagram and Requests.
    void SetUp() override {
        Win32Test::SetUp();
        m_camera = std::make_unique<test::LoopbackUdp>();
        DiscoveryConfig config;
        // The window's own port comes from a LoopbackUdp made only to supply it. That socket is
        // closed at the end of this statement, so no open socket holds the number when the window
        // binds it.
        config.port = ntohs(test::LoopbackUdp().port);
        config.destination = test::LoopbackAddress();
        // Searches and requests go to m_camera's port on loopback.
        config.destinationPort = ntohs(m_camera->port);
        // The session's clock reads m_now, which starts at 1000. No test here changes it.
        config.clock = [this] { return m_now.load(); };
        SessionConfig session{config};
        // Configure runs before the config is moved into the window, so an override's changes are
        // in place when the window starts.
        Configure(session);
        m_window = std::make_unique<CMainDlg>(std::move(session));
        // Web pages are collected in m_opened instead of being opened, so tests can check which
        // URL a double-click asked for.
        m_window->SetWebPageOpener([this](const std::wstring& url) { m_opened.push_back(url); });
        ASSERT_NE(m_window->Create(), nullptr);
        // The first search, so that later datagrams are the window's doing.
        const auto first = ReceiveDatagram(m_camera->socket.Get(), 5000);
        // The window's first search must arrive within 5 s and be 27 bytes long. The 50 ms of
        // pumping after it lets pending messages run before the test body begins.
        ASSERT_TRUE(first && first->size() == 27);
        PumpUntil([] { return false; }, 50ms);
    }
    // The window is destroyed first, while m_camera still holds its port. The camera socket goes
    // next, and then the base class stops recording and clears the chooser.
    void TearDown() override {
        m_window.reset();
        m_camera.reset();
        Win32Test::TearDown();
    }

    // What a fixture changes in the session's config beyond the worker's.
    virtual void Configure(SessionConfig& /*config*/) {}

    // Returns the handle the window has now, which is null once it has ended. Tests poll it to
    // wait for the end.
    HWND Window() const { return m_window->Handle(); }
    HWND List() const { return GetDlgItem(Window(), IDC_CAMERA_LIST); }
    std::vector<std::wstring> Lines() const {
        std::vector<std::wstring> lines;
        const auto count = SendMessageW(List(), LB_GETCOUNT, 0, 0);
        for (LRESULT line = 0; line < count; ++line) {
            // LB_GETTEXTLEN gives the length without the terminator. LB_GETTEXT then writes that
            // many characters plus a terminating zero, and the zero lands on the string's own
            // terminator slot.
            std::wstring text(
                static_cast<std::size_t>(SendMessageW(List(), LB_GETTEXTLEN, line, 0)), L'\0');
            SendMessageW(List(), LB_GETTEXT, line, reinterpret_cast<LPARAM>(text.data()));
            lines.push_back(text);
        }
        return lines;
    }
    // Expected lines come from the program's own CameraLineText. Comparisons therefore check which
    // cameras show and in what order, not the line format.
    std::vector<std::wstring> LinesOf(std::initializer_list<CameraRecord> cameras) const {
        std::vector<std::wstring> lines;
        for (const CameraRecord& camera : cameras) {
            lines.push_back(Wide(CameraLineText(camera)));
        }
        return lines;
    }
    // Hands one camera to the session as found in the current round. The list changes only at the
    // next OnCameraRefresh, as MirrorsTheCamerasWithTheTwoMissGrace shows.
    void Found(const CameraRecord& camera) { m_window->Session().OnCamerasFound({camera}); }
    // These cameras answer one search; then comes its refresh tick.
    void Search(std::initializer_list<CameraRecord> answers) {
        for (const CameraRecord& camera : answers) {
            Found(camera);
        }
        // The refresh applies the answers. Any camera missing from them counts one missed search.
        m_window->Session().OnCameraRefresh();
    }
    // Returns -1 when nothing is selected.
    int Selected() const { return m_window->List().SelectedLine(); }
    // As a click on the line: it alone selected, the keyboard on it.
    void Select(int line) {
        // LB_SETSEL with index -1 clears every line. LB_SETSEL works only on a multiple-selection
        // list box, which the main list must be for these tests.
        SendMessageW(List(), LB_SETSEL, FALSE, -1);
        SendMessageW(List(), LB_SETSEL, TRUE, line);
        // The caret moves too, since key presses and the menu key act at the caret line.
        SendMessageW(List(), LB_SETCARETINDEX, static_cast<WPARAM>(line), FALSE);
    }
    // Sends the list's double-click notice straight to the window, with the list as sender, as a
    // real double-click would. The window handles it before SendMessageW returns.
    void DoubleClick() {
        SendMessageW(Window(), WM_COMMAND, MAKEWPARAM(IDC_CAMERA_LIST, LBN_DBLCLK),
                     reinterpret_cast<LPARAM>(List()));
    }
    // Returns the centre of a line's rectangle, in list client coordinates, packed for mouse
    // messages. A line spanning left 0 to right 200 and top 16 to bottom 32 gives the point (100,
    // 24).
    LPARAM LinePoint(int line) const {
        RECT rect{};
        SendMessageW(List(), LB_GETITEMRECT, static_cast<WPARAM>(line),
                     reinterpret_cast<LPARAM>(&rect));
        return MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    }
    // Asks the list's tooltip control for its current text. The tool is looked up with the main
    // window as owner and the list's handle as its id.
    std::wstring Tooltip() const {
        wchar_t text[1024] = {};
        TOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = Window();
        tool.uId = reinterpret_cast<UINT_PTR>(List());
        tool.lpszText = text;
        // TTM_GETTEXTW takes the buffer length in characters in wParam, here 1024.
        SendMessageW(m_window->List().Tooltip(), TTM_GETTEXTW, std::size(text),
                     reinterpret_cast<LPARAM>(&tool));
        return text;
    }

    std::unique_ptr<test::LoopbackUdp> m_camera;
    std::atomic<std::uint64_t> m_now{1000};
    std::unique_ptr<CMainDlg> m_window;
    std::vector<std::wstring> m_opened;
};

}  // namespace

TEST_F(Win32Test, TheResourcesHoldTheStringTableAndTheTemplatesControls) {
    // Each string id from 100 to 140 must read the same through CMessageBox::Text as through
    // LoadText. A string that is missing or different in either source fails with its id.
    for (int id = 100; id <= 140; ++id) {
        EXPECT_EQ(CMessageBox::Text(id), Wide(LoadText(id))) << "string " << id;
    }
    // Each template with its controls, by id and class.
    const std::pair<int, const wchar_t*> network[] = {{IDC_IP_ADDRESS, WC_IPADDRESSW},
                                                      {IDC_SUBNET_MASK, WC_IPADDRESSW},
                                                      {IDC_GATEWAY, WC_IPADDRESSW},
                                                      {IDC_DNS_SERVER, WC_IPADDRESSW},
                                                      {IDC_HTTP_PORT, L"Edit"},
                                                      {IDC_NETWORK_PASSWORD, L"Edit"},
                                                      {IDC_USING_DHCP, L"Button"},
                                                      {IDOK, L"Button"},
                                                      {IDCANCEL, L"Button"}};
    // Runs with no owner, and WhenModal gets nullptr as besides, since this fixture has no main
    // window.
    CNetworkDlg networkDialog;
    StoreFieldText(networkDialog.m_record.alias, "Door");
    std::wstring caption;
    {
        // The checks run inside the dialog's own loop. Clicking Cancel ends the loop, so DoModal
        // returns IDCANCEL and caption is checked afterwards. The block scope ends this WhenModal
        // before the firmware dialog's one starts, since only one is served at a time.
        const WhenModal up(nullptr, [&](HWND dialog) {
            caption = TextOf(dialog);
            for (const auto& [id, type] : network) {
                EXPECT_EQ(ClassOf(GetDlgItem(dialog, id)), type) << id;
            }
            EXPECT_NE(
                GetWindowLongW(GetDlgItem(dialog, IDC_NETWORK_PASSWORD), GWL_STYLE) & ES_PASSWORD,
                0);
            EXPECT_EQ(TextOf(GetDlgItem(dialog, IDOK)), L"Set");
            Click(dialog, IDCANCEL);
        });
        EXPECT_EQ(networkDialog.DoModal(nullptr), IDCANCEL);
    }
    EXPECT_EQ(caption, L"Door Network Settings");

    const int firmware[] = {
        IDC_SYSTEM_VERSION,  IDC_APP_VERSION,    IDC_PASSWORD_LABEL,      IDC_FIRMWARE_PASSWORD,
        IDC_UPLOAD_PROGRESS, IDC_UPGRADE_SYSTEM, IDC_UPGRADE_APPLICATION, IDCANCEL};
    // The firmware dialog needs a session, and DialogSession provides one with its own dispatcher.
    DialogSession session;
    CFirmwareDlg firmwareDialog(session.m_session);
    StoreFieldText(firmwareDialog.m_record.alias, "Door");
    {
        const WhenModal up(nullptr, [&](HWND dialog) {
            caption = TextOf(dialog);
            for (const int id : firmware) {
                EXPECT_NE(GetDlgItem(dialog, id), nullptr) << id;
            }
            // The firmware dialog has no OK button, and its progress bar stays hidden until an
            // upload starts.
            EXPECT_EQ(GetDlgItem(dialog, IDOK), nullptr);
            EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDC_UPLOAD_PROGRESS)));
            Click(dialog, IDCANCEL);
        });
        EXPECT_EQ(firmwareDialog.DoModal(nullptr), IDCANCEL);
    }
    EXPECT_EQ(caption, L"Door Firmware Version & Upgrade");
}

TEST_F(MainWindowTest, MirrorsTheCamerasWithTheTwoMissGrace) {
    // The window's caption is the product name.
    EXPECT_EQ(TextOf(Window()), L"Vantrel");
    const CameraRecord a = Camera("A", "10.0.0.1"), b = Camera("B", "10.0.0.2"),
                       c = Camera("C", "10.0.0.3");
    Search({a, b, c});
    EXPECT_EQ(Lines(), LinesOf({a, b, c}));
    EXPECT_TRUE(m_window->List().Placeholder().empty());

    // A new address shows after the next tick; a camera that misses one
    // search keeps its line, and goes after the second.
    CameraRecord moved = b;
    // Same id as b, new address: the list treats it as b having moved, not as a new camera.
    moved.ip = inet_addr("10.0.0.20");
    Found(moved);
    Found(c);
    // Found alone changes nothing on screen. a has not answered in this round yet still shows.
    EXPECT_EQ(Lines(), LinesOf({a, b, c}));
    m_window->Session().OnCameraRefresh();
    // After the refresh, a keeps its line despite one missed search, and b's line now shows the
    // new address in the same place.
    EXPECT_EQ(Lines(), LinesOf({a, moved, c}));
    Search({moved, c});
    // a has now missed a second search and is dropped.
    EXPECT_EQ(Lines(), LinesOf({moved, c}));
    Search({});
    Search({});
    // Two empty rounds make moved and c each miss twice, leaving the list empty. Its placeholder
    // is the session's EmptyText.
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(m_window->List().Placeholder(), Wide(m_window->Session().EmptyText()));
    EXPECT_FALSE(m_window->List().Placeholder().empty());
}

TEST_F(MainWindowTest, TheSelectionStaysOnItsCameraAndNeverLandsOnAnother) {
    const CameraRecord a = Camera("A", "10.0.0.1"), b = Camera("B", "10.0.0.2"),
                       c = Camera("C", "10.0.0.3");
    Search({a, b, c});
    Select(2);
    // The first camera goes: the chosen one moves up with its line.
    Search({b, c});
    Search({b, c});
    ASSERT_EQ(Lines(), LinesOf({b, c}));
    EXPECT_EQ(Selected(), 1);
    // The chosen camera goes: nothing is selected, not its neighbour.
    Search({b});
    Search({b});
    ASSERT_EQ(Lines(), LinesOf({b}));
    // With C gone the selection is cleared rather than moved to B.
    EXPECT_EQ(Selected(), -1);
    // With nothing selected a right press beside the lines opens no menu,
    // and a double-click does nothing.
    bool menuOpened = false;
    // The probe calls EndMenu from inside any menu loop the press opens, so SendMessageW cannot
    // stay in a menu. A lambda with no captures converts to the TIMERPROC that SetTimer takes.
    const UINT_PTR probe = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) { EndMenu(); });
    // WM_LIST_RBUTTON is the window's own message for a right press on the list, carrying the
    // point in lParam.
    SendMessageW(Window(), WM_LIST_RBUTTON, 0, MAKELPARAM(5, 400));
    // "#32768" is the system's menu window class.
    menuOpened = FindWindowW(L"#32768", nullptr) != nullptr &&
                 IsWindowVisible(FindWindowW(L"#32768", nullptr));
    KillTimer(nullptr, probe);
    EXPECT_FALSE(menuOpened);
    DoubleClick();
    // With nothing selected, the double-click opened no web page.
    EXPECT_TRUE(m_opened.empty());
}

// The find field's real edit control, typed into as the keyboard does.
TEST_F(MainWindowTest, FindingKeepsTheMatchingLinesAndTheirSelectionThroughARefresh) {
    const CameraRecord door1 = Camera("DOOR1", "10.0.0.1"), yard = Camera("YARD", "10.0.0.2"),
                       door3 = Camera("DOOR3", "10.0.0.3"), door5 = Camera("DOOR5", "10.0.0.5");
    Search({door1, yard, door3});
    const HWND find = GetDlgItem(Window(), IDC_FIND);
    const HWND count = GetDlgItem(Window(), IDC_FOUND_COUNT);
    ASSERT_TRUE(find != nullptr && count != nullptr);
    const auto countText = [&] {
        wchar_t text[64] = {};
        GetWindowTextW(count, text, std::size(text));
        return std::wstring(text);
    };

    // GetKeyState reads the thread's keyboard state. Setting the Ctrl byte's high bit (0x80, down)
    // makes Ctrl look held for this one WM_KEYDOWN. Clearing it afterwards keeps later key
    // messages from seeing Ctrl stuck.
    SetFocus(List());
    BYTE keys[256] = {};
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    SendMessageW(List(), WM_KEYDOWN, 'F', 0);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    // Focus may move through posted messages, so the test pumps until it lands on the find field.
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == find; })) << "Ctrl+F puts the keyboard there";

    // Each WM_CHAR types one letter into the edit. The match ignores case, since "dOOr" keeps
    // DOOR1 and DOOR3.
    for (const wchar_t letter : std::wstring(L"dOOr")) {
        SendMessageW(find, WM_CHAR, letter, 0);
    }
    EXPECT_EQ(Lines(), LinesOf({door1, door3})) << "the lines keep their words";
    // The count compares the matching lines with all cameras: 2 of the 3.
    EXPECT_EQ(L"2 of 3 cameras", countText());
    Select(1);

    // DOOR1 stops answering and DOOR5 comes: the selection stays on DOOR3.
    Search({yard, door3, door5});
    Search({yard, door3, door5});
    ASSERT_EQ(Lines(), LinesOf({door3, door5}));
    EXPECT_EQ(m_window->List().SelectedLines(), std::vector<int>{0});
    EXPECT_EQ(L"2 of 3 cameras", countText());

    // Enter goes on to the lines; Escape then empties the field and ends nothing.
    MSG enter{find, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    // Enter and Escape go through IsDialogMessageW, which is where a dialog handles them. Pump
    // does not route them there.
    IsDialogMessageW(Window(), &enter);
    EXPECT_EQ(GetFocus(), List());
    MSG escape{List(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    IsDialogMessageW(Window(), &escape);
    // Escape's effects get 50 ms to run through posted messages.
    PumpUntil([] { return false; }, 50ms);
    ASSERT_NE(m_window->Handle(), nullptr) << "the window stays";
    EXPECT_EQ(0, GetWindowTextLengthW(find));
    EXPECT_EQ(Lines(), LinesOf({yard, door3, door5}));
    EXPECT_EQ(m_window->List().SelectedLines(), std::vector<int>{1});
    EXPECT_EQ(L"", countText());

    // Every camera hidden: the empty list says why.
    SetWindowTextW(find, L"garage");
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(0u, m_window->List().Placeholder().find(L"No camera's name"));
    SetWindowTextW(find, L"");
    // With lines showing again, the placeholder is empty.
    EXPECT_EQ(L"", m_window->List().Placeholder());
}

// A flood's worth of lines, then every other one ageing out at once.
TEST_F(MainWindowTest, ThousandsOfLinesComeAndGoAndTheViewStaysOnItsCameras) {
    std::vector<CameraRecord> all;
    std::vector<CameraRecord> even;
    for (int n = 0; n < 4000; ++n) {
        char id[16];
        // Ids run P0000 to P3999, except n = 1502, which becomes Q1502, the only id starting with
        // Q. Every camera has the same address.
        std::snprintf(id, sizeof id, "%c%04d", n == 1502 ? 'Q' : 'P', n);
        all.push_back(Camera(id, "10.0.0.9"));
        // even keeps n = 0, 2, …, 3998, so once the odd ones go, camera n sits at line n / 2.
        if (n % 2 == 0) {
            even.push_back(all.back());
        }
    }
    // Answers a whole round in one OnCamerasFound call, then ticks.
    const auto answer = [this](const std::vector<CameraRecord>& cameras) {
        m_window->Session().OnCamerasFound(cameras);
        m_window->Session().OnCameraRefresh();
    };
    answer(all);
    ASSERT_EQ(SendMessageW(List(), LB_GETCOUNT, 0, 0), 4000);
    SendMessageW(List(), LB_SELITEMRANGEEX, 1500, 1502);
    SendMessageW(List(), LB_SETCARETINDEX, 1502, FALSE);
    SendMessageW(List(), LB_SETTOPINDEX, 1491, 0);

    // Two rounds without the odd cameras drop all 2000 of them at once.
    answer(even);
    answer(even);
    std::vector<std::wstring> expected;
    for (const CameraRecord& camera : even) {
        expected.push_back(Wide(CameraLineText(camera)));
    }
    EXPECT_EQ(Lines(), expected);
    // 1500 and 1502 stay, now 750 and 751; 1501 went. The keyboard stays
    // on its camera, and the top line is the one that came after 1491.
    EXPECT_EQ(m_window->List().SelectedLines(), (std::vector<int>{750, 751}));
    EXPECT_EQ(m_window->List().CaretLine(), 751);
    EXPECT_EQ(SendMessageW(List(), LB_GETTOPINDEX, 0, 0), 746);

    // A letter goes to the next line starting with it, as in a list of
    // strings, and from the last line on to the first.
    SendMessageW(List(), WM_CHAR, L'q', 0);
    EXPECT_EQ(m_window->List().SelectedLines(), std::vector<int>{751});
    // From 751, the next P line is P1504 at 752.
    SendMessageW(List(), WM_CHAR, L'p', 0);
    EXPECT_EQ(m_window->List().SelectedLines(), std::vector<int>{752});
    SendMessageW(List(), LB_SETCARETINDEX, 1999, FALSE);
    SendMessageW(List(), WM_CHAR, L'P', 0);
    EXPECT_EQ(m_window->List().SelectedLines(), std::vector<int>{0});
    // Another process asks the system for a line's text, which carries it
    // only from a list that says it has strings.
    EXPECT_NE(GetWindowLongPtrW(List(), GWL_STYLE) & LBS_HASSTRINGS, 0);
    // 2000 lines give valid indices 0 to 1999, so 2000 gets LB_ERR.
    EXPECT_EQ(SendMessageW(List(), LB_GETTEXTLEN, 2000, 0), LB_ERR);
    wchar_t text[8] = L"kept";
    // Index -1 also gets LB_ERR and leaves the caller's buffer as it was.
    EXPECT_EQ(
        SendMessageW(List(), LB_GETTEXT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text)),
        LB_ERR);
    EXPECT_STREQ(text, L"kept");
}

TEST_F(MainWindowTest, ALinesTooltipTellsItsCameraAndTheOthersOnItsAddress) {
    CameraRecord a = Camera("CAM-A", "192.168.1.10"), b = Camera("CAM-B", "192.168.1.10"),
                 c = Camera("CAM-C", "192.168.1.11");
    Search({a, b, c});
    SendMessageW(List(), WM_MOUSEMOVE, 0, LinePoint(0));
    const std::wstring first = Tooltip();
    EXPECT_NE(first.find(L"CAM-A"), std::wstring::npos) << first;
    EXPECT_NE(first.find(L"Same address as CAM-B"), std::wstring::npos) << first;
    EXPECT_NE(first.find(L"192.168.1.10"), std::wstring::npos) << first;
    SendMessageW(List(), WM_MOUSEMOVE, 0, LinePoint(2));
    const std::wstring third = Tooltip();
    EXPECT_NE(third.find(L"CAM-C"), std::wstring::npos) << third;
    EXPECT_EQ(third.find(L"Same address"), std::wstring::npos) << third;
}

TEST_F(MainWindowTest, ARightPressSelectsTheLineAndTheMenuOffersWhatItCan) {
    // FAR is found with subnetMatch 0.
    Search({Camera("A", "10.0.0.1"), Camera("FAR", "172.16.0.9", 0)});
    struct Seen {
        bool open = false;
        UINT access = 0;
        UINT firmware = 0;
    };
    // The timer callback cannot capture, so what it sees goes through statics, which are reset for
    // each line.
    static Seen seen;
    static HMENU menu;
    menu = GetSubMenu(m_window->Menu(), 0);
    for (const int line : {0, 1}) {
        seen = {};
        const UINT_PTR probe = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
            seen.open = true;
            seen.access = GetMenuState(menu, ID_ACCESS_CAMERA, MF_BYCOMMAND);
            seen.firmware = GetMenuState(menu, ID_FIRMWARE, MF_BYCOMMAND);
            EndMenu();
        });
        // Both down and up are sent. After the pair the line must be selected and the menu must
        // have opened, with the probe reading the item states inside the menu's loop and ending
        // it.
        SendMessageW(List(), WM_RBUTTONDOWN, MK_RBUTTON, LinePoint(line));
        SendMessageW(List(), WM_RBUTTONUP, 0, LinePoint(line));
        // PumpUntil allows 3 s more in case the menu opens from a posted step.
        PumpUntil([] { return seen.open; }, 3s);
        KillTimer(nullptr, probe);
        EXPECT_EQ(Selected(), line);
        EXPECT_TRUE(seen.open) << line;
        // Only FAR's line, 1, has the web-page item grayed. The firmware item is enabled on both
        // lines.
        EXPECT_EQ((seen.access & MF_GRAYED) != 0, line == 1) << line;
        EXPECT_EQ(seen.firmware & MF_GRAYED, 0u) << line;
    }
    wchar_t text[64] = {};
    // "&&" in menu text shows a single ampersand, so this is the item's text as stored.
    GetMenuStringW(menu, ID_FIRMWARE, text, 64, MF_BYCOMMAND);
    EXPECT_EQ(std::wstring(text), L"Firmware Version && Upgrade");
}

TEST_F(MainWindowTest, TheMenuKeyOpensTheMenuAtTheLineTheKeyboardIsOn) {
    Search({Camera("A", "10.0.0.1"), Camera("B", "10.0.0.2")});
    // Only the caret moves, with no selection. Opening the menu must select the caret line.
    SendMessageW(List(), LB_SETCARETINDEX, 1, FALSE);
    static bool open;
    open = false;
    const UINT_PTR probe = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
        open = true;
        EndMenu();
    });
    // What the menu key and Shift+F10 send a control.
    SendMessageW(List(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(List()), MAKELPARAM(-1, -1));
    // lParam (-1, -1) is the convention for a context menu opened from the keyboard, so the window
    // places it at the caret line.
    PumpUntil([] { return open; }, 3s);
    KillTimer(nullptr, probe);
    EXPECT_TRUE(open);
    EXPECT_EQ(Selected(), 1);
}

TEST_F(MainWindowTest, ASocketErrorClosesAnOpenCameraDialogAndSendsNothing) {
    // A double-click on FAR opens Network Settings.
    Search({Camera("FAR", "172.16.0.9", 0)});
    Select(0);
    const WhenModal up(Window(), [&](HWND dialog) {
        SetAddress(dialog, IDC_IP_ADDRESS, "127.0.0.50");
        // The error is posted while the filled-in dialog is up and before OK is pressed. Handling
        // it closes the dialog and then the window.
        m_window->Session().PostSocketError();
    });
    DoubleClick();
    EXPECT_TRUE(up.Ran());
    EXPECT_TRUE(PumpUntil([&] { return m_window->Handle() == nullptr; }));
    EXPECT_EQ(CMessageBox::TakeRecorded(), std::vector<int>{IDS_SOCKET_ERROR});
    // Within 300 ms nothing reached the camera side, so the typed address was not sent.
    EXPECT_FALSE(ReceiveDatagram(m_camera->socket.Get(), 300).has_value());
}

// WM_CLOSE is what the close box and a task manager's End task send. The
// filled-in Network Settings go with the window, and Set pressed in them
// before their loop has returned sends nothing.
TEST_F(MainWindowTest, AnEndWithNetworkSettingsOpenClosesThemAndSendsNothing) {
    Search({Camera("FAR", "172.16.0.9", 0)});
    Select(0);
    const WhenModal up(Window(), [&](HWND dialog) {
        SetAddress(dialog, IDC_IP_ADDRESS, "127.0.0.50");
        SetDlgItemTextW(dialog, IDC_NETWORK_PASSWORD, L"secret");
        // WM_CLOSE arrives while the dialog's loop runs, and the click on Set follows it in the
        // same action.
        SendMessageW(Window(), WM_CLOSE, 0, 0);
        Click(dialog, IDOK);
    });
    DoubleClick();
    EXPECT_TRUE(up.Ran());
    EXPECT_TRUE(PumpUntil([&] { return m_window->Handle() == nullptr; }));
    // No datagram within 300 ms: neither the settings nor the password went out.
    EXPECT_FALSE(ReceiveDatagram(m_camera->socket.Get(), 300).has_value());
}

TEST_F(MainWindowTest, ADoubleClickDoesTheLinesOneThing) {
    CameraRecord ready = Camera("READY", "10.0.0.1");
    ready.httpPort = htons(8080);
    // READY is on this subnet with the default application version, so it gets its web page. FAR
    // is foreign with version 0, so it gets Network Settings. BARE is on this subnet with version
    // 0, so it gets the firmware dialog.
    Search({ready, Camera("FAR", "172.16.0.9", 0, 0), Camera("BARE", "10.0.0.3", 1, 0)});
    Select(0);
    DoubleClick();
    // The URL carries the address and the port, with 8080 converted back from network order.
    EXPECT_EQ(m_opened, std::vector<std::wstring>{L"http://10.0.0.1:8080"});

    std::wstring caption;
    for (const int line : {1, 2}) {
        Select(line);
        // A new WhenModal per line, destroyed at the end of each pass before the next one starts.
        const WhenModal up(Window(), [&](HWND dialog) {
            caption = TextOf(dialog);
            Click(dialog, IDCANCEL);
        });
        DoubleClick();
        EXPECT_TRUE(up.Ran());
        EXPECT_EQ(caption,
                  line == 1 ? L"FAR Network Settings" : L"BARE Firmware Version & Upgrade");
    }
    // The two dialogs opened no web page.
    EXPECT_EQ(m_opened.size(), 1u);
}

TEST_F(MainWindowTest, AcceptedSettingsGoOutOnceAndTheStatusLineFollowsThem) {
    const CameraRecord foreign = Camera("FAR", "172.16.0.9", 0);
    Search({foreign});
    Select(0);
    const WhenModal up(Window(), [&](HWND dialog) {
        SetAddress(dialog, IDC_IP_ADDRESS, "127.0.0.50");
        SetAddress(dialog, IDC_SUBNET_MASK, "255.0.0.0");
        SetAddress(dialog, IDC_GATEWAY, "127.0.0.1");
        SetAddress(dialog, IDC_DNS_SERVER, "127.0.0.1");
        SetDlgItemTextW(dialog, IDC_NETWORK_PASSWORD, L"secret");
        Click(dialog, IDOK);
    });
    DoubleClick();
    ASSERT_TRUE(up.Ran());
    // The request arrives within 3 s, is 82 bytes long, and nothing is told.
    const auto request = ReceiveDatagram(m_camera->socket.Get(), 3000);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->size(), 82u);
    EXPECT_TRUE(CMessageBox::TakeRecorded().empty());

    // The camera answers with what was asked: the line under the list says so.
    CameraRecord moved = foreign;
    // FAR as it answers after taking the settings: on the new address and now on this computer's
    // subnet. Two rounds pass before the status line is read.
    moved.ip = inet_addr("127.0.0.50");
    moved.mask = inet_addr("255.0.0.0");
    moved.gateway = moved.dns = inet_addr("127.0.0.1");
    moved.subnetMatch = 1;
    Search({moved});
    Search({moved});
    EXPECT_TRUE(IsWindowVisible(m_window->StatusLine()));
    const std::wstring status = TextOf(m_window->StatusLine());
    EXPECT_NE(status.find(L"FAR: answers with its new settings"), std::wstring::npos) << status;
}

// The dialog manager's own messages reach it: none of ours stands on one.
TEST_F(MainWindowTest, TheDialogManagerKeepsItsDefaultButtonMessages) {
    constexpr WPARAM SOME_ID = 4242;
    // DM_SETDEFID and DM_GETDEFID belong to the default dialog procedure. DM_GETDEFID returns the
    // id in the low word and DC_HASDEFID in the high word, so the window must pass both messages
    // on.
    EXPECT_TRUE(SendMessageW(Window(), DM_SETDEFID, SOME_ID, 0));
    EXPECT_EQ(MAKELONG(SOME_ID, DC_HASDEFID), SendMessageW(Window(), DM_GETDEFID, 0, 0));
    EXPECT_TRUE(IsWindowVisible(Window()));
}

TEST_F(MainWindowTest, MinimisingHidesToTheTrayAndItsPressBringsItBack) {
    // Minimising hides the window rather than leaving it iconic.
    SendMessageW(Window(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_FALSE(IsWindowVisible(Window()));
    // WM_TRAY_NOTIFY carries the icon id in wParam and the mouse message in lParam. A right press
    // leaves the window hidden, and a left press brings it back, not minimised.
    SendMessageW(Window(), WM_TRAY_NOTIFY, IDI_MAIN, WM_RBUTTONDOWN);
    EXPECT_FALSE(IsWindowVisible(Window()));
    SendMessageW(Window(), WM_TRAY_NOTIFY, IDI_MAIN, WM_LBUTTONDOWN);
    EXPECT_TRUE(IsWindowVisible(Window()));
    EXPECT_FALSE(IsIconic(Window()));
}

TEST_F(MainWindowTest, WrongPasswordResultsTellOnceAndOtherResultsNothing) {
    // Eight result codes in one run. The recorded list holds IDS_INCORRECT_PASSWORD three times
    // and nothing else, and the window stays open.
    for (const std::uint16_t result : {0, 2, 3, 4, 7, 1, 5, 6}) {
        m_window->Session().OnSetNetworkResult(result);
    }
    EXPECT_EQ(
        CMessageBox::TakeRecorded(),
        (std::vector<int>{IDS_INCORRECT_PASSWORD, IDS_INCORRECT_PASSWORD, IDS_INCORRECT_PASSWORD}));
    EXPECT_NE(Window(), nullptr);
}

TEST_F(MainWindowTest, ASocketErrorTellsAndEndsTheWindowThroughItsShutdown) {
    Search({Camera("A", "10.0.0.1")});
    // The error is posted, so it is handled in the pumped loop. After the window ends, the session
    // has stopped searching.
    m_window->Session().PostSocketError();
    EXPECT_TRUE(PumpUntil([&] { return m_window->Handle() == nullptr; }));
    EXPECT_EQ(CMessageBox::TakeRecorded(), std::vector<int>{IDS_SOCKET_ERROR});
    EXPECT_FALSE(m_window->Session().Searching());
}

TEST_F(MainWindowTest, EnterAndEscapeEndTheWindow) {
    // Enter ends the first window. A new default-built window then replaces it for the Escape
    // pass. IsDialogMessageW turns Enter into the default button's command and Escape into
    // IDCANCEL. No filter is set here, so Escape ends the window.
    for (const WPARAM key : {VK_RETURN, VK_ESCAPE}) {
        if (key == VK_ESCAPE) {
            m_window = std::make_unique<CMainDlg>();
            ASSERT_NE(m_window->Create(), nullptr);
        }
        MSG press{Window(), WM_KEYDOWN, key, 0, 0, {}};
        IsDialogMessageW(Window(), &press);
        EXPECT_TRUE(PumpUntil([&] { return m_window->Handle() == nullptr; })) << key;
    }
}

TEST_F(MainWindowTest, NothingEndsTheWindowOrTheSessionMidUpload) {
    // With StopReading the camera stops taking the image partway, so the upload stays under way
    // until something ends it.
    test::UpgradeCamera camera(fakecam::UpgradeFault::StopReading);
    ASSERT_TRUE(camera.opened);
    Found(camera.Record());
    // The image is 4 bytes plus 64 MiB, far more than the socket buffers take in, so the upload
    // cannot finish by filling them.
    const auto image = TempFile("held.bin", "BNEG" + std::string(64 << 20, 'q'));
    CImageFileChooser::SetNextAnswer(Utf8Path(image));
    bool heldOff = false;
    bool hung = true;
    const WhenModal up(Window(), [&](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_FIRMWARE_PASSWORD, L"secret");
        Click(dialog, IDC_UPGRADE_SYSTEM);
        // The progress bar shows once the upload has started.
        PumpUntil([&] { return IsWindowVisible(GetDlgItem(dialog, IDC_UPLOAD_PROGRESS)); }, 5s);
        // Neither the dialog's close box nor the window's, nor a log-off.
        SendMessageW(dialog, WM_CLOSE, 0, 0);
        SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        SendMessageW(Window(), WM_CLOSE, 0, 0);
        // A FALSE result refuses the log-off.
        const LRESULT endSession = SendMessageW(Window(), WM_QUERYENDSESSION, 0, 0);
        PumpUntil([] { return false; }, 300ms);
        // IsHungAppWindow reports a window that has stopped handling messages. The window must
        // keep answering while it holds off the end.
        hung = IsHungAppWindow(Window()) != FALSE;
        heldOff = IsWindow(dialog) && IsWindowVisible(dialog) && m_window->Handle() != nullptr &&
                  endSession == FALSE;
        // The worker's socket fails too; the camera then stops taking the
        // image, which fails the upload, and only then does the program end.
        m_window->Session().PostSocketError();
    });
    Select(0);
    DoubleClick();
    EXPECT_TRUE(up.Ran());
    EXPECT_TRUE(heldOff);
    EXPECT_FALSE(hung);
    // After the socket error, the window ends only once the failed upload ends, within up to 60 s.
    EXPECT_TRUE(PumpUntil([&] { return m_window->Handle() == nullptr; }, 60s));
    const std::vector<int> told = CMessageBox::TakeRecorded();
    ASSERT_FALSE(told.empty());
    // Other messages may come first, but the last one told must be the socket error.
    EXPECT_EQ(told.back(), IDS_SOCKET_ERROR);
    std::filesystem::remove(image);
}

class NetworkDialogTest : public Win32Test {
  protected:
    // Runs the dialog on the camera; the action fills it and presses.
    INT_PTR Run(const std::function<void(HWND)>& action) {
        // No window is skipped, since no main window runs in this fixture.
        const WhenModal up(nullptr, action);
        return m_dialog.DoModal(nullptr);
    }
    // Built with the fixture. SetUp then gives it a camera at 192.168.1.20.
    CNetworkDlg m_dialog;
    void SetUp() override {
        Win32Test::SetUp();
        m_dialog.m_record = Camera("Door", "192.168.1.20");
    }
};

TEST_F(NetworkDialogTest, EachWrongEntryGetsItsOwnMessageAndTheDialogStays) {
    struct Entry {
        const char* ip;
        const char* mask;
        const char* gateway;
        const char* dns;
        const wchar_t* port;
        int message;
    };
    const Entry entries[] = {
        {"192.168.1.10", "255.255.255.0", "192.168.1.1", "192.168.1.1", L"10000",
         IDS_HTTP_PORT_INVALID},
        {"192.168.1.10", "255.255.255.0", "192.168.1.1", "192.168.1.1", L"65536",
         IDS_HTTP_PORT_INVALID},
        {"0.255.255.255", "255.255.255.0", "192.168.1.1", "192.168.1.1", L"80",
         IDS_IP_ADDRESS_INVALID},
        {"224.0.0.1", "255.255.255.0", "192.168.1.1", "192.168.1.1", L"80", IDS_IP_ADDRESS_INVALID},
        {"192.168.1.10", "192.0.0.0", "192.168.1.1", "192.168.1.1", L"80", IDS_SUBNET_MASK_INVALID},
        {"192.168.1.10", "255.0.255.0", "192.168.1.1", "192.168.1.1", L"80",
         IDS_SUBNET_MASK_INVALID},
        {"192.168.1.0", "255.255.255.0", "192.168.1.1", "192.168.1.1", L"80",
         IDS_SUBNET_MASK_INVALID},
        {"192.168.1.10", "255.255.255.0", "192.168.2.1", "192.168.1.1", L"80", IDS_GATEWAY_INVALID},
        {"192.168.1.10", "255.255.255.0", "192.168.1.1", "0.0.0.0", L"80", IDS_DNS_INVALID},
    };
    std::vector<int> expected;
    std::wstring portShown;
    const INT_PTR result = Run([&](HWND dialog) {
        // All entries go in during one dialog run. After each refused Set the dialog stays up, and
        // its message is recorded in order.
        for (const Entry& entry : entries) {
            SetAddress(dialog, IDC_IP_ADDRESS, entry.ip);
            SetAddress(dialog, IDC_SUBNET_MASK, entry.mask);
            SetAddress(dialog, IDC_GATEWAY, entry.gateway);
            SetAddress(dialog, IDC_DNS_SERVER, entry.dns);
            SetDlgItemTextW(dialog, IDC_HTTP_PORT, entry.port);
            Click(dialog, IDOK);
            expected.push_back(entry.message);
            // 65536 does not fit a port, and the field then shows the value the dialog took
            // instead.
            if (std::wstring(entry.port) == L"65536") {
                portShown = TextOf(GetDlgItem(dialog, IDC_HTTP_PORT));
            }
        }
        EXPECT_TRUE(IsWindowVisible(dialog));
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(CMessageBox::TakeRecorded(), expected);
    EXPECT_EQ(portShown, L"0");  // the port actually taken
    // No refused entry reached the record, which keeps its address.
    EXPECT_EQ(m_dialog.m_record.ip, inet_addr("192.168.1.20"));
}

TEST_F(NetworkDialogTest, DhcpZeroesTheAddressesAndBringsThemBackAndSetTakesThePassword) {
    std::wstring ipWhileDhcp, ipAfter, portAfter;
    bool disabled = false;
    const INT_PTR result = Run([&](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_HTTP_PORT, L"8080");
        Click(dialog, IDC_USING_DHCP);
        ipWhileDhcp = TextOf(GetDlgItem(dialog, IDC_IP_ADDRESS));
        disabled = !IsWindowEnabled(GetDlgItem(dialog, IDC_DNS_SERVER));
        Click(dialog, IDC_USING_DHCP);
        ipAfter = TextOf(GetDlgItem(dialog, IDC_IP_ADDRESS));
        portAfter = TextOf(GetDlgItem(dialog, IDC_HTTP_PORT));
        Click(dialog, IDC_USING_DHCP);
        SetDlgItemTextW(dialog, IDC_HTTP_PORT, L"8081");
        // 14 characters are typed, and the record keeps the first 11.
        SetDlgItemTextW(dialog, IDC_NETWORK_PASSWORD, L"abcdefghijklmn");
        Click(dialog, IDOK);
    });
    EXPECT_EQ(ipWhileDhcp, L"0.0.0.0");
    EXPECT_TRUE(disabled);
    EXPECT_EQ(ipAfter, L"192.168.1.20");
    EXPECT_EQ(portAfter, L"80");
    ASSERT_EQ(result, IDOK);
    EXPECT_TRUE(CMessageBox::TakeRecorded().empty());
    // With DHCP on, the address and DNS are stored as zero.
    EXPECT_EQ(m_dialog.m_record.ip, 0u);
    EXPECT_EQ(m_dialog.m_record.dns, 0u);
    EXPECT_EQ(ntohs(m_dialog.m_record.httpPort), 8081);
    EXPECT_EQ(std::string(m_dialog.m_record.password), "abcdefghijk");
}

TEST_F(NetworkDialogTest, ZeroPaddedAddressesReadAsDecimal) {
    const INT_PTR result = Run([&](HWND dialog) {
        // The control's own fields take "010" as typed.
        SetDlgItemTextW(dialog, IDC_IP_ADDRESS, L"192.168.1.010");
        Click(dialog, IDOK);
    });
    ASSERT_EQ(result, IDOK);
    // inet_addr reads a leading-zero part as octal, so it would take 010 as 8. The dialog reads it
    // as decimal 10.
    EXPECT_EQ(m_dialog.m_record.ip, inet_addr("192.168.1.10"));
}

class FirmwareDialogTest : public Win32Test {
  protected:
    void SetUp() override {
        Win32Test::SetUp();
        // Upload notices from the session now reach this dialog.
        m_session.m_firmware = &m_dialog;
        CameraRecord& record = m_dialog.m_record;
        StoreFieldText(record.id, "CAM1");
        StoreFieldText(record.alias, "Door");
        // Loopback. Tests that run a camera also set httpPort to its listener.
        record.ip = htonl(INADDR_LOOPBACK);
        // The four bytes go into systemVersion in memory order and show as 1.2.3.4.
        const std::uint8_t system[4] = {1, 2, 3, 4};
        std::memcpy(&record.systemVersion, system, 4);
        record.subnetMatch = 1;
    }
    void TearDown() override {
        for (const auto& file : m_files) {
            std::filesystem::remove(file);
        }
        Win32Test::TearDown();
    }
    // The file is removed in TearDown. Returns the UTF-8 path handed to the chooser.
    std::string File(const char* name, const std::string& bytes) {
        m_files.push_back(TempFile(name, bytes));
        return Utf8Path(m_files.back());
    }
    // Presses the upgrade button with the password; waits for the upload
    // to end; then "Return" unless the dialog ended by itself.
    INT_PTR Upgrade(int button, const wchar_t* password = L"secret") {
        // Inside the dialog loop: type the password, press the button, then wait up to 30 s until
        // the dialog has ended or Cancel is enabled again. A dialog still up is then cancelled, so
        // DoModal returns IDOK only when the dialog ended by itself.
        const WhenModal up(nullptr, [&](HWND dialog) {
            SetDlgItemTextW(dialog, IDC_FIRMWARE_PASSWORD, password);
            Click(dialog, button);
            PumpUntil(
                [&] { return !IsWindow(dialog) || IsWindowEnabled(GetDlgItem(dialog, IDCANCEL)); },
                30s);
            if (IsWindow(dialog) && IsWindowVisible(dialog)) {
                Click(dialog, IDCANCEL);
            }
        });
        return m_dialog.DoModal(nullptr);
    }
    DialogSession m_session;
    // Built after m_session, which it refers to.
    CFirmwareDlg m_dialog{m_session.m_session};
    std::vector<std::filesystem::path> m_files;
};

TEST_F(FirmwareDialogTest, AForeignSubnetOnlyShowsTheVersions) {
    // On a foreign subnet, only Cancel stays enabled, and the version still shows.
    m_dialog.m_record.subnetMatch = 0;
    std::wstring version;
    bool blocked = false;
    const WhenModal up(nullptr, [&](HWND dialog) {
        version = TextOf(GetDlgItem(dialog, IDC_SYSTEM_VERSION));
        blocked = !IsWindowEnabled(GetDlgItem(dialog, IDC_FIRMWARE_PASSWORD)) &&
                  !IsWindowEnabled(GetDlgItem(dialog, IDC_UPGRADE_SYSTEM)) &&
                  !IsWindowEnabled(GetDlgItem(dialog, IDC_UPGRADE_APPLICATION)) &&
                  IsWindowEnabled(GetDlgItem(dialog, IDCANCEL));
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(m_dialog.DoModal(nullptr), IDCANCEL);
    EXPECT_EQ(version, L"1.2.3.4");
    EXPECT_TRUE(blocked);
}

TEST_F(FirmwareDialogTest, ACancelledChoiceCutsThePasswordAndWrongMarksAreTold) {
    // No file is chosen: no upload starts and nothing is told, yet the typed password is stored,
    // cut to 11 characters.
    CImageFileChooser::SetNextAnswer(std::nullopt);
    EXPECT_EQ(Upgrade(IDC_UPGRADE_APPLICATION, L"abcdefghijklmn"), IDCANCEL);
    EXPECT_EQ(std::string(m_dialog.m_record.password), "abcdefghijk");
    EXPECT_TRUE(CMessageBox::TakeRecorded().empty());

    // Four bad choices, each told once, in order. A three-byte file is too short for a system
    // image. The four-byte file is refused as an application image. A path in a missing folder,
    // and the temp directory itself, cannot be opened as files.
    CImageFileChooser::SetNextAnswer(File("short.bin", "BNE"));
    EXPECT_EQ(Upgrade(IDC_UPGRADE_SYSTEM), IDCANCEL);
    CImageFileChooser::SetNextAnswer(File("system.bin", "BNEG"));
    EXPECT_EQ(Upgrade(IDC_UPGRADE_APPLICATION), IDCANCEL);
    CImageFileChooser::SetNextAnswer(File("missing-folder/none.bin", ""));
    EXPECT_EQ(Upgrade(IDC_UPGRADE_SYSTEM), IDCANCEL);
    CImageFileChooser::SetNextAnswer(Utf8Path(std::filesystem::temp_directory_path()));
    EXPECT_EQ(Upgrade(IDC_UPGRADE_SYSTEM), IDCANCEL);
    EXPECT_EQ(CMessageBox::TakeRecorded(),
              (std::vector<int>{IDS_BAD_SYSTEM_IMAGE, IDS_BAD_APP_IMAGE, IDS_FILE_OPEN_FAILED,
                                IDS_FILE_OPEN_FAILED}));
}

TEST_F(FirmwareDialogTest, AWholeImageEndsTheDialogAndEachFaultGivesItsMessage) {
    const std::string bytes = "BNEG" + std::string(3000, 'x');
    {
        test::UpgradeCamera camera;
        ASSERT_TRUE(camera.opened);
        // Each fake camera listens on its own port, so the record points at it before each run.
        m_dialog.m_record.httpPort = htons(camera.listener.Port());
        CImageFileChooser::SetNextAnswer(File("image.bin", bytes));
        EXPECT_EQ(Upgrade(IDC_UPGRADE_SYSTEM), IDOK);
        const auto received = camera.listener.WaitForUpload(5000);
        // The camera side received exactly the file's bytes, and the session's first upload ended
        // in a delivered state.
        ASSERT_TRUE(received);
        EXPECT_EQ(received->image, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        EXPECT_TRUE(DeliveredImage(m_session.m_session.Uploads().at(0).state));
        EXPECT_TRUE(CMessageBox::TakeRecorded().empty());
    }
    // Each camera fault paired with the one message it must produce. Every fault leaves the dialog
    // to be cancelled.
    const std::pair<fakecam::UpgradeFault, int> faults[] = {
        {fakecam::UpgradeFault::Refuse, IDS_CONNECT_FAILED},
        {fakecam::UpgradeFault::CloseAfterLogin, IDS_DISCONNECTED},
        {fakecam::UpgradeFault::OtherId, IDS_WRONG_CAMERA},
        {fakecam::UpgradeFault::Busy, IDS_CAMERA_BUSY},
        {fakecam::UpgradeFault::RejectPassword, IDS_INCORRECT_PASSWORD},
        {fakecam::UpgradeFault::WrongOp, IDS_UNKNOWN_ECHO},
        {fakecam::UpgradeFault::CloseMidUpload, IDS_SOCKET_ERROR},
    };
    // Larger than what the system's buffers take in before the camera reads.
    const std::string path = File("image.bin", bytes + std::string(16 << 20, 'y'));
    // A new camera for each fault, destroyed at the end of its pass. The same file is chosen every
    // time.
    for (const auto& [fault, message] : faults) {
        test::UpgradeCamera camera(fault);
        ASSERT_TRUE(camera.opened);
        m_dialog.m_record.httpPort = htons(camera.listener.Port());
        CImageFileChooser::SetNextAnswer(path);
        EXPECT_EQ(Upgrade(IDC_UPGRADE_SYSTEM), IDCANCEL) << message;
        EXPECT_EQ(CMessageBox::TakeRecorded(), std::vector<int>{message});
    }
}

TEST_F(NetworkDialogTest, TheDialogIsWideEnoughForItsWholeCaption) {
    // Twenty-one wide letters make a long caption.
    StoreFieldText(m_dialog.m_record.alias, "WWWWWWWWWWWWWWWWWWWWW");
    int width = 0;
    SIZE caption{};
    const INT_PTR result = Run([&](HWND dialog) {
        RECT window;
        GetWindowRect(dialog, &window);
        width = window.right - window.left;
        // The caption is measured in the system's caption font.
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
        const HFONT font = CreateFontIndirectW(&metrics.lfCaptionFont);
        const HDC context = GetDC(dialog);
        const HGDIOBJ before = SelectObject(context, font);
        const std::wstring text = TextOf(dialog);
        GetTextExtentPoint32W(context, text.c_str(), static_cast<int>(text.size()), &caption);
        // The old font goes back into the context before the new one is deleted, since a font
        // still selected into a device context must not be deleted.
        SelectObject(context, before);
        ReleaseDC(dialog, context);
        DeleteObject(font);
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    // The window must be at least as wide as the caption text plus three caption-button widths.
    EXPECT_GE(width, caption.cx + 3 * GetSystemMetrics(SM_CXSIZE)) << caption.cx;
}

namespace {

// This computer is on 192.168.1.0/24, where another device already holds
// 192.168.1.21; the cameras are new, on their factory address.
class SiteWindowTest : public MainWindowTest {
  protected:
    void Configure(SessionConfig& config) override {
        config.interfaces = [] {
            return std::optional<std::vector<HostInterface>>(
                {{inet_addr("192.168.1.2"), inet_addr("255.255.255.0"), 2, true, false, "eth0"}});
        };
        config.neighbours.read = [] {
            return std::optional<std::vector<Neighbour>>(
                {{inet_addr("192.168.1.21"), Neighbour::State::Reachable, "66:2e:11:00:00:21"}});
        };
        config.neighbours.touch = [](const std::vector<std::uint32_t>&) {};
    }
    void TearDown() override {
        // Clears any queued file-chooser answer before the base TearDown.
        CFileChooser::SetNextAnswer(std::nullopt);
        MainWindowTest::TearDown();
    }
    static CameraRecord New(const char* id, const char* ip = "192.168.1.10") {
        CameraRecord camera = Camera(id, ip);
        camera.gateway = camera.dns = inet_addr("192.168.1.1");
        camera.systemVersion = 0x01000000;
        return camera;
    }
    // A search goes out and these cameras answer it.
    void Answer(std::initializer_list<CameraRecord> answers) {
        // Unlike Search, the refresh comes first: it applies the previous round, and these answers
        // belong to the next one.
        m_window->Session().OnCameraRefresh();
        for (const CameraRecord& camera : answers) {
            Found(camera);
        }
    }
    std::vector<std::string> SelectedIds() const {
        std::vector<std::string> ids;
        for (const int line : m_window->List().SelectedLines()) {
            // Lines are mapped to Records() by index, which holds while no filter hides a line.
            // Ids are sorted, so the check ignores selection order.
            ids.emplace_back(FieldText(m_window->Session().Records()[line].id));
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    void SelectLines(const std::vector<int>& lines) {
        SendMessageW(List(), LB_SETSEL, FALSE, -1);
        for (const int line : lines) {
            SendMessageW(List(), LB_SETSEL, TRUE, line);
        }
    }
    // A key pressed on the list with Ctrl held.
    void CtrlKey(WPARAM key) {
        BYTE keys[256];
        // Keeps the thread's other key states and restores Ctrl to what it was.
        GetKeyboardState(keys);
        const BYTE before = keys[VK_CONTROL];
        keys[VK_CONTROL] = 0x80;
        SetKeyboardState(keys);
        SendMessageW(List(), WM_KEYDOWN, key, 0);
        keys[VK_CONTROL] = before;
        SetKeyboardState(keys);
    }
    // The menu's command on the lines selected now, as the menu gives it.
    void Command(int id) {
        // Opens the menu through the keyboard form of WM_CONTEXTMENU and lets the timer end it. It
        // then sends the command as a menu choice arrives: id in the low word, 0 as the source.
        static bool open;
        open = false;
        const UINT_PTR probe = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
            open = true;
            EndMenu();
        });
        SendMessageW(List(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(List()), MAKELPARAM(-1, -1));
        PumpUntil([] { return open; }, 3s);
        KillTimer(nullptr, probe);
        SendMessageW(Window(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
    }
    static std::wstring Cell(HWND dialog, int table, int row, int column) {
        wchar_t text[512] = {};
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = 512;
        // LVM_GETITEMTEXTW takes the row in wParam and the column in iSubItem. Text beyond 511
        // characters is cut.
        SendDlgItemMessageW(dialog, table, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
        return text;
    }
    static std::vector<std::wstring> Column(HWND dialog, int table, int column) {
        std::vector<std::wstring> cells;
        const auto rows = SendDlgItemMessageW(dialog, table, LVM_GETITEMCOUNT, 0, 0);
        for (int row = 0; row < rows; ++row) {
            cells.push_back(Cell(dialog, table, row, column));
        }
        return cells;
    }
    // An address typed into a field, as its control tells the dialog.
    static void TypeAddress(HWND dialog, int id, const char* address) {
        SetAddress(dialog, id, address);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    }
    static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)); }
    // The set-network requests that reach the camera's side; searches go out
    // meanwhile too.
    int Requests(int waitMs) {
        // Waits waitMs for the first datagram, then 200 ms for each further one, until the socket
        // goes quiet. Only 82-byte datagrams count as requests, so searches in between are
        // skipped. Calling it with 300 before Apply clears earlier traffic.
        int requests = 0;
        while (const auto datagram = ReceiveDatagram(m_camera->socket.Get(), waitMs)) {
            requests += datagram->size() == 82 ? 1 : 0;
            waitMs = 200;
        }
        return requests;
    }
    static std::string Contents(const std::filesystem::path& path) {
        // Reads the whole file as bytes. A missing file gives an empty string.
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
};

}  // namespace

TEST_F(SiteWindowTest, ManyAreSelectedAndEachSelectionStaysOnItsCamera) {
    const auto five = {New("A"), New("B"), New("C"), New("D"), New("E")};
    Search(five);
    // Selects B and D.
    SelectLines({1, 3});
    EXPECT_EQ(SelectedIds(), (std::vector<std::string>{"B", "D"}));
    // B and C go after two missed searches; D stays selected, and no other.
    for (int search = 0; search < 2; ++search) {
        // B and C miss two rounds and go. D stays selected, and no other line becomes selected.
        Search({New("A"), New("D"), New("E")});
    }
    EXPECT_EQ(SelectedIds(), std::vector<std::string>{"D"});
    for (int search = 0; search < 2; ++search) {
        // D misses twice as well, so nothing is selected.
        Search({New("A"), New("E")});
    }
    EXPECT_TRUE(SelectedIds().empty());

    // Ctrl+A selects every line, here A and E.
    CtrlKey('A');
    EXPECT_EQ(SelectedIds(), (std::vector<std::string>{"A", "E"}));
    // A right press on a selected line keeps the others; the web page is
    // one camera's business.
    static UINT access;
    static bool open;
    open = false;
    static HMENU menu;
    menu = GetSubMenu(m_window->Menu(), 0);
    const UINT_PTR probe = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
        open = true;
        access = GetMenuState(menu, ID_ACCESS_CAMERA, MF_BYCOMMAND);
        EndMenu();
    });
    SendMessageW(List(), WM_RBUTTONDOWN, MK_RBUTTON, LinePoint(1));
    SendMessageW(List(), WM_RBUTTONUP, 0, LinePoint(1));
    PumpUntil([] { return open; }, 3s);
    KillTimer(nullptr, probe);
    EXPECT_TRUE(open);
    // With two cameras selected, the web-page item is grayed.
    EXPECT_NE(access & MF_GRAYED, 0u);
    EXPECT_EQ(SelectedIds(), (std::vector<std::string>{"A", "E"}));
    // The menu has 8 items, with a separator at position 3. U+2026 is the single-character
    // ellipsis.
    EXPECT_EQ(GetMenuItemCount(menu), 8);
    EXPECT_NE(GetMenuState(menu, 3, MF_BYPOSITION) & MF_SEPARATOR, 0u);
    EXPECT_NE(GetMenuState(menu, ID_STOP_WATCHING, MF_BYCOMMAND) & MF_GRAYED, 0u)
        << "no plan is watched";
    wchar_t text[64] = {};
    GetMenuStringW(menu, ID_SAVE_LIST, text, 64, MF_BYCOMMAND);
    EXPECT_EQ(std::wstring(text), L"Save list as\u2026");
}

TEST_F(SiteWindowTest, TheListIsSavedAndCopiedAsTheTerminalListsIt) {
    // Found in the order NEW2, NEW1, OLD.
    Search({New("NEW2"), New("NEW1"), New("OLD", "192.168.1.50")});
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "cameras.csv";
    CFileChooser::SetNextAnswer(Utf8Path(path));
    Select(0);
    Command(ID_SAVE_LIST);
    const std::string saved = Contents(path);
    EXPECT_EQ(saved.rfind("id,name,ip,mask,gateway,dns,http_port,system_version,", 0), 0u) << saved;
    EXPECT_NE(saved.find("\nNEW1,NEW1,192.168.1.10,255.255.255.0,"), std::string::npos) << saved;
    // NEW1 comes before NEW2 in the file, though NEW2 was found first.
    EXPECT_GT(saved.find("NEW2"), saved.find("NEW1")) << "by id, as the terminal sorts them";
    std::filesystem::remove(path);

    Select(2);
    CtrlKey('C');
    Pump();
    ASSERT_TRUE(OpenClipboard(Window()));
    const HANDLE data = GetClipboardData(CF_UNICODETEXT);
    const std::wstring copied =
        data != nullptr ? static_cast<const wchar_t*>(GlobalLock(data)) : L"";
    if (data != nullptr) {
        GlobalUnlock(data);
    }
    CloseClipboard();
    EXPECT_EQ(copied.rfind(L"id,name,ip,", 0), 0u) << Utf8(copied);
    // Copied lines are checked with \r\n line ends.
    EXPECT_NE(copied.find(L"\r\nOLD,OLD,192.168.1.50,"), std::wstring::npos) << Utf8(copied);

    // A path inside folders that do not exist: the save fails and is told once.
    CFileChooser::SetNextAnswer(
        Utf8Path(std::filesystem::temp_directory_path() / "no" / "such" / "cameras.csv"));
    Command(ID_SAVE_LIST);
    EXPECT_EQ(CMessageBox::TakeRecorded(), std::vector<int>{IDS_FILE_SAVE_FAILED});
}

TEST_F(SiteWindowTest, ARangeSkipsTheHeldAddressAndEachRowFollowsItsCamera) {
    const CameraRecord cameras[] = {New("NEW1"), New("NEW2"), New("NEW3")};
    Search({cameras[0], cameras[1], cameras[2]});
    CtrlKey('A');
    bool ran = false;
    {
        const WhenModal up(Window(), [&](HWND dialog) {
            EXPECT_EQ(TextOf(dialog), L"Network Settings: 3 cameras");
            EXPECT_EQ(Column(dialog, IDC_PLAN_TABLE, 0),
                      (std::vector<std::wstring>{L"NEW1", L"NEW2", L"NEW3"}));
            // Apply stays disabled until a first address and a mask are typed and the rows have
            // been checked. Each row shows "checking…" at first.
            EXPECT_FALSE(Enabled(dialog, IDC_APPLY));
            TypeAddress(dialog, IDC_SITE_FIRST, "192.168.1.20");
            TypeAddress(dialog, IDC_SITE_MASK, "255.255.255.0");
            EXPECT_EQ(Cell(dialog, IDC_PLAN_TABLE, 0, 4), L"checking\u2026");
            EXPECT_FALSE(Enabled(dialog, IDC_APPLY)) << "not before the link has been asked";
            EXPECT_TRUE(PumpUntil([&] { return Enabled(dialog, IDC_APPLY); }, 10s));
            // The range starts at .20 and skips .21, which the neighbour holds, giving .20, .22
            // and .23.
            EXPECT_EQ(Column(dialog, IDC_PLAN_TABLE, 3),
                      (std::vector<std::wstring>{L"192.168.1.20/255.255.255.0",
                                                 L"192.168.1.22/255.255.255.0",
                                                 L"192.168.1.23/255.255.255.0"}));
            EXPECT_EQ(Column(dialog, IDC_PLAN_TABLE, 4),
                      (std::vector<std::wstring>{L"ok", L"ok", L"ok"}));
            EXPECT_EQ(TextOf(GetDlgItem(dialog, IDC_PLAN_NOTES)),
                      L"skipped 192.168.1.21: a device with hardware address 66:2e:11:00:00:21 "
                      L"answers for it");
            SetDlgItemTextW(dialog, IDC_SITE_PASSWORD, L"secret");
            (void)Requests(300);
            Click(dialog, IDC_APPLY);
            // One request per camera makes 3, and Apply is disabled afterwards.
            EXPECT_EQ(Requests(2000), 3);
            EXPECT_FALSE(Enabled(dialog, IDC_APPLY));
            CameraRecord moved1 = cameras[0];
            CameraRecord moved3 = cameras[2];
            moved1.ip = inet_addr("192.168.1.20");
            moved3.ip = inet_addr("192.168.1.23");
            // NEW1 and NEW3 answer on their new addresses and NEW2 on its old one. So rows 0 and 2
            // turn to changed, and row 1 stays unconfirmed.
            Answer({moved1, cameras[1], moved3});
            EXPECT_TRUE(
                PumpUntil([&] { return Cell(dialog, IDC_PLAN_TABLE, 0, 4) == L"changed"; }, 5s));
            EXPECT_EQ(Cell(dialog, IDC_PLAN_TABLE, 2, 4), L"changed");
            EXPECT_EQ(Cell(dialog, IDC_PLAN_TABLE, 1, 4), L"not confirmed yet");
            ran = true;
            // Closed before the rows settled: the line under the list goes on.
            Click(dialog, IDCANCEL);
        });
        Command(ID_NETWORK_SETTINGS);
    }
    EXPECT_TRUE(ran);
    // After the dialog closes, the status line counts 2 of 3 as showing their new settings.
    EXPECT_EQ(TextOf(m_window->StatusLine()),
              L"Network settings of 3 cameras: 2 show their new settings so far");
    // Six rounds in which only NEW2 answers, still on its old address. It ends counted as still on
    // its old settings, while the two changed cameras keep their count.
    for (int search = 0; search < 6; ++search) {
        Answer({cameras[1]});
    }
    EXPECT_EQ(TextOf(m_window->StatusLine()),
              L"Network settings of 3 cameras: 2 changed, 1 still on their old settings");
}

TEST_F(SiteWindowTest, EveryProblemIsToldWithApplyDisabledAndAPlanIsRead) {
    Search({New("NEW1"), New("NEW2"), New("OLD", "192.168.1.50")});
    // NEW1 and NEW2 are selected, OLD is not.
    SelectLines({0, 1});
    const std::filesystem::path plan =
        TempFile("site.csv",
                 "\xef\xbb\xbfid,ip,mask,gateway\r\n"
                 "\"NEW1\",192.168.1.21,255.255.255.0,192.168.1.1\r\n"
                 "NEW2,192.168.1.50,,\r\n"
                 "NEW9,192.168.1.60,,\r\n");
    const std::filesystem::path report = std::filesystem::temp_directory_path() / "report.json";
    bool ran = false;
    {
        const WhenModal up(Window(), [&](HWND dialog) {
            TypeAddress(dialog, IDC_SITE_FIRST, "192.168.1.2");
            EXPECT_EQ(Cell(dialog, IDC_PLAN_TABLE, 0, 4),
                      L"192.168.1.2 is this computer's own address");
            // Starting at .254, the second row would get .255, the /24's broadcast address. Its
            // check may take time, so the test pumps until row 1 no longer starts with "checking".
            TypeAddress(dialog, IDC_SITE_FIRST, "192.168.1.254");
            EXPECT_TRUE(PumpUntil(
                [&] { return Cell(dialog, IDC_PLAN_TABLE, 1, 4).rfind(L"checking", 0) != 0; }));
            EXPECT_EQ(Cell(dialog, IDC_PLAN_TABLE, 1, 4),
                      L"192.168.1.255 is the broadcast address of its subnet");
            EXPECT_FALSE(Enabled(dialog, IDC_APPLY));

            CFileChooser::SetNextAnswer(Utf8Path(plan));
            // Loading a plan switches the dialog to plan mode and refills the rows. NEW9, absent
            // from the list, is waiting, and the watch option is checked.
            Click(dialog, IDC_LOAD_PLAN);
            EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_SITE_PLAN), BST_CHECKED);
            EXPECT_TRUE(PumpUntil(
                [&] { return Cell(dialog, IDC_PLAN_TABLE, 0, 4).rfind(L"checking", 0) != 0; }));
            EXPECT_EQ(
                Column(dialog, IDC_PLAN_TABLE, 4),
                (std::vector<std::wstring>{
                    L"192.168.1.21 is in use: a device with hardware address "
                    L"66:2e:11:00:00:21 answers for it",
                    L"192.168.1.50 is OLD's address, and the plan does not move OLD", L"waiting"}));
            EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_WATCH_REST), BST_CHECKED);
            EXPECT_FALSE(Enabled(dialog, IDC_APPLY));

            // DHCP replaces the planned addresses, so both selected rows pass and Apply is
            // enabled.
            Click(dialog, IDC_SITE_DHCP);
            EXPECT_EQ(Column(dialog, IDC_PLAN_TABLE, 3),
                      (std::vector<std::wstring>{L"DHCP", L"DHCP"}));
            EXPECT_TRUE(Enabled(dialog, IDC_APPLY));
            (void)Requests(300);
            Click(dialog, IDC_APPLY);
            EXPECT_EQ(Requests(2000), 2);
            // Result code 1, given once for each of the two requests, marks each row password
            // refused and tells IDS_INCORRECT_PASSWORD once per result.
            m_window->Session().OnSetNetworkResult(1);
            m_window->Session().OnSetNetworkResult(1);
            EXPECT_TRUE(PumpUntil([&] { return Enabled(dialog, IDC_SAVE_REPORT); }, 5s));
            EXPECT_EQ(Column(dialog, IDC_PLAN_TABLE, 4),
                      (std::vector<std::wstring>{L"password refused", L"password refused"}));
            CFileChooser::SetNextAnswer(Utf8Path(report));
            Click(dialog, IDC_SAVE_REPORT);
            ran = true;
            Click(dialog, IDCANCEL);
        });
        Command(ID_NETWORK_SETTINGS);
    }
    EXPECT_TRUE(ran);
    const std::string saved = Contents(report);
    // The saved report is JSON, holding each row's result and a count of refusals.
    EXPECT_NE(saved.find("\"result\": \"password refused\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"password_refusals\": 2"), std::string::npos) << saved;
    EXPECT_EQ(CMessageBox::TakeRecorded(),
              (std::vector<int>{IDS_INCORRECT_PASSWORD, IDS_INCORRECT_PASSWORD}));
    std::filesystem::remove(report);
}

TEST_F(SiteWindowTest, APlannedCameraThatAnswersOnlyAfterApplyIsSetUpAndConfirmed) {
    const CameraRecord old = New("OLD", "192.168.1.50");
    // OLD sits at .50 and NEW1 at the factory address. Ctrl+A then selects both.
    Search({New("NEW1"), old});
    CtrlKey('A');
    const std::filesystem::path plan =
        TempFile("arrive.csv", "id,ip\nNEW1,192.168.1.31\nNEW2,192.168.1.32\n");
    const CameraRecord moved1 = New("NEW1", "192.168.1.31");
    const CameraRecord moved2 = New("NEW2", "192.168.1.32");
    bool ran = false;
    {
        const WhenModal up(Window(), [&](HWND dialog) {
            // Before any plan is loaded, the watch option is disabled.
            EXPECT_FALSE(Enabled(dialog, IDC_WATCH_REST));
            CFileChooser::SetNextAnswer(Utf8Path(plan));
            Click(dialog, IDC_LOAD_PLAN);
            EXPECT_TRUE(PumpUntil([&] { return Enabled(dialog, IDC_APPLY); }, 10s));
            EXPECT_EQ(Column(dialog, IDC_PLAN_TABLE, 4),
                      (std::vector<std::wstring>{L"ok", L"waiting"}));
            EXPECT_TRUE(Enabled(dialog, IDC_WATCH_REST));
            EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_WATCH_REST), BST_CHECKED);

            (void)Requests(300);
            Click(dialog, IDC_APPLY);
            // One request, for NEW1. After Apply the watch option is locked.
            EXPECT_EQ(Requests(2000), 1);
            EXPECT_FALSE(Enabled(dialog, IDC_WATCH_REST));
            Answer({moved1, old});
            Answer({moved1, old});
            EXPECT_EQ(Column(dialog, IDC_PLAN_TABLE, 4),
                      (std::vector<std::wstring>{L"changed", L"waiting"}));

            // NEW2 is powered after Apply, on the factory address.
            Answer({moved1, old, New("NEW2")});
            // NEW2 turns up after Apply, and one more request goes out for it without another
            // Apply. Its row then waits for confirmation.
            EXPECT_EQ(Requests(2000), 1);
            EXPECT_EQ(Column(dialog, IDC_PLAN_TABLE, 4),
                      (std::vector<std::wstring>{L"changed", L"not confirmed yet"}));
            EXPECT_EQ(TextOf(GetDlgItem(dialog, IDC_PLAN_NOTES)),
                      L"Site plan: 1 of 2 set, 1 waiting");
            ran = true;
            // Closed before NEW2 is confirmed: the watch goes on.
            Click(dialog, IDCANCEL);
        });
        Command(ID_NETWORK_SETTINGS);
    }
    EXPECT_TRUE(ran);
    // After the dialog closes, the status line carries the plan's notes.
    EXPECT_EQ(TextOf(m_window->StatusLine()), L"Site plan: 1 of 2 set, 1 waiting");

    // With nothing selected, the menu opens for "Stop watching" alone.
    static bool open, pressing;
    static UINT stop, settings;
    static HMENU menu;
    menu = GetSubMenu(m_window->Menu(), 0);
    // The press is handled within SendMessageW: the timer can run meanwhile
    // only in the loop of a menu that opened, whatever else is on screen.
    const auto probeMenu = [this] {
        // Probes a right press on the window with nothing selected. Statics again, since the timer
        // callback cannot capture.
        open = false;
        const UINT_PTR probe = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
            open = pressing;
            stop = GetMenuState(menu, ID_STOP_WATCHING, MF_BYCOMMAND);
            settings = GetMenuState(menu, ID_NETWORK_SETTINGS, MF_BYCOMMAND);
            EndMenu();
        });
        pressing = true;
        SendMessageW(Window(), WM_LIST_RBUTTON, 0, MAKELPARAM(5, 400));
        pressing = false;
        KillTimer(nullptr, probe);
    };
    SelectLines({});
    // While a planned camera is unconfirmed, Stop watching is enabled. Network settings is grayed,
    // since no camera is selected.
    probeMenu();
    EXPECT_TRUE(open);
    EXPECT_EQ(stop & MF_GRAYED, 0u);
    EXPECT_NE(settings & MF_GRAYED, 0u) << "no camera to set up";

    // NEW2 is confirmed on its planned address after two rounds.
    Answer({moved1, old, moved2});
    Answer({moved1, old, moved2});
    EXPECT_EQ(TextOf(m_window->StatusLine()), L"Site plan: 2 of 2 set");
    probeMenu();
    // With the plan complete, the press opens no menu and no further requests go out.
    EXPECT_FALSE(open) << "nothing is left to watch";
    EXPECT_EQ(Requests(300), 0);
}

TEST_F(SiteWindowTest, ABatchUpgradeGoesOnPastAFaultedCameraAndCannotCloseMidUpload) {
    // CAM1 takes the upgrade and CAM2 refuses the password. AWAY, found later, is on another
    // subnet.
    test::UpgradeCamera good(fakecam::UpgradeFault::None, "CAM1");
    test::UpgradeCamera refusing(fakecam::UpgradeFault::RejectPassword, "CAM2");
    ASSERT_TRUE(good.opened && refusing.opened);
    Search({good.Record(), refusing.Record(), Camera("AWAY", "10.0.0.5", 0)});
    CtrlKey('A');
    // The image is 4 bytes plus 4 MiB.
    const std::filesystem::path image = TempFile("batch.bin", "BNEG" + std::string(4 << 20, 'x'));
    const std::filesystem::path report = std::filesystem::temp_directory_path() / "upgrade.json";
    bool closedMidUpload = true;
    bool ran = false;
    {
        const WhenModal up(Window(), [&](HWND dialog) {
            EXPECT_EQ(Cell(dialog, IDC_UPLOAD_TABLE, 2, 4),
                      L"on another subnet: set its network first");
            // Start is disabled until an image is chosen. The image's kind is shown once it is
            // chosen.
            EXPECT_FALSE(Enabled(dialog, IDC_START_UPGRADE));
            CFileChooser::SetNextAnswer(Utf8Path(image));
            Click(dialog, IDC_CHOOSE_IMAGE);
            EXPECT_EQ(TextOf(GetDlgItem(dialog, IDC_IMAGE_KIND)), L"system firmware");
            EXPECT_TRUE(Enabled(dialog, IDC_START_UPGRADE));
            SetDlgItemTextW(dialog, IDC_BATCH_PASSWORD, L"secret");
            // Two uploads at once. Clearing "first alone", which is checked by default, starts
            // both together.
            SetDlgItemInt(dialog, IDC_AT_ONCE, 2, FALSE);
            Click(dialog, IDC_FIRST_ALONE);  // each on its own
            Click(dialog, IDC_START_UPGRADE);
            // IDCANCEL during the uploads leaves the dialog up.
            SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);  // the close box, Escape
            closedMidUpload = !IsWindowVisible(dialog);
            // Save report being enabled marks the end of the batch here, given up to 20 s.
            EXPECT_TRUE(PumpUntil([&] { return Enabled(dialog, IDC_SAVE_REPORT); }, 20s));
            // Delivered, or only sent where the system cannot tell.
            EXPECT_NE(
                Cell(dialog, IDC_UPLOAD_TABLE, 0, 4).find(L"; waiting for the camera to restart"),
                std::wstring::npos)
                << Utf8(Cell(dialog, IDC_UPLOAD_TABLE, 0, 4));
            EXPECT_EQ(Cell(dialog, IDC_UPLOAD_TABLE, 0, 3), L"100 %");
            EXPECT_EQ(
                Cell(dialog, IDC_UPLOAD_TABLE, 1, 4).rfind(L"failed: incorrect password !", 0), 0u);
            // AWAY is not counted. The summary covers only the two cameras on this subnet.
            EXPECT_EQ(TextOf(GetDlgItem(dialog, IDC_UPLOAD_SUMMARY)),
                      L"2 cameras: 1 failed, 1 restarting");
            CFileChooser::SetNextAnswer(Utf8Path(report));
            Click(dialog, IDC_SAVE_REPORT);
            ran = true;
            Click(dialog, IDCANCEL);
        });
        Command(ID_FIRMWARE);
    }
    EXPECT_TRUE(ran);
    EXPECT_FALSE(closedMidUpload);
    const std::string saved = Contents(report);
    EXPECT_NE(saved.find("\"CAM2\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("incorrect password"), std::string::npos) << saved;
    const auto received = good.listener.WaitForUpload(5000);
    ASSERT_TRUE(received);
    // The good camera received the whole file: 4 + 4 MiB bytes.
    EXPECT_EQ(received->image.size(), std::size_t{4 + (4 << 20)});
    std::filesystem::remove(report);
}

TEST_F(SiteWindowTest, AFirstCameraBackUnchangedLeavesTheOthersNotStarted) {
    test::UpgradeCamera first(fakecam::UpgradeFault::None, "CAM1");
    test::UpgradeCamera second(fakecam::UpgradeFault::None, "CAM2");
    ASSERT_TRUE(first.opened && second.opened);
    Search({first.Record(), second.Record()});
    CtrlKey('A');
    // The image is 4 bytes plus 64 KiB.
    const std::filesystem::path image = TempFile("first.bin", "BNEG" + std::string(64 << 10, 'x'));
    bool ran = false;
    {
        const WhenModal up(Window(), [&](HWND dialog) {
            EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_FIRST_ALONE), BST_CHECKED)
                << "one camera first unless cleared";
            CFileChooser::SetNextAnswer(Utf8Path(image));
            Click(dialog, IDC_CHOOSE_IMAGE);
            SetDlgItemTextW(dialog, IDC_BATCH_PASSWORD, L"secret");
            Click(dialog, IDC_START_UPGRADE);
            // Delivered, or only sent where the system cannot tell.
            EXPECT_TRUE(PumpUntil(
                [&] {
                    return Cell(dialog, IDC_UPLOAD_TABLE, 0, 4)
                               .find(L"; waiting for the camera to restart") != std::wstring::npos;
                },
                10s));
            // While CAM1 restarts, CAM2 waits and Cancel stays disabled.
            EXPECT_EQ(Cell(dialog, IDC_UPLOAD_TABLE, 1, 4), L"waiting for the first camera");
            EXPECT_FALSE(Enabled(dialog, IDCANCEL)) << "the second camera is still to come";
            // The first camera restarts and comes back with the version it had.
            for (int search = 0; search < 3; ++search) {
                Answer({second.Record()});
            }
            Answer({first.Record(), second.Record()});
            // An extra refresh applies the round in which CAM1 answered.
            m_window->Session().OnCameraRefresh();
            EXPECT_TRUE(PumpUntil([&] { return Enabled(dialog, IDCANCEL); }, 5s));
            EXPECT_EQ(Cell(dialog, IDC_UPLOAD_TABLE, 1, 4),
                      L"not started: the first cameras did not come back upgraded");
            EXPECT_EQ(TextOf(GetDlgItem(dialog, IDC_UPLOAD_SUMMARY)),
                      L"2 cameras: 1 back unchanged, 1 not started (the first cameras did not "
                      L"come back upgraded)");
            ran = true;
            Click(dialog, IDCANCEL);
        });
        Command(ID_FIRMWARE);
    }
    EXPECT_TRUE(ran);
    // CAM2 never received an image.
    EXPECT_FALSE(second.listener.WaitForUpload(300).has_value()) << "the second got an image";
}

TEST_F(SiteWindowTest, StopAfterTheseFinishesTheUploadUnderWayAndTheWindowEndsAfterIt) {
    // The first stops reading mid-image, so that its upload is surely under
    // way when the button is pressed, and ends only in failure.
    test::UpgradeCamera first(fakecam::UpgradeFault::StopReading, "CAM1");
    test::UpgradeCamera second(fakecam::UpgradeFault::None, "CAM2");
    ASSERT_TRUE(first.opened && second.opened);
    Search({first.Record(), second.Record()});
    CtrlKey('A');
    // The image is 4 bytes plus 16 MiB, so with StopReading the first upload stays under way.
    const std::filesystem::path image = TempFile("batch.bin", "BNEG" + std::string(16 << 20, 'x'));
    bool windowStayed = false;
    std::wstring firstState;
    std::wstring secondState;
    {
        const WhenModal up(Window(), [&](HWND dialog) {
            CFileChooser::SetNextAnswer(Utf8Path(image));
            Click(dialog, IDC_CHOOSE_IMAGE);
            SetDlgItemTextW(dialog, IDC_BATCH_PASSWORD, L"secret");
            // One upload at a time with "first alone" cleared, so CAM2 queues behind CAM1.
            SetDlgItemInt(dialog, IDC_AT_ONCE, 1, FALSE);
            Click(dialog, IDC_FIRST_ALONE);  // each on its own
            Click(dialog, IDC_START_UPGRADE);
            EXPECT_TRUE(PumpUntil(
                [&] { return Cell(dialog, IDC_UPLOAD_TABLE, 0, 4) == L"uploading"; }, 10s));
            EXPECT_TRUE(Enabled(dialog, IDC_STOP_AFTER));
            // Stop after these is available during the upload and is disabled once pressed.
            Click(dialog, IDC_STOP_AFTER);
            EXPECT_FALSE(Enabled(dialog, IDC_STOP_AFTER));
            // Asked to end meanwhile, the window waits for the upload.
            SendMessageW(Window(), WM_COMMAND, IDCANCEL, 0);
            windowStayed = IsWindow(Window()) && IsWindowVisible(dialog);
            // Pumps until the dialog is hidden, for up to 60 s. The rows are then read from the
            // hidden dialog.
            PumpUntil([&] { return !IsWindowVisible(dialog); }, 60s);
            firstState = Cell(dialog, IDC_UPLOAD_TABLE, 0, 4);
            secondState = Cell(dialog, IDC_UPLOAD_TABLE, 1, 4);
        });
        Command(ID_FIRMWARE);
    }
    EXPECT_TRUE(windowStayed);
    EXPECT_EQ(firstState.rfind(L"failed: ", 0), 0u) << Utf8(firstState);
    // CAM2 never started and is still waiting.
    EXPECT_EQ(secondState, L"waiting");
    EXPECT_TRUE(PumpUntil([&] { return m_window->Handle() == nullptr; }, 10s))
        << "the window ends once the upload has";
    EXPECT_FALSE(second.listener.WaitForUpload(300).has_value()) << "no upload after these";
}
