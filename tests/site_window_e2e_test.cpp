// SPDX-License-Identifier: GPL-3.0-or-later
// A whole site from the window, with its real worker on port 10000 in the
// test LAN that tests/testlan.sh builds: twelve cameras out of the box on
// one address, six on each segment, set up first by a range and then by a
// plan, and eight of them upgraded four at a time.

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "qt/batch_upgrade_dlg.h"
#include "qt/file_chooser.h"
#include "qt/main_dlg.h"
#include "qt/message_box.h"
#include "qt/site_dlg.h"
#include "res/resource_ids.h"
#include "tests/fakecam_process.h"
#include "tests/when_modal.h"

using namespace vantrel;

namespace {

// Two segments of six make the twelve cameras.
constexpr int PER_SEGMENT = 6;

// The cameras of one segment, all on the factory address, each with an
// upload side on a port of its own; after an image they restart.
std::vector<std::string> Cameras(char segment) {
    // These arguments apply to every camera the process serves: each restarts 1500 after an
    // upgrade and then reports version 2.0.0.0.
    std::vector<std::string> args = {"--upgrade", "--restart-after-upgrade", "1500",
                                     "--upgraded-version", "2.0.0.0"};
    for (int i = 1; i <= PER_SEGMENT; ++i) {
        const std::string name = std::string(1, segment) + std::to_string(i);
        args.push_back("--camera");
        // Ids run SITEA1 to SITEA6 and names Mast A1 to Mast A6; both segments use upload ports
        // 8001 to 8006, kept apart by their separate namespaces.
        args.push_back("id=SITE" + name + ",name=Mast " + name +
                       ",ip=192.168.1.10,mask=255.255.255.0,gateway=192.168.1.1,"
                       "dns=192.168.1.1,password=pw,system=1.0.0.1,port=" +
                       std::to_string(8000 + i));
    }
    return args;
}

QStringList Column(QTableWidget* table, int column) {
    QStringList cells;
    for (int row = 0; row < table->rowCount(); ++row) {
        // A missing cell counts as an empty string, so the list always has one entry per row.
        cells << (table->item(row, column) ? table->item(row, column)->text() : QString());
    }
    return cells;
}

}  // namespace

class SiteWindowLanTest : public QObject {
    Q_OBJECT

    std::unique_ptr<CMainDlg> m_window;
    // One fake camera process per segment, each started in that segment's namespace.
    std::unique_ptr<test::FakecamProcess> m_segmentA, m_segmentB;
    // The plan and the image are written here, and the directory goes with the test object.
    QTemporaryDir m_files;

    CCameraList* List() { return m_window->findChild<CCameraList*>("cameraList"); }
    QStringList Lines() {
        QStringList lines;
        for (int i = 0; i < List()->count(); ++i) {
            lines << List()->LineText(i);
        }
        // Sorted, so checks do not depend on the order the list shows.
        lines.sort();
        return lines;
    }
    void SelectAll() {
        // The list needs focus for Ctrl+A to reach it.
        List()->setFocus();
        QTest::keyClick(List(), Qt::Key_A, Qt::ControlModifier);
    }
    void Command(int commandId) {
        // The right-button handler runs first, as a right click would; the menu is hidden so only
        // the command's dialog is left open.
        m_window->OnListRightButton({1, 1});
        m_window->Menu().hide();
        m_window->OnCommand(commandId);
    }
    // Runs the site dialog: what fill does, then Apply, then waits for
    // every row to say "changed".
    void SetUp(const std::function<void(QWidget*)>& fill) {
        // Owns the timers WhenModal starts, so they go when SetUp returns.
        QObject timers;
        bool allChanged = false;
        // The callback runs once the modal dialog is open; it is set up before Command, which
        // blocks while that dialog runs.
        test::WhenModal(&timers, [&](QWidget* modal) {
            // The guard closes the dialog even when a QTRY or QVERIFY fails and returns early;
            // otherwise the modal loop, and with it the test, would never end.
            const auto closing = qScopeGuard([modal] { static_cast<QDialog*>(modal)->reject(); });
            fill(modal);
            auto* apply = modal->findChild<QPushButton*>("applyButton");
            // Apply stays disabled until the rows have been checked, which can take several
            // seconds.
            QTRY_VERIFY_WITH_TIMEOUT(apply->isEnabled(), 8000);
            modal->findChild<QLineEdit*>("passwordEdit")->setText("pw");
            QTest::mouseClick(apply, Qt::LeftButton);
            auto* table = modal->findChild<QTableWidget*>("planTable");
            // Column 4 holds each row's state; all twelve must read "changed" within 15 seconds.
            QTRY_COMPARE_WITH_TIMEOUT(Column(table, 4), QStringList(12, "changed"), 15000);
            allChanged = true;
        });
        SelectAll();
        Command(ID_NETWORK_SETTINGS);
        // Still false if the callback returned early on a failed check.
        QVERIFY(allChanged);
    }

  private slots:
    void init() {
        if (test::Environment("TESTLAN_HOST_NS").empty()) {
            // The namespace variables are set only by that script.
            QSKIP("runs inside tests/testlan.sh only");
        }
        // Message boxes are recorded instead of shown, so the test can assert that none appeared.
        CMessageBox::StartRecording();
        m_segmentA = std::make_unique<test::FakecamProcess>(test::Environment("TESTLAN_CAM_A_NS"),
                                                            Cameras('A'));
        m_segmentB = std::make_unique<test::FakecamProcess>(test::Environment("TESTLAN_CAM_B_NS"),
                                                            Cameras('B'));
        for (auto* segment : {m_segmentA.get(), m_segmentB.get()}) {
            // Each process prints this line once its cameras listen.
            QVERIFY(segment->WaitForOutput("cameras on UDP port 10000"));
        }
        m_window = std::make_unique<CMainDlg>();
        m_window->show();
        m_window->OnInitDialog();
    }
    void cleanup() {
        // The window goes before the fake cameras it talks to.
        m_window.reset();
        m_segmentA.reset();
        m_segmentB.reset();
        CMessageBox::StopRecording();
    }

