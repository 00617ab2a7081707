// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/firmware_dlg.h"

#include <arpa/inet.h>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "protocol/text_field.h"
#include "qt/image_file_chooser.h"
#include "qt/message_box.h"
#include "res/string_table.h"
#include "tests/qt_dialog_session.h"
#include "tools/fakecam/upgrade_listener.h"

using namespace vantrel;

namespace {

// Counts entries in /proc/self/fd. The iterator's own open directory is among them each time, so a
// count is only compared with another taken the same way.
int OpenDescriptors() {
    return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                          std::filesystem::directory_iterator{}));
}

}  // namespace

// Qt Test runs init before and cleanup after each private slot, so every test starts with a new
// dialog and no camera.
class FirmwareDlgTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_files;
    // Its m_firmware points at the current dialog; cleanup clears it before that dialog is freed.
    test::QtDialogSession m_session;
    std::unique_ptr<CFirmwareDlg> m_dialog;
    std::unique_ptr<fakecam::CUpgradeListener> m_camera;
    // Set by cleanup to end the listener's Run loop on m_serving; init clears it for the next
    // camera.
    std::atomic<bool> m_stop{false};
    std::thread m_serving;
    // fakecam writes its log to /dev/null; fclose runs when the fixture is destroyed.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> m_log{std::fopen("/dev/null", "w"),
                                                          &std::fclose};

    template <typename T>
    T* Find(const char* name) {
        // Looks a widget up by objectName among the dialog's children.
        return m_dialog->findChild<T*>(name);
    }
    void Click(const char* name) { QTest::mouseClick(Find<QPushButton>(name), Qt::LeftButton); }
    // The session runs on a thread of its own; "Return" comes back with
    // the dialog's buttons once it has ended.
    void WaitForSession() {
        QTRY_VERIFY_WITH_TIMEOUT(Find<QPushButton>("returnButton")->isEnabled(), 30000);
    }
    QString File(const char* name, const QByteArray& bytes) {
        const QString path = m_files.filePath(name);
        // The write is given an explicit size, so images holding NUL bytes are written whole.
        std::ofstream(path.toStdString(), std::ios::binary).write(bytes.data(), bytes.size());
        return path;
    }
    // The listener answers as a copy of the dialog's own camera record. The port it reports after
    // Open is in host order, so it is stored in the record with htons. Call at most once per test:
    // a second call would assign a new thread to a joinable m_serving, which terminates the
    // program. The fault loop below calls cleanup first for this reason.
    void StartCamera(fakecam::UpgradeFault fault = fakecam::UpgradeFault::None) {
        CameraRecord camera = m_dialog->m_record;
        camera.httpPort = 0;
        fakecam::UpgradeOptions options;
        options.bindAddress = htonl(INADDR_LOOPBACK);
        options.fault = fault;
        options.keepImage = true;
        m_camera = std::make_unique<fakecam::CUpgradeListener>(camera, options, m_log.get());
        QVERIFY(m_camera->Open());
        m_dialog->m_record.httpPort = htons(m_camera->Port());
        m_serving = std::thread([this] { m_camera->Run(m_stop); });
    }

  private slots:
    // Message boxes are recorded, not shown, until cleanup stops recording.
    void init() {
        CMessageBox::StartRecording();
        m_dialog = std::make_unique<CFirmwareDlg>(m_session.m_session);
        m_session.m_firmware = m_dialog.get();
        CameraRecord& record = m_dialog->m_record;
        StoreFieldText(record.id, "CAM1");
        StoreFieldText(record.alias, "Door");
        StoreFieldText(record.password, "secret");  // the camera's own, for fakecam
        record.ip = htonl(INADDR_LOOPBACK);
        const std::uint8_t system[4] = {1, 2, 3, 4};
        std::memcpy(&record.systemVersion, system, 4);
        record.appVersion = 0;
        // A matching subnet leaves the upgrade controls enabled; the next test clears it.
        record.subnetMatch = 1;
        m_dialog->OnInitDialog();
        m_dialog->show();
        m_stop = false;
    }
    void cleanup() {
        // The serving thread is stopped and joined before the listener it uses is destroyed. The
        // session's pointer is cleared before the dialog it points at is freed.
        m_stop = true;
        if (m_serving.joinable()) {
            m_serving.join();
        }
        m_camera.reset();
        m_session.m_firmware = nullptr;
        m_dialog.reset();
        CMessageBox::StopRecording();
    }

    void theDialogIsWideEnoughForItsWholeTitle() {
        // Twenty-one wide letters make a long title. OnInitDialog runs again so the width is
        // worked out for it; the dialog must be at least the bold title's advance plus 100 pixels.
        StoreFieldText(m_dialog->m_record.alias, "WWWWWWWWWWWWWWWWWWWWW");
        m_dialog->OnInitDialog();
        QFont bold = m_dialog->font();
        bold.setBold(true);
        const int title = QFontMetrics(bold).horizontalAdvance(m_dialog->windowTitle());
        QTRY_VERIFY(m_dialog->width() >= title + 100);
    }

    void showsTheVersionsAndBlocksAForeignSubnet() {
        QCOMPARE(m_dialog->windowTitle(), QString("Door Firmware Version & Upgrade"));
        QCOMPARE(Find<QLineEdit>("systemVersionEdit")->text(), QString("1.2.3.4"));
        QCOMPARE(Find<QLineEdit>("appVersionEdit")->text(), QString("0.0.0.0"));
        QVERIFY(!Find<QLineEdit>("systemVersionEdit")->isEnabled());
        QVERIFY(Find<QPushButton>("upgradeSystemButton")->isEnabled());
        QVERIFY(!Find<QProgressBar>("uploadProgressBar")->isVisible());

        // With no subnet match, the password and both upgrade buttons are disabled. The password
        // label and Return stay enabled.
        m_dialog->m_record.subnetMatch = 0;
        m_dialog->OnInitDialog();
        QVERIFY(!Find<QLineEdit>("passwordEdit")->isEnabled());
        QVERIFY(!Find<QPushButton>("upgradeSystemButton")->isEnabled());
        QVERIFY(!Find<QPushButton>("upgradeApplicationButton")->isEnabled());
        QVERIFY(Find<QLabel>("passwordLabel")->isEnabled());
        QVERIFY(Find<QPushButton>("returnButton")->isEnabled());
    }

    void aCancelledChoiceStillCutsThePassword() {
        // Fourteen characters are typed and eleven remain, both in the edit and in the record. No
        // file was chosen, no message is shown and the result stays 0.
        Find<QLineEdit>("passwordEdit")->setText("abcdefghijklmn");
        CImageFileChooser::SetNextAnswer(std::nullopt);
        Click("upgradeApplicationButton");
        QCOMPARE(Find<QLineEdit>("passwordEdit")->text(), QString("abcdefghijk"));
        QCOMPARE(QByteArray(m_dialog->m_record.password), QByteArray("abcdefghijk"));
        QVERIFY(CMessageBox::TakeRecorded().empty());
        QCOMPARE(m_dialog->result(), 0);
    }

    void testsEachImagesMarkAndClosesTheFile() {
        // Eight bytes, then the 21-byte mark, make 29. The rows give "BNE" (short of "BNEG"),
        // lowercase "bneg", and an application image to the system button. They give the
        // application button app.left(28), which loses the mark's last byte, and a system image.
        const QByteArray app = QByteArray(8, 'x') + "UPGRADE APP_WARE FILE";
        struct Row {
            const char* button;
            QByteArray bytes;
            int message;
        };
        const Row rows[] = {
            {"upgradeSystemButton", "BNE", IDS_BAD_SYSTEM_IMAGE},
            {"upgradeSystemButton", "bneg", IDS_BAD_SYSTEM_IMAGE},
            {"upgradeSystemButton", app, IDS_BAD_SYSTEM_IMAGE},
            {"upgradeApplicationButton", app.left(28), IDS_BAD_APP_IMAGE},
            {"upgradeApplicationButton", QByteArray("BNEG") + QByteArray(40, 0), IDS_BAD_APP_IMAGE},
        };
        // All opened images must be closed again, so the count after every attempt matches this
        // one.
        const int before = OpenDescriptors();
        for (const Row& row : rows) {
            CImageFileChooser::SetNextAnswer(File("image.bin", row.bytes));
            Click(row.button);
            QCOMPARE(CMessageBox::TakeRecorded(), std::vector<int>{row.message});
        }
        // A file that is not there, and a folder (it opens, then fails its
        // first read), fail to open; neither is an image with a wrong mark.
        for (const char* button : {"upgradeSystemButton", "upgradeApplicationButton"}) {
            for (const QString& path : {m_files.filePath("missing.bin"), m_files.path()}) {
                CImageFileChooser::SetNextAnswer(path);
                Click(button);
                QCOMPARE(CMessageBox::TakeRecorded(), std::vector<int>{IDS_FILE_OPEN_FAILED});
            }
        }
        QCOMPARE(OpenDescriptors(), before);
        QVERIFY(m_dialog->isVisible());
    }

    // The image is 8 + 21 + 3000 = 3029 bytes. The fakecam password is "secret", so the session
    // ends Accepted, with the bar hidden and the password shown again.
    void uploadsAnImageAndEndsWithOk() {
        StartCamera();
        Find<QLineEdit>("passwordEdit")->setText("secret");
        const QByteArray image =
            QByteArray(8, 'a') + "UPGRADE APP_WARE FILE" + QByteArray(3000, 'z');
        CImageFileChooser::SetNextAnswer(File("app.bin", image));
        Click("upgradeApplicationButton");
        WaitForSession();
        QVERIFY(CMessageBox::TakeRecorded().empty());
        QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
        QVERIFY(!Find<QProgressBar>("uploadProgressBar")->isVisibleTo(m_dialog.get()));
        QVERIFY(Find<QLineEdit>("passwordEdit")->isVisibleTo(m_dialog.get()));
        // The listener keeps the image (keepImage), so the upload can be checked as complete and
        // byte for byte equal.
        const auto upload = m_camera->WaitForUpload(5000);
        QVERIFY(upload && upload->complete);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(upload->image.data()),
                            static_cast<int>(upload->image.size())),
                 image);
        // "BNEG" and nothing else is a whole system image.
        m_dialog->setResult(0);
        CImageFileChooser::SetNextAnswer(File("system.bin", "BNEG"));
        Click("upgradeSystemButton");
        WaitForSession();
        QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    }

    // The refused try leaves the button enabled. The second try, on the same listener with the
    // right password, must then succeed.
    void aWrongPasswordLeavesTheButtonReadyForAnotherTry() {
        StartCamera();
        Find<QLineEdit>("passwordEdit")->setText("guess");
        CImageFileChooser::SetNextAnswer(File("system.bin", "BNEG1234"));
        Click("upgradeSystemButton");
        WaitForSession();
        QCOMPARE(CMessageBox::TakeRecorded(), std::vector<int>{IDS_INCORRECT_PASSWORD});
        QCOMPARE(m_dialog->result(), 0);
        QVERIFY(Find<QPushButton>("upgradeSystemButton")->isEnabled());
        Find<QLineEdit>("passwordEdit")->setText("secret");
        CImageFileChooser::SetNextAnswer(File("system.bin", "BNEG1234"));
        Click("upgradeSystemButton");
        WaitForSession();
        QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    }

    // Every fault fakecam has, through the dialog: one message, shown while
    // the bar (if the upload had begun) still stands, and undone after it.
    void eachFaultShowsItsMessageOverTheBarThenUndoesIt() {
        using fakecam::UpgradeFault;
        struct Row {
            UpgradeFault fault;
            int message;
            bool barAtMessage;
        };
        // Only CloseMidUpload fails after the bar has appeared; every earlier fault ends before
        // the upload begins.
        const Row rows[] = {
            {UpgradeFault::Silent, IDS_NO_ECHO, false},
            {UpgradeFault::CloseAfterLogin, IDS_DISCONNECTED, false},
            {UpgradeFault::ResetAfterLogin, IDS_DISCONNECTED, false},
            {UpgradeFault::OtherId, IDS_WRONG_CAMERA, false},
            {UpgradeFault::Busy, IDS_CAMERA_BUSY, false},
            {UpgradeFault::RejectPassword, IDS_INCORRECT_PASSWORD, false},
            {UpgradeFault::WrongMagic, IDS_UNKNOWN_ECHO, false},
            {UpgradeFault::WrongOp, IDS_UNKNOWN_ECHO, false},
            {UpgradeFault::ShortReply, IDS_UNKNOWN_ECHO, false},
            {UpgradeFault::CloseMidUpload, IDS_SOCKET_ERROR, true},
        };
        // 16 << 20 is 16 MiB after the "BNEG" mark, large enough that a fault is met after the
        // upload has begun.
        const QString image = File("big.bin", "BNEG" + QByteArray(16 << 20, 'q'));
        for (const Row& row : rows) {
            // Each row gets a new dialog and camera; cleanup also joins the last row's thread
            // before StartCamera assigns a new one.
            cleanup();
            init();
            StartCamera(row.fault);
            Find<QLineEdit>("passwordEdit")->setText("secret");
            std::vector<bool> barShown;
            // The callback runs at each message. It rejects as the close box would, then notes
            // whether the bar shows and the password is hidden. The dialog must still be visible
            // after the run.
            CMessageBox::StartRecording([&](int) {
                m_dialog->reject();  // the close box, before the run has ended
                barShown.push_back(
                    Find<QProgressBar>("uploadProgressBar")->isVisibleTo(m_dialog.get()) &&
                    !Find<QLineEdit>("passwordEdit")->isVisibleTo(m_dialog.get()));
            });
            CImageFileChooser::SetNextAnswer(image);
            Click("upgradeSystemButton");
            WaitForSession();
            QCOMPARE(CMessageBox::TakeRecorded(), std::vector<int>{row.message});
            QCOMPARE(barShown, std::vector<bool>{row.barAtMessage});
            QVERIFY(!Find<QProgressBar>("uploadProgressBar")->isVisibleTo(m_dialog.get()));
            QVERIFY(Find<QLabel>("passwordLabel")->isVisibleTo(m_dialog.get()));
            QCOMPARE(m_dialog->result(), 0);
            QVERIFY(m_dialog->isVisible());
        }
    }

    // A camera that stops reading holds the upload for three seconds: the
    // dialog goes on answering, and nothing in it cuts the upload short.
    void theDialogLivesThroughAnUploadAndCannotBreakItOff() {
        // The camera stops reading, so the 64 MiB image stalls in flight until the upload fails.
        StartCamera(fakecam::UpgradeFault::StopReading);
        Find<QLineEdit>("passwordEdit")->setText("secret");
        CImageFileChooser::SetNextAnswer(File("big.bin", "BNEG" + QByteArray(64 << 20, 'q')));
        Click("upgradeSystemButton");
        // Waits up to 10 s for the upload to begin with its bar shown; while it runs, all three
        // buttons are disabled.
        QTRY_VERIFY_WITH_TIMEOUT(
            m_dialog->Uploading() && Find<QProgressBar>("uploadProgressBar")->isVisible(), 10000);
        QVERIFY(!Find<QPushButton>("upgradeSystemButton")->isEnabled());
        QVERIFY(!Find<QPushButton>("upgradeApplicationButton")->isEnabled());
        QVERIFY(!Find<QPushButton>("returnButton")->isEnabled());
        // Ticks counted while the image is on its way: none would come in a
        // loop held by the upload, however long the test waited.
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] { ticks += m_dialog->Uploading() ? 1 : 0; });
        timer.start(50);
        // The close box, Escape and reject are each tried; the dialog must stay visible and still
        // uploading.
        m_dialog->close();  // the close box
        QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
        m_dialog->reject();
        QVERIFY(m_dialog->isVisible());
        QVERIFY(m_dialog->Uploading());
        // Ten ticks at 50 ms is 500 ms of a turning loop. The wait also ends if the upload stops
        // first, and the check after it tells the two apart.
        QTRY_VERIFY2_WITH_TIMEOUT(ticks >= 10 || !m_dialog->Uploading(), "the upload never ended",
                                  30000);
        QVERIFY2(ticks >= 10, "the event loop did not turn during the upload");
        QVERIFY(m_dialog->isVisible());
        WaitForSession();
        // The stalled upload ends with one socket error, and the system button is enabled again.
        QCOMPARE(CMessageBox::TakeRecorded(), std::vector<int>{IDS_SOCKET_ERROR});
        QVERIFY(!m_dialog->Uploading());
        QVERIFY(Find<QPushButton>("upgradeSystemButton")->isEnabled());
        // Once no upload is running, reject closes the dialog.
        m_dialog->reject();
        QVERIFY(!m_dialog->isVisible());
    }
};

// QTEST_MAIN supplies main, which runs each private slot between init and cleanup. The moc include
// supplies Q_OBJECT's code for a class defined in a .cpp file.
QTEST_MAIN(FirmwareDlgTest)
#include "firmware_dlg_test.moc"
