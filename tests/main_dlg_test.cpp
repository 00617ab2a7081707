// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/main_dlg.h"

#include <arpa/inet.h>
#include <poll.h>

#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "cameras/camera_line.h"
#include "discovery/host_interfaces.h"
#include "protocol/text_field.h"
#include "qt/camera_list.h"
#include "qt/firmware_dlg.h"
#include "qt/image_file_chooser.h"
#include "qt/message_box.h"
#include "qt/network_dlg.h"
#include "res/resource_ids.h"
#include "res/string_table.h"
#include "tests/test_sockets.h"
#include "tests/upgrade_camera.h"
#include "tests/when_modal.h"

using namespace vantrel;
using vantrel::test::UpgradeCamera;
using vantrel::test::WhenModal;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Uses the id as the alias too. subnetMatch 0 marks a camera as off this computer's subnet, and
// appVersion 0 gives a camera that the tests below treat as lacking web access.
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
    // Marks the record as freshly seen. The refresh tick resets this to 0, which the mirroring
    // test checks.
    camera.seen = 1;
    return camera;
}

// Waits up to timeoutMs for one datagram and returns nullopt on timeout or poll failure. A failed
// recv is clamped to zero length, so it gives an empty vector rather than nullopt. The tests tell
// a search (27 bytes) from a set-network request (82 bytes) by size.
std::optional<Bytes> ReceiveDatagram(SocketHandle socket, int timeoutMs) {
    pollfd entry{socket, POLLIN, 0};
    if (poll(&entry, 1, timeoutMs) != 1) {
        return std::nullopt;
    }
    Bytes bytes(2048);
    bytes.resize(
        static_cast<std::size_t>(std::max(0L, recv(socket, bytes.data(), bytes.size(), 0))));
    return bytes;
}

}  // namespace

// Captures the web pages the window opens.
// The rows a list's model says it removed, added or wrote anew, in order.
class RowChanges {
  public:
    // Every connection uses m_context as its context. Destroying this object disconnects the
    // lambdas, so a model that outlives it never calls into freed memory.
    explicit RowChanges(const QAbstractItemModel& model) {
        // Returns a slot that records the label with the first and last rows, for example "removed
        // 2-2" for a single row.
        const auto said = [this](const char* what) {
            return [this, what](const QModelIndex&, int first, int last) {
                m_said << QString("%1 %2-%3").arg(what).arg(first).arg(last);
            };
        };
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &m_context, said("removed"));
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &m_context, said("added"));
        QObject::connect(&model, &QAbstractItemModel::modelReset, &m_context,
                         [this] { m_said << "reset"; });
    }
    [[nodiscard]] const QStringList& Said() const { return m_said; }

  private:
    QObject m_context;
    QStringList m_said;
};

// Registered in init as the http URL handler. QDesktopServices calls Open by name, so it has to
// stay a slot with this signature.
class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> opened;
  public slots:
    void Open(const QUrl& url) { opened.append(url); }
};

class MainDlgTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::LoopbackUdp> m_camera;
    // The time the session's clock returns. Nothing in this test advances it.
    std::atomic<std::uint64_t> m_now{1000};
    std::unique_ptr<CMainDlg> m_window;
    UrlCatcher m_urls;
    // Parent of the modal watchers' timers. cleanup destroys it before the window, so no pending
    // watcher fires against a window being torn down.
    std::unique_ptr<QObject> m_timers;

    CCameraList* List() { return m_window->findChild<CCameraList*>("cameraList"); }
    QModelIndex Index(int line) { return List()->model()->index(line, 0); }
    QStringList Lines() {
        QStringList lines;
        for (int i = 0; i < List()->count(); ++i) {
            lines << List()->LineText(i);
        }
        return lines;
    }
    // Line i shows record i, but for records updated since the last tick.
    bool Mirrors() {
        const auto& records = m_window->Records();
        // A count mismatch fails before the loop, so LineText is never asked for a line the list
        // lacks.
        if (List()->count() != static_cast<int>(records.size())) {
            return false;
        }
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (List()->LineText(static_cast<int>(i)) !=
                QString::fromStdString(CameraLineText(records[i]))) {
                return false;
            }
        }
        return true;
    }
    // Hands one camera to the session as a batch of one, as the worker would after a reply,
    // without any network traffic.
    void Found(const CameraRecord& camera) { m_window->Session().OnCamerasFound({camera}); }
    // These cameras answer one search; then comes its refresh tick.
    void Search(std::initializer_list<CameraRecord> answers) {
        for (const CameraRecord& camera : answers) {
            Found(camera);
        }
        m_window->Session().OnCameraRefresh();
    }
    // Starts the worker and takes its first search, so later datagrams are
    // the window's doing.
    void StartWorker() {
        // Starting the worker makes it send its first search to the fake camera. Consuming that
        // datagram here means later receives see only what each test provoked.
        m_window->OnInitDialog();
        const auto first = ReceiveDatagram(m_camera->socket.Get(), 5000);
        QVERIFY(first && first->size() == 27);
        QTest::qWait(50);  // its refresh tick arrives and empties nothing
    }
    void Select(int line) { List()->setCurrentIndex(Index(line)); }
    QRect LineRect(int line) {
        QTest::qWait(20);  // the list lays its lines out late
        return List()->visualRect(Index(line));
    }
    // Double-clicks the line as a mouse does, a click and then the double
    // click (the list takes a double click alone for a press), and lets
    // answer close the dialog that opens. Says whether one opened.
    bool DoubleClick(int line, const std::function<void(QWidget*)>& answer) {
        const QPoint centre = LineRect(line).center();
        bool opened = false;
        // The watcher is set up before the clicks. The dialog runs modally inside the double
        // click, so the callback has to close it from within that nested loop.
        const QPointer<QTimer> waiting = WhenModal(m_timers.get(), [&](QWidget* modal) {
            opened = true;
            answer(modal);
        });
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, centre);
        // Completes the press that the double click started.
        QTest::mouseRelease(List()->viewport(), Qt::LeftButton, {}, centre);
        // Stops the watcher if it never fired, so it cannot catch a later, unrelated dialog. The
        // QPointer is null if the timer is already gone, and deleting null does nothing.
        delete waiting.data();
        return opened;
    }
    static void Reject(QWidget* modal) { static_cast<QDialog*>(modal)->reject(); }

  private slots:
    void init() {
        CMessageBox::StartRecording();
        QDesktopServices::setUrlHandler("http", &m_urls, "Open");
        m_urls.opened.clear();
        m_camera = std::make_unique<test::LoopbackUdp>();
        DiscoveryConfig config;
        // Takes the port of a throwaway loopback socket, which is destroyed at the end of the
        // statement, as the window's own listening port. The destination is the fake camera.
        config.port = ntohs(test::LoopbackUdp().port);
        config.destination = test::LoopbackAddress();
        config.destinationPort = ntohs(m_camera->port);
        config.clock = [this] { return m_now.load(); };
        m_window = std::make_unique<CMainDlg>(SessionConfig{config});
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_timers = std::make_unique<QObject>();
        // Runs only after the window is exposed, so every test starts with the worker's first
        // search already consumed.
        StartWorker();
    }
    void cleanup() {
        // The watchers go first, then the window, and only then the fake camera socket that the
        // window's worker sends to.
        m_timers.reset();
        m_window.reset();
        m_camera.reset();
        QDesktopServices::unsetUrlHandler("http");
        CMessageBox::StopRecording();
    }

    // A new camera gets a line at once, but a changed known camera keeps its old text until the
    // next refresh tick.
    void mirrorsTheRecordsAndUpdatesLinesAtTheNextTick() {
        m_window->Session().OnCameraRefresh();
        QVERIFY(Lines().isEmpty());
        Found(Camera("A", "192.168.1.10"));
        Found(Camera("B", "192.168.1.11"));
        QCOMPARE(Lines().size(), 2);
        QVERIFY(Mirrors());
        // The same id at a new address updates the existing record: still two records.
        Found(Camera("A", "192.168.1.99"));
        QCOMPARE(m_window->Records().size(), 2u);
        QVERIFY2(Lines()[0].endsWith("http://192.168.1.10"), "unchanged until the tick");
        m_window->Session().OnCameraRefresh();
        QVERIFY(Lines()[0].endsWith("http://192.168.1.99"));
        QVERIFY(Mirrors());
        // The tick clears every record's seen flag.
        for (const CameraRecord& record : m_window->Records()) {
            QCOMPARE(record.seen, std::uint8_t{0});
        }
    }

    void dropsCamerasThatStopAnswering() {
        for (const char* id : {"A", "B", "C", "D", "E"}) {
            Found(Camera(id, "192.168.1.10"));
        }
        m_window->Session().OnCameraRefresh();
        // Only B and D answer twice running. The first miss is forgiven, and the second removes A,
        // C and E.
        Search({Camera("B", "192.168.1.10"), Camera("D", "192.168.1.10")});
        QCOMPARE(Lines().size(), 5);  // one missed search is forgiven
        Search({Camera("B", "192.168.1.10"), Camera("D", "192.168.1.10")});  // A, C and E go
        QCOMPARE(
            Lines(),
            (QStringList{QString::fromStdString(CameraLineText(Camera("B", "192.168.1.10"))),
                         QString::fromStdString(CameraLineText(Camera("D", "192.168.1.10")))}));
        QVERIFY(Mirrors());
        // A returning camera is treated as new and appended after B and D.
        Found(Camera("A", "192.168.1.10"));  // back again: at the end
        QCOMPARE(QString::fromLatin1(m_window->Records().back().id), QString("A"));
        QVERIFY(Mirrors());
    }

    void theFirstOfThreeGoingRewritesTheOtherTwo() {
        Found(Camera("A", "192.168.1.10"));
        Found(Camera("B", "192.168.1.11"));
        Found(Camera("C", "192.168.1.12"));
        m_window->Session().OnCameraRefresh();
        Search({Camera("B", "192.168.1.11"), Camera("C", "192.168.1.12")});
        Search({Camera("B", "192.168.1.11"), Camera("C", "192.168.1.12")});
        QCOMPARE(Lines().size(), 2);
        QVERIFY(Lines()[0].endsWith("192.168.1.11"));
        QVERIFY(Lines()[1].endsWith("192.168.1.12"));
    }

    void dropsFromTheMiddleAndTheTopWithoutTouchingTheOtherLines() {
        for (const char* id : {"A", "B", "C", "D", "E"}) {
            Found(Camera(id, "192.168.1.10"));
        }
        m_window->Session().OnCameraRefresh();
        // Only the one run goes: no line is rewritten or added again.
        RowChanges changes(*List()->model());
        for (int search = 0; search < 2; ++search) {  // C goes from the middle
            for (const char* id : {"A", "B", "D", "E"}) {
                Found(Camera(id, "192.168.1.10"));
            }
            m_window->Session().OnCameraRefresh();
        }
        QVERIFY(Mirrors());
        // Exactly one removal of row 2, with no reset and no re-adding of D and E.
        QCOMPARE(changes.Said(), QStringList{"removed 2-2"});
        for (int search = 0; search < 2; ++search) {  // A goes from the top
            for (const char* id : {"B", "D", "E"}) {
                Found(Camera(id, "192.168.1.10"));
            }
            m_window->Session().OnCameraRefresh();
        }
        QVERIFY(Mirrors());
        QCOMPARE(List()->count(), 3);
        QCOMPARE(changes.Said(), (QStringList{"removed 2-2", "removed 0-0"}));
    }

    void aFloodFillsTheListToItsCeilingAndAgesOut() {
        auto* notice = m_window->findChild<QLabel*>("listFullNotice");
        QVERIFY(notice != nullptr);
        Found(Camera("REAL", "192.168.1.10"));
        std::vector<CameraRecord> flood;
        // CEILING + 100 cameras from one batch. REAL already holds one slot, so only flood cameras
        // F0 to F(CEILING−2) fit.
        for (std::size_t i = 0; i < CCameraTable::CEILING + 100; ++i) {
            flood.push_back(Camera(("F" + std::to_string(i)).c_str(), "192.168.1.11"));
        }
        m_window->Session().OnCamerasFound(flood);
        QCOMPARE(m_window->Records().size(), CCameraTable::CEILING);
        QCOMPARE(List()->count(), static_cast<int>(CCameraTable::CEILING));
        QVERIFY(!notice->isHidden());
        Found(Camera("LATE", "192.168.1.12"));  // no room for it yet
        m_window->Session().OnCameraRefresh();
        QVERIFY2(!notice->isHidden(), "still turning ids away in that period");
        // The first half of the flood goes from the middle of the list, the
        // second half from its end; the selection stays on its camera while
        // the list is written anew.
        std::vector<CameraRecord> again(flood.begin() + CCameraTable::CEILING / 2,
                                        flood.begin() + CCameraTable::CEILING - 1);
        again.push_back(Camera("REAL", "192.168.1.10"));
        Select(40000);
        QCOMPARE(List()->LineText(40000).left(6), QString("F39999"));
        // Two searches, because a camera is dropped only after its second missed search in a row.
        for (int search = 0; search < 2; ++search) {
            m_window->Session().OnCamerasFound(again);
            m_window->Session().OnCameraRefresh();
        }
        QVERIFY(notice->isHidden());
        QCOMPARE(List()->count(), static_cast<int>(CCameraTable::CEILING / 2));
        QVERIFY(Mirrors());
        QCOMPARE(List()->SelectedLines().size(), 1u);
        QCOMPARE(List()->LineText(List()->SelectedLine()).left(6), QString("F39999"));
        Search({Camera("REAL", "192.168.1.10")});
        Search({Camera("REAL", "192.168.1.10")});
        QCOMPARE(Lines().size(), 1);
        QVERIFY(Mirrors());
        QVERIFY2(List()->SelectedLines().empty(), "its camera went: nothing is selected");
        // Once the table is no longer full, LATE is admitted.
        Found(Camera("LATE", "192.168.1.12"));  // the refill
        Found(Camera("NEXT", "192.168.1.13"));
        QCOMPARE(Lines().size(), 3);
        QVERIFY(Mirrors());
        m_window->Session().OnCameraRefresh();
        Search({Camera("REAL", "192.168.1.10"), Camera("NEXT", "192.168.1.13")});
        Search({Camera("REAL", "192.168.1.10"), Camera("NEXT", "192.168.1.13")});
        QCOMPARE(Lines().size(), 2);  // LATE went from the middle
        QVERIFY(Mirrors());
    }

    void aFlakyCameraKeepsItsLineAndTheSelectionStaysOnTheChosenCamera() {
        for (const char* id : {"A", "FLAKY", "C", "D"}) {
            Found(Camera(id, "192.168.1.10"));
        }
        RowChanges changes(*List()->model());
        Select(1);
        // FLAKY is never missing two searches in a row, so it is never dropped: no row removals
        // and no re-adds.
        for (int search = 0; search < 10; ++search) {  // ten periods, every other one lost
            if (search % 2 == 0) {
                Search({Camera("A", "192.168.1.10"), Camera("C", "192.168.1.10"),
                        Camera("D", "192.168.1.10")});
            } else {
                Search({Camera("A", "192.168.1.10"), Camera("FLAKY", "192.168.1.10"),
                        Camera("C", "192.168.1.10"), Camera("D", "192.168.1.10")});
            }
            QCOMPARE(List()->count(), 4);
            QCOMPARE(changes.Said(), QStringList{});  // never removed, never re-added
            QCOMPARE(List()->CurrentLine(), 1);
        }
        // A line going above the selected one leaves the selection on its camera.
        for (int search = 0; search < 2; ++search) {
            Search({Camera("FLAKY", "192.168.1.10"), Camera("C", "192.168.1.10"),
                    Camera("D", "192.168.1.10")});
        }
        QCOMPARE(Lines().size(), 3);
        QCOMPARE(List()->SelectedLines(), std::vector<int>{0});
        QCOMPARE(List()->LineText(0).left(5), QString("FLAKY"));
        // The selected camera going leaves nothing selected, not its neighbour.
        for (int search = 0; search < 2; ++search) {
            Search({Camera("C", "192.168.1.10"), Camera("D", "192.168.1.10")});
        }
        QCOMPARE(Lines().size(), 2);
        // When the selected camera goes, the selection is cleared rather than moved to a
        // neighbour, and the current line becomes −1.
        QVERIFY(List()->SelectedLines().empty());
        QCOMPARE(List()->CurrentLine(), -1);
        // Nor does a line that was only current (the keyboard on it, unselected).
        List()->selectionModel()->setCurrentIndex(Index(1), QItemSelectionModel::NoUpdate);
        QVERIFY(List()->SelectedLines().empty());
        Search({Camera("C", "192.168.1.10")});
        Search({Camera("C", "192.168.1.10")});
        QCOMPARE(Lines().size(), 1);
        QVERIFY(List()->SelectedLines().empty());
    }

    void findingKeepsTheMatchingLinesAndTheirSelectionThroughARefresh() {
        for (const char* id : {"DOOR1", "YARD", "DOOR3", "GATE"}) {
            Found(Camera(id, "192.168.1.10"));
        }
        auto* find = m_window->findChild<QLineEdit*>("findField");
        auto* count = m_window->findChild<QLabel*>("foundCount");
        QVERIFY(find != nullptr && count != nullptr);
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        List()->setFocus();
        // The window must be active for the shortcut to reach it, which is why the activation is
        // awaited first.
        QTest::keyClick(List(), Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY2(find->hasFocus(), "Ctrl+F puts the keyboard in the find field");

        // keyClicks types one character at a time, so the filter is applied after each key.
        QTest::keyClicks(find, "door");
        QCOMPARE(Lines().size(), 2);
        QCOMPARE(Lines()[0].left(5), QString("DOOR1"));
        // The lines keep their words.
        QCOMPARE(Lines()[1],
                 QString::fromStdString(CameraLineText(Camera("DOOR3", "192.168.1.10"))));
        // Counts the shown lines out of all records.
        QCOMPARE(count->text(), QString("2 of 4 cameras"));
        Select(1);

        // DOOR1 stops answering and DOOR5 comes: the selection stays on DOOR3.
        Search({Camera("YARD", "192.168.1.10"), Camera("DOOR3", "192.168.1.10"),
                Camera("GATE", "192.168.1.10"), Camera("DOOR5", "192.168.1.10")});
        QCOMPARE(Lines().size(), 3);
        // Repeats until DOOR1 misses its second search and the records fall to four, with at most
        // five tries.
        for (int search = 0; search < 5 && m_window->Records().size() > 4; ++search) {
            Search({Camera("YARD", "192.168.1.10"), Camera("DOOR3", "192.168.1.10"),
                    Camera("GATE", "192.168.1.10"), Camera("DOOR5", "192.168.1.10")});
        }
        QCOMPARE(Lines().size(), 2);
        QCOMPARE(Lines()[1].left(5), QString("DOOR5"));
        QCOMPARE(List()->SelectedLines(), std::vector<int>{0});
        QCOMPARE(List()->LineText(0).left(5), QString("DOOR3"));
        // The four records are now YARD, DOOR3, GATE and DOOR5, two of which match.
        QCOMPARE(count->text(), QString("2 of 4 cameras"));

        // Enter goes on to the lines, and does not end the program.
        find->setFocus();
        QTest::keyClick(find, Qt::Key_Return);
        QVERIFY(List()->hasFocus());
        QVERIFY(m_window->isVisible());

        find->setFocus();
        QTest::keyClick(find, Qt::Key_Escape);
        QVERIFY2(m_window->isVisible(), "Escape empties the field, and the window stays");
        QCOMPARE(find->text(), QString());
        QCOMPARE(Lines().size(), 4);
        QCOMPARE(count->text(), QString());
        QCOMPARE(List()->SelectedLines(), std::vector<int>{1});
        QCOMPARE(List()->LineText(1).left(5), QString("DOOR3"));

        // Every camera hidden: the empty list says why.
        find->setText("garage");
        QCOMPARE(Lines().size(), 0);
        // With every line hidden, the list's accessible description explains why it is empty.
        QVERIFY2(List()->accessibleDescription().startsWith("No camera's name"),
                 qPrintable(List()->accessibleDescription()));
        find->clear();
        QCOMPARE(List()->accessibleDescription(), QString());
    }

    void eachLineTellsItsCameraApartFromOthersOnItsAddress() {
        Found(Camera("CAM1", "192.168.1.10"));
        Found(Camera("CAM2", "192.168.1.10"));
        Found(Camera("CAM3", "192.168.1.20"));
        // CAM1 and CAM2 share an address, so their lines differ only in the id.
        QCOMPARE(Lines()[0].trimmed(), Lines()[1].trimmed().replace("CAM2", "CAM1"));
        const auto details = [this](int line, int role) {
            return Index(line).data(role).toString();
        };
        QCOMPARE(details(0, Qt::ToolTipRole),
                 QString("Id: CAM1\nAddress: 192.168.1.10, mask 255.255.255.0\n"
                         "Gateway: 192.168.1.1, DNS server 192.168.1.1\nHTTP port: 80\n"
                         "System firmware: 0.0.0.0, application firmware 1.0.0.1\n"
                         "Same address as CAM2"));
        QCOMPARE(details(0, Qt::AccessibleDescriptionRole), details(0, Qt::ToolTipRole));
        QVERIFY(details(1, Qt::ToolTipRole).endsWith("Same address as CAM1"));
        QVERIFY(!details(2, Qt::ToolTipRole).contains("Same address"));
        // CAM2 moves to CAM3's address: the details follow at once.
        Found(Camera("CAM2", "192.168.1.20"));
        QVERIFY(!details(0, Qt::ToolTipRole).contains("Same address"));
        QVERIFY(details(2, Qt::ToolTipRole).endsWith("Same address as CAM2"));
        // A screen reader hears them as the line's description.
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(List());
        QVERIFY(list != nullptr);
        bool heard = false;
        // Walks the list's accessible children to find the line whose name is CAM3's text.
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface* child = list->child(i);
            heard |= child != nullptr && child->text(QAccessible::Name) == Lines()[2] &&
                     child->text(QAccessible::Description).endsWith("Same address as CAM2");
        }
        QVERIFY(heard);
    }

    void theEmptyListSaysWhatItIsDoing() {
        // The message is expected to name eth0 once, though it has two addresses, and to leave lo
        // out.
        std::optional<std::vector<HostInterface>> rows = std::vector<HostInterface>{
            {inet_addr("127.0.0.1"), inet_addr("255.0.0.0"), 1, false, true, "lo"},
            {inet_addr("192.168.1.5"), inet_addr("255.255.255.0"), 2, true, false, "eth0"},
            {inet_addr("192.168.7.5"), inet_addr("255.255.255.0"), 2, true, false, "eth0"},
            {inet_addr("10.0.0.5"), inet_addr("255.0.0.0"), 3, true, false, "wlan0"},
        };
        // The source captures rows by reference, so reassigning rows later changes what the
        // session sees at its next tick.
        m_window->Session().SetInterfaceSource([&] { return rows; });
        const auto said = [this] { return List()->accessibleDescription(); };
        // Drawn over the empty list: something other than its background.
        const auto drawn = [this] {
            const QImage image = List()->viewport()->grab().toImage();
            const QRgb base = List()->viewport()->palette().color(QPalette::Base).rgb();
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (image.pixel(x, y) != base) {
                        return true;
                    }
                }
            }
            return false;
        };
        const QString searching = "Searching for cameras on eth0, wlan0\u2026";
        QCOMPARE(said(), searching);  // the worker's first tick is in
        QVERIFY(drawn());
        QCOMPARE(List()->count(), 0);
        m_window->Session().OnCameraRefresh();
        QCOMPARE(said(), searching);
        m_window->Session().OnCameraRefresh();  // two periods without an answer
        QCOMPARE(said(), QString("No camera has answered yet. Check the cable, and that your "
                                 "firewall lets UDP port 10000 in.\n\nSearched on eth0, wlan0."));
        Found(Camera("A", "192.168.1.10"));
        QCOMPARE(said(), QString());
        // A answered only the first search after it was found. After two more ticks with no answer
        // it is dropped, and the message returns to searching.
        for (int search = 0; search < 3; ++search) {
            m_window->Session().OnCameraRefresh();  // A answered none of the last two: gone
        }
        QCOMPARE(List()->count(), 0);
        QCOMPARE(said(), searching);
        // Leaves only the loopback row.
        rows = std::vector<HostInterface>{rows->front()};  // loopback only: offline
        m_window->Session().OnCameraRefresh();
        QVERIFY(said().startsWith("This computer has no network to search on."));
        QVERIFY(drawn());
    }

    void twoCamerasWithOneIdShareARecord() {
        Found(Camera("SAME", "192.168.1.10"));
        Found(Camera("SAME", "192.168.1.20"));
        QCOMPARE(m_window->Records().size(), 1u);
        // The second reply with the same id replaces the address in the one record.
        QCOMPARE(m_window->Records()[0].ip, inet_addr("192.168.1.20"));
    }

    void aRightPressOpensTheMenuOnlyOnASelection() {
        Found(Camera("WEB", "192.168.1.10"));
        Found(Camera("NOFW", "192.168.1.11", 1, 0));
        Found(Camera("AWAY", "10.0.0.5", 0, 1));
        List()->clearSelection();
        // With nothing selected, a right press opens no menu.
        m_window->OnListRightButton({5, 5});
        QVERIFY(!m_window->Menu().isVisible());

        // WEB may be opened in a browser. NOFW (appVersion 0) and AWAY (off the subnet) may not.
        const bool enabled[] = {true, false, false};
        for (int line = 0; line < 3; ++line) {
            const QRect rect = LineRect(line);
            QTest::mousePress(List()->viewport(), Qt::RightButton, {}, rect.center());
            QTest::mouseRelease(List()->viewport(), Qt::RightButton, {}, rect.center());
            QTRY_VERIFY(m_window->Menu().isVisible());
            QCOMPARE(List()->CurrentLine(), line);
            const QList<QAction*> actions = m_window->Menu().actions();
            QCOMPARE(actions.size(), 8);
            QCOMPARE(actions[0]->text(), QString("Access IP Camera"));
            QVERIFY(actions[3]->isSeparator());
            QCOMPARE(actions[4]->text(), QString("Save list as…"));
            QCOMPARE(actions[5]->text(), QString("Copy"));
            QCOMPARE(actions[5]->shortcut(), QKeySequence(QKeySequence::Copy));
            QCOMPARE(actions[7]->text(), QString("Stop watching"));
            QVERIFY2(!actions[7]->isEnabled(), "no plan is watched");
            QCOMPARE(actions[0]->isEnabled(), enabled[line]);
            // Network Settings and firmware stay enabled for every line.
            QVERIFY(actions[1]->isEnabled() && actions[2]->isEnabled());
            m_window->Menu().hide();
        }
    }

    void theMenuKeyAndShiftF10OpenTheMenuAtTheSelectedLine() {
        Found(Camera("WEB", "192.168.1.10"));
        Found(Camera("NOFW", "192.168.1.11", 1, 0));
        List()->setFocus();
        List()->setCurrentIndex({});
        QTest::keyClick(List(), Qt::Key_Menu);
        QTest::qWait(50);
        QVERIFY2(!m_window->Menu().isVisible(), "no line current, no menu");
        List()->selectionModel()->setCurrentIndex(Index(1), QItemSelectionModel::NoUpdate);
        QVERIFY(List()->SelectedLines().empty());
        for (const auto& [key, modifiers] :
             {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
            QTest::keyClick(List(), key, modifiers);
            QTRY_VERIFY(m_window->Menu().isVisible());
            QVERIFY2(!m_window->Menu().actions()[0]->isEnabled(), "the menu is the second line's");
            const QRect line = LineRect(1);
            // The menu opens below the current line, with one pixel of slack.
            QVERIFY(m_window->Menu().geometry().top() >=
                    List()->viewport()->mapToGlobal(line.bottomLeft()).y() - 1);
            m_window->Menu().hide();
        }
        QTest::keyClick(List(), Qt::Key_F10);
        QTest::qWait(50);
        QVERIFY2(!m_window->Menu().isVisible(), "F10 alone is not the menu's key");
    }

    void aMenuCommandActsOnTheCopyTakenWhenItOpened() {
        CameraRecord web = Camera("WEB", "192.168.1.10");
        // A non-default port, so the URL proves it came from the copied record.
        web.httpPort = htons(8080);
        Found(web);
        Select(0);
        m_window->OnListRightButton({5, 5});
        // Three ticks with no answer drop the camera while the menu is still open.
        for (int search = 0; search < 3; ++search) {
            m_window->Session().OnCameraRefresh();  // the camera is gone from the list
        }
        QVERIFY(Lines().isEmpty());
        m_window->Menu().actions()[0]->trigger();
        QCOMPARE(m_urls.opened, QList<QUrl>{QUrl("http://192.168.1.10:8080")});
    }

    void aDoubleClickPicksTheActionForTheCamera() {
        // AWAY is off the subnet and has appVersion 0, yet it opens Network Settings, so the
        // subnet is checked first.
        Found(Camera("AWAY", "10.0.0.5", 0, 0));
        Found(Camera("WEB", "192.168.1.10"));
        Found(Camera("NOFW", "192.168.1.11", 1, 0));
        QString opened;
        WhenModal(m_timers.get(), [&](QWidget* modal) {
            opened = modal->objectName();
            static_cast<QDialog*>(modal)->reject();
        });
        Select(0);
        m_window->OnListDoubleClick(0);
        QCOMPARE(opened, QString("networkDialog"));
        Select(1);
        m_window->OnListDoubleClick(1);
        QCOMPARE(m_urls.opened, QList<QUrl>{QUrl("http://192.168.1.10")});
        // A fresh watcher for the dialog the third line opens.
        WhenModal(m_timers.get(), [&](QWidget* modal) {
            opened = modal->objectName();
            static_cast<QDialog*>(modal)->reject();
        });
        Select(2);
        m_window->OnListDoubleClick(2);
        QCOMPARE(opened, QString("firmwareDialog"));
        // −1 stands for a double click below every line.
        m_window->OnListDoubleClick(-1);  // under no line: nothing happens
        QCOMPARE(m_urls.opened.size(), 1);
    }

    void acceptedNetworkSettingsGoToTheWorkerOnce() {
        Found(Camera("AWAY", "10.0.0.5", 0, 1));
        QVERIFY(DoubleClick(0, Reject));
        // Cancelling the dialog sends nothing to the camera.
        QVERIFY2(!ReceiveDatagram(m_camera->socket.Get(), 300), "Return sends nothing");

        QVERIFY(DoubleClick(0, [](QWidget* modal) {
            modal->findChild<QLineEdit*>("ipAddressEdit")->setText("10.0.0.50");
            modal->findChild<QLineEdit*>("passwordEdit")->setText("secret");
            QTest::mouseClick(modal->findChild<QPushButton*>("setButton"), Qt::LeftButton);
        }));
        // One 82-byte set-network request, then a 27-byte search the worker sends unprompted.
        const auto request = ReceiveDatagram(m_camera->socket.Get(), 5000);
        QVERIFY(request && request->size() == 82);
        const auto search = ReceiveDatagram(m_camera->socket.Get(), 5000);
        QVERIFY2(search && search->size() == 27, "the worker searches by itself");
        QVERIFY2(!ReceiveDatagram(m_camera->socket.Get(), 300), "and once only");
        // The line under the list follows the change until the camera shows it.
        auto* status = m_window->findChild<QLabel*>("restartStatus");
        QVERIFY(status->isVisible());
        QCOMPARE(status->text(), QString("AWAY: new network settings sent; waiting for the "
                                         "camera to answer with them\u2026"));
        // Five searches in which the camera still shows its old address.
        for (int search = 0; search < 5; ++search) {
            Search({Camera("AWAY", "10.0.0.5", 0, 1)});
        }
        QVERIFY2(status->text().startsWith("AWAY: did not show the new settings within 4 "
                                           "searches; it shows 10.0.0.5"),
                 qPrintable(status->text()));
    }

    void aCompletedUpgradeAsksForASearchAtOnce() {
        UpgradeCamera upgrades;
        QVERIFY(upgrades.opened);
        CameraRecord camera = upgrades.Record();
        Found(camera);

        QTemporaryDir files;
        const QString image = files.filePath("system.bin");
        // A small file, enough for the fake camera to take as the upload.
        std::ofstream(image.toStdString(), std::ios::binary) << "BNEG and the rest";
        QVERIFY(DoubleClick(0, Reject));
        // Cancelling the firmware dialog asks the worker for no search.
        QVERIFY2(!ReceiveDatagram(m_camera->socket.Get(), 300), "Return asks for nothing");
        CImageFileChooser::SetNextAnswer(image);
        QVERIFY(DoubleClick(0, [](QWidget* modal) {
            modal->findChild<QLineEdit*>("passwordEdit")->setText("secret");
            QTest::mouseClick(modal->findChild<QPushButton*>("upgradeSystemButton"),
                              Qt::LeftButton);
        }));
        // After the upload the window asks for exactly one search and shows no message.
        const auto search = ReceiveDatagram(m_camera->socket.Get(), 5000);
        QVERIFY(search && search->size() == 27);
        QVERIFY(!ReceiveDatagram(m_camera->socket.Get(), 300));
        QVERIFY(CMessageBox::TakeRecorded().empty());

        // The line under the list follows the camera through its restart;
        // the camera's own line keeps its text.
        auto* status = m_window->findChild<QLabel*>("restartStatus");
        QVERIFY(status != nullptr && status->isVisible());
        QCOMPARE(status->text(),
                 QString("CAM1: image delivered; waiting for the camera to restart\u2026"));
        const QString line = Lines()[0];
        // One answer and then two misses move the status from delivered to restarting.
        Search({camera});
        Search({});
        Search({});
        QCOMPARE(status->text(),
                 QString("CAM1: restarting; waiting for the camera to come back\u2026"));
        CameraRecord back = camera;
        // The camera comes back with a new system version, which the status reports alongside the
        // old one.
        back.systemVersion = inet_addr("2.0.0.0");
        Search({back});
        // The camera's line may already be gone after the misses. If it is still there, its text
        // is unchanged.
        QVERIFY(Lines().isEmpty() || Lines()[0] == line);
        Search({back});
        QVERIFY2(status->text().startsWith("CAM1: back after "), qPrintable(status->text()));
        QVERIFY(status->text().endsWith(" s with system firmware 2.0.0.0 (was 0.0.0.0)"));
        QCOMPARE(QAccessible::queryAccessibleInterface(status)->text(QAccessible::Name),
                 status->text());
    }

    void reportsOnlyTheResultsThatMeanSomething() {
        // 0xFFFE is a camera's result like any other, not the worker's -2.
        for (const int code : {0, 2, 3, 4, 7, 0xFFFD, 0xFFFE, 1000}) {
            // Every code goes through the 16-bit type the session takes.
            m_window->Session().OnSetNetworkResult(static_cast<std::uint16_t>(code));
        }
        QVERIFY(CMessageBox::TakeRecorded().empty());
        for (const int code : {1, 5, 6}) {
            m_window->Session().OnSetNetworkResult(static_cast<std::uint16_t>(code));
        }
        QCOMPARE(CMessageBox::TakeRecorded(),
                 (std::vector<int>{IDS_INCORRECT_PASSWORD, IDS_INCORRECT_PASSWORD,
                                   IDS_INCORRECT_PASSWORD}));
        QVERIFY(m_window->isVisible());
    }

    void aStormOfWrongPasswordResultsShowsOneBoxAtATime() {
        // While the box is up, more results arrive and are handled.
        int depth = 0;
        int deepest = 0;
        // The callback plays the box's own event loop. It posts fifty more wrong-password results
        // and handles them before the box closes.
        CMessageBox::StartRecording([&](int) {
            deepest = std::max(deepest, ++depth);
            for (int i = 0; i < 50; ++i) {
                m_window->Session().PostSetNetworkResult(1);
            }
            QCoreApplication::processEvents();
            --depth;
        });
        m_window->Session().OnSetNetworkResult(1);
        // No second box opened while the first was up, and only one was recorded for all 51
        // results.
        QCOMPARE(deepest, 1);
        QCOMPARE(CMessageBox::TakeRecorded(), std::vector<int>{IDS_INCORRECT_PASSWORD});
        // Drops whatever of the fifty is still queued, so it cannot reach the next test.
        QCoreApplication::removePostedEvents(m_window.get());
        // Keeps recording, without the re-entrant callback.
        CMessageBox::StartRecording();
    }

    void aSocketErrorEndsTheProgramThroughTheShutdown() {
        Found(Camera("AWAY", "10.0.0.5", 0, 1));
        // A camera dialog is open when the error comes: it ends first and
        // its result is not acted on.
        QTimer::singleShot(0, m_window.get(), [this] {
            WhenModal(m_timers.get(), [this](QWidget* modal) {
                modal->findChild<QLineEdit*>("passwordEdit")->setText("secret");
                m_window->Session().PostSocketError();
            });
            Select(0);
            m_window->OnListDoubleClick(0);
        });
        const int result = m_window->exec();
        // The socket error ends the window as a rejection, shows one socket-error box, and empties
        // both the records and the list.
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(CMessageBox::TakeRecorded(), std::vector<int>{IDS_SOCKET_ERROR});
        QVERIFY(Lines().isEmpty());
        QVERIFY(m_window->Records().empty());
        // The worker has stopped: nothing more comes from it.
        ReceiveDatagram(m_camera->socket.Get(), 100);  // its first search
        QVERIFY(!ReceiveDatagram(m_camera->socket.Get(), 300));
    }

    // SIGTERM and SIGINT reach the window as reject(), as the close box does.
    // Network Settings is open and filled in: it closes with the window,
    // and pressing Set in it, were it still there, sends nothing.
    void anEndWithNetworkSettingsOpenClosesThemAndSendsNothing() {
        Found(Camera("AWAY", "10.0.0.5", 0, 1));
        QPointer<QWidget> settings;
        bool shownAfterTheEnd = false;
        QTimer::singleShot(0, m_window.get(), [&] {
            WhenModal(m_timers.get(), [&](QWidget* modal) {
                settings = modal;
                modal->findChild<QLineEdit*>("ipAddressEdit")->setText("10.0.0.50");
                modal->findChild<QLineEdit*>("passwordEdit")->setText("secret");
                m_window->reject();
                // Read right after reject. If the dialog were still up, Set would be pressed, and
                // the check below would catch the request.
                shownAfterTheEnd = settings && settings->isVisible();
                if (shownAfterTheEnd) {
                    QTest::mouseClick(modal->findChild<QPushButton*>("setButton"), Qt::LeftButton);
                }
            });
            Select(0);
            m_window->OnListDoubleClick(0);
        });
        QCOMPARE(m_window->exec(), int(QDialog::Rejected));
        QVERIFY2(!shownAfterTheEnd, "Network Settings stayed on screen after the end");
        // Drains every datagram until 300 ms pass with none, and fails on any that has a
        // set-network request's size.
        while (const auto datagram = ReceiveDatagram(m_camera->socket.Get(), 300)) {
            QVERIFY2(datagram->size() != 82, "a set-network request went out after the end");
        }
    }

    // A second copy hands over, the worker fails and the program is asked
    // to end (SIGTERM) while an image is on its way: all wait until the
    // upload has ended (here a camera that stops reading holds it for three
    // seconds).
    void aSocketErrorOrAnEndDuringAnUploadWaitsForItToEnd() {
        UpgradeCamera upgrades(fakecam::UpgradeFault::StopReading);
        QVERIFY(upgrades.opened);
        Found(upgrades.Record());
        QTemporaryDir files;
        const QString image = files.filePath("system.bin");
        // A 64 MiB image, so the upload is still running 500 ms in while the fake camera stops
        // reading.
        std::ofstream(image.toStdString(), std::ios::binary)
            << "BNEG" << std::string(64 << 20, 'q');
        CImageFileChooser::SetNextAnswer(image);
        QPointer<CFirmwareDlg> firmware;
        std::vector<bool> firmwareShown;  // at each message
        CMessageBox::StartRecording(
            [&](int) { firmwareShown.push_back(firmware && firmware->isVisible()); });
        bool askedDuringUpload = false;
        QTimer::singleShot(0, m_window.get(), [&] {
            WhenModal(m_timers.get(), [&](QWidget* modal) {
                firmware = qobject_cast<CFirmwareDlg*>(modal);
                modal->findChild<QLineEdit*>("passwordEdit")->setText("secret");
                QTest::mouseClick(modal->findChild<QPushButton*>("upgradeSystemButton"),
                                  Qt::LeftButton);
                // After half a second of upload, a hand-over, a worker failure and an end request
                // arrive together.
                QTimer::singleShot(500, m_timers.get(), [&] {
                    askedDuringUpload = firmware && firmware->Uploading();
                    m_window->ShowAndRaise();  // a second copy hands over
                    m_window->Session().PostSocketError();
                    m_window->reject();
                });
            });
            Select(0);
            m_window->OnListDoubleClick(0);
        });
        const int result = m_window->exec();
        QVERIFY(askedDuringUpload);
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(CMessageBox::TakeRecorded(),
                 (std::vector<int>{IDS_SOCKET_ERROR, IDS_SOCKET_ERROR}));
        // The upload's own failure first, over its dialog; then the worker's.
        QCOMPARE(firmwareShown, (std::vector<bool>{true, false}));
    }

    void aSocketErrorClosesTheFileChooserAndNoUploadStarts() {
        UpgradeCamera upgrades;
        QVERIFY(upgrades.opened);
        CameraRecord camera = upgrades.Record();
        Found(camera);
        QTemporaryDir files;
        const QString image = files.filePath("system.bin");
        std::ofstream(image.toStdString(), std::ios::binary) << "BNEG and the rest";

        // The real chooser is up when the worker fails; should it stay, a
        // user would go on and pick the image.
        QTimer::singleShot(0, m_window.get(), [&] {
            WhenModal(m_timers.get(), [&](QWidget* firmware) {
                // The chooser watcher is set up before Upgrade is clicked, because the click opens
                // the chooser modally inside this callback.
                WhenModal(m_timers.get(), [&](QWidget* chooser) {
                    QVERIFY(qobject_cast<QFileDialog*>(chooser) != nullptr);
                    m_window->Session().PostSocketError();
                    // Plays a user who, 300 ms later, picks the image in a chooser that is still
                    // open.
                    QTimer::singleShot(300, m_timers.get(), [&, chooser = QPointer(chooser)] {
                        if (chooser && chooser->isVisible()) {
                            auto* dialog = static_cast<QFileDialog*>(chooser.data());
                            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(image);
                            static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
                        }
                    });
                });
                firmware->findChild<QLineEdit*>("passwordEdit")->setText("secret");
                QTest::mouseClick(firmware->findChild<QPushButton*>("upgradeSystemButton"),
                                  Qt::LeftButton);
            });
            Select(0);
            m_window->OnListDoubleClick(0);
        });
        const int result = m_window->exec();
        // Waits beyond the 300 ms at which the simulated pick would have come.
        QTest::qWait(400);  // past the moment a user would have picked the image
        // Gives any upload that did start 500 ms to reach the fake camera.
        const bool uploaded = upgrades.listener.WaitForUpload(500).has_value();
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(CMessageBox::TakeRecorded(), std::vector<int>{IDS_SOCKET_ERROR});
        QVERIFY2(!uploaded, "an upload ran after the program decided to end");
    }

    void theMenuShowsItsAmpersandAsWritten() {
        // What a screen reader reads, and what the menu draws: Qt takes a
        // single '&' as a shortcut mark, which takes the '&' away.
        QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(&m_window->Menu());
        QVERIFY(menu != nullptr);
        QCOMPARE(menu->childCount(), 8);
        QCOMPARE(menu->child(0)->text(QAccessible::Name), QString("Access IP Camera"));
        QCOMPARE(menu->child(1)->text(QAccessible::Name), QString("Network Settings"));
        QCOMPARE(menu->child(2)->text(QAccessible::Name), QString("Firmware Version & Upgrade"));
    }

    void hidingTheWindowDoesNotEndIt() {
        bool running = false;
        QTimer::singleShot(0, m_window.get(), [&] {
            m_window->hide();  // as minimising to the tray does
            QTimer::singleShot(100, m_window.get(), [&] {
                running = true;
                // The callback running at all shows that hiding the window left exec's loop going.
                m_window->ShowAndRaise();
                m_window->reject();
            });
        });
        QCOMPARE(m_window->exec(), int(QDialog::Rejected));
        QVERIFY(running);
    }

    void enterAndEscapeEndTheWindow_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(QDialog::Accepted);
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(QDialog::Rejected);
    }
    void enterAndEscapeEndTheWindow() {
        QFETCH(int, key);
        QFETCH(int, result);
        // Queued to run inside exec, where the key ends the window with the given result.
        QTimer::singleShot(0, m_window.get(),
                           [this, key] { QTest::keyClick(List(), Qt::Key(key)); });
        QCOMPARE(m_window->exec(), result);
    }
};

// Creates the application, runs each private slot as a test, and calls init and cleanup around
// each one. The moc include is needed because the Q_OBJECT classes live in this source file.
QTEST_MAIN(MainDlgTest)
#include "main_dlg_test.moc"