    void twelveNewCamerasAreSetUpByARangeThenByAPlanAndEightUpgraded() {
        // All twelve show although they share one address, since each answers from its own
        // segment.
        QTRY_COMPARE_WITH_TIMEOUT(Lines().size(), 2 * PER_SEGMENT, 8000);
        QVERIFY(Lines().front().contains("subnet does not match"));

        // A range puts all twelve on the first segment's subnet, in list order.
        SetUp([](QWidget* modal) {
            modal->findChild<QLineEdit*>("firstAddressEdit")->setText("10.71.1.101");
            modal->findChild<QLineEdit*>("maskEdit")->setText("255.255.255.0");
            modal->findChild<QLineEdit*>("gatewayEdit")->setText("10.71.1.1");
        });
        QTRY_VERIFY_WITH_TIMEOUT(Lines().filter("http://10.71.1.1").size() == 12, 8000);

        // Then a plan, as a spreadsheet saves it, puts each segment's
        // cameras on their own segment's subnet.
        const QString plan = m_files.filePath("site.csv");
        {
            // Binary mode keeps the CRLF line ends exactly as written.
            std::ofstream file(plan.toStdString(), std::ios::binary);
            file << "\xef\xbb\xbfid,ip,mask,gateway\r\n";
            for (const char segment : {'A', 'B'}) {
                const std::string subnet = segment == 'A' ? "10.71.1." : "10.71.2.";
                for (int i = 1; i <= PER_SEGMENT; ++i) {
                    file << "\"SITE" << segment << i << "\"," << subnet << 120 + i
                         << ",255.255.255.0," << subnet << "1\r\n";
                }
            }
        }
        SetUp([&](QWidget* modal) {
            CFileChooser::SetNextAnswer(plan);
            QTest::mouseClick(modal->findChild<QPushButton*>("loadPlanButton"), Qt::LeftButton);
        });
        QTRY_VERIFY_WITH_TIMEOUT(Lines().filter("http://10.71.2.12").size() == PER_SEGMENT, 8000);
        // TakeRecorded empties the record, so this covers both set-ups.
        QVERIFY(CMessageBox::TakeRecorded().empty());

        // The cameras now answer at their new addresses for uploads too.
        for (const char segment : {'A', 'B'}) {
            const std::string ns =
                test::Environment(segment == 'A' ? "TESTLAN_CAM_A_NS" : "TESTLAN_CAM_B_NS");
            const std::string subnet = segment == 'A' ? "10.71.1." : "10.71.2.";
            for (int i = 1; i <= PER_SEGMENT; ++i) {
                const std::string add = "ip -n " + ns + " addr add " + subnet +
                                        std::to_string(120 + i) + "/24 dev eth0";
                // std::system returns 0 when the ip command succeeded.
                QCOMPARE(std::system(add.c_str()), 0);
            }
        }
        // Eight upgraded four at a time: the first four of each segment.
        List()->clearSelection();
        for (int line = 0; line < List()->count(); ++line) {
            const QString text = List()->LineText(line);
            for (int i = 1; i <= 4; ++i) {
                // The trailing space keeps "Mast A1 " from matching a longer name such as "Mast
                // A10 ".
                if (text.startsWith(QString("Mast A%1 ").arg(i)) ||
                    text.startsWith(QString("Mast B%1 ").arg(i))) {
                    List()->selectionModel()->select(List()->model()->index(line, 0),
                                                     QItemSelectionModel::Select);
                }
            }
        }
        QCOMPARE(List()->SelectedLines().size(), 8u);
        const QString image = m_files.filePath("system.bin");
        // An image of "BNEG" followed by 1 MiB of filler.
        std::ofstream(image.toStdString(), std::ios::binary) << "BNEG" << std::string(1 << 20, 's');
        QObject timers;
        QStringList states;
        test::WhenModal(&timers, [&](QWidget* modal) {
            const auto closing = qScopeGuard([modal] { static_cast<QDialog*>(modal)->reject(); });
            CFileChooser::SetNextAnswer(image);
            QTest::mouseClick(modal->findChild<QPushButton*>("chooseImageButton"), Qt::LeftButton);
            modal->findChild<QLineEdit*>("passwordEdit")->setText("pw");
            modal->findChild<QSpinBox*>("atOnceBox")->setValue(4);
            // Clicking clears the first-alone box, so all eight start in batches of four.
            modal->findChild<QCheckBox*>("firstAloneBox")->click();  // each on its own
            QTest::mouseClick(modal->findChild<QPushButton*>("upgradeButton"), Qt::LeftButton);
            auto* table = modal->findChild<QTableWidget*>("uploadTable");
            // Up to 60 seconds for all eight uploads, restarts and returns.
            QTRY_VERIFY_WITH_TIMEOUT(Column(table, 4).filter("upgraded: back after").size() == 8,
                                     60000);
            states = Column(table, 4);
        });
        Command(ID_FIRMWARE);
        // Only the eight selected cameras appear in the upload table.
        QCOMPARE(states.size(), 8);
        for (const QString& state : states) {
            // Each camera reports the version it had before and the one the fake process gives
            // after its upgrade.
            QVERIFY2(state.contains("with system firmware 2.0.0.0 (was 1.0.0.1)"),
                     qPrintable(state));
        }
        QVERIFY(CMessageBox::TakeRecorded().empty());
    }
};

QTEST_MAIN(SiteWindowLanTest)
#include "site_window_e2e_test.moc"
