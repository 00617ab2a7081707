// SPDX-License-Identifier: GPL-3.0-or-later
// The camera dialogs' rules, below both windows: each presenter driven as
// its window drives it, and its view recorded.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>

#include "protocol/address_text.h"
#include "protocol/socket.h"
#include "protocol/text_field.h"
#include "res/string_table.h"
#include "session/batch_upgrade_presenter.h"
#include "session/firmware_presenter.h"
#include "session/network_presenter.h"
#include "session/waiting_dispatcher.h"
#include "tests/run_until.h"
#include "tests/upgrade_camera.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;

CameraRecord Door() {
    CameraRecord camera{};
    StoreFieldText(camera.id, "CAM1");
    StoreFieldText(camera.alias, "Door");
    camera.ip = *ReadAddress("192.168.1.20");
    camera.mask = *ReadAddress("255.255.255.0");
    camera.gateway = *ReadAddress("192.168.1.1");
    camera.dns = *ReadAddress("192.168.1.2");
    // The port is stored in network byte order, yet the view shows "8080" after Open, so the
    // presenter converts it back before showing it.
    camera.httpPort = htons(8080);
    camera.subnetMatch = 1;
    return camera;
}

// Keeps the last value of each call the presenter makes, so a test can read back what a window
// would show; enabled starts true so turning it off is visible.
struct NetworkView final : INetworkView {
    void ShowCaption(const std::string& text) override { caption = text; }
    void ShowAddresses(const NetworkAddresses& shown) override { addresses = shown; }
    void EnableAddresses(bool on) override { enabled = on; }
    void ShowPort(const std::string& text) override { port = text; }
    void ShowPassword(const std::string& text) override { password = text; }
    void Tell(int id) override { told.push_back(id); }
    void Accept() override { ++accepted; }

    std::string caption, port, password;
    NetworkAddresses addresses;
    bool enabled = true;
    std::vector<int> told;
    int accepted = 0;
};

TEST(NetworkPresenterTest, DhcpClearsTheAddressesAndBringsBackThoseItOpenedWith) {
    CameraRecord record = Door();
    NetworkView view;
    CNetworkPresenter presenter(view, record);
    presenter.Open();
    EXPECT_EQ("Door Network Settings", view.caption);
    EXPECT_EQ(record.gateway, view.addresses.gateway);
    EXPECT_EQ("8080", view.port);

    // Changes only the view's port, as typing into the box would, so the test can tell which
    // fields a DHCP change rewrites.
    view.port = "9090";  // typed
    presenter.DhcpChanged(true);
    EXPECT_FALSE(view.enabled);
    // OR-ing the four fields gives zero only when each of them is zero, so this one check covers
    // every address.
    EXPECT_EQ(
        0u, view.addresses.ip | view.addresses.mask | view.addresses.gateway | view.addresses.dns);
    EXPECT_EQ("9090", view.port) << "the port is no address: DHCP leaves it as typed";

    presenter.DhcpChanged(false);
    EXPECT_TRUE(view.enabled);
    EXPECT_EQ(record.ip, view.addresses.ip);
    EXPECT_EQ(record.dns, view.addresses.dns);
    // Turning DHCP off shows the record's port again, so the 9090 typed earlier is replaced by
    // 8080, along with the record's addresses.
    EXPECT_EQ("8080", view.port);
}

TEST(NetworkPresenterTest, SetWritesTheRecordOnlyWhenEveryCheckPasses) {
    CameraRecord record = Door();
    // A whole copy, compared byte for byte below to show that a refused Set leaves the record
    // untouched.
    const CameraRecord before = record;
    NetworkView view;
    CNetworkPresenter presenter(view, record);
    presenter.Open();

    // The password given has fourteen characters; only the first eleven are kept, as the last two
    // checks of this test show.
    NetworkForm form = FormFor(record, {}, "abcdefghijklmn");
    form.gatewayText = "192.168.2.1";  // off the camera's subnet
    presenter.Set(form);
    EXPECT_EQ(std::vector<int>{IDS_GATEWAY_INVALID}, view.told);
    EXPECT_EQ(0, view.accepted);
    EXPECT_EQ(0, std::memcmp(&before, &record, sizeof record)) << "a refused form writes nothing";

    form.gatewayText = "192.168.1.1";
    form.ipText = "192.168.1.30";
    form.portText = "75536";  // read as a signed number, then refused…
    presenter.Set(form);
    // The refused port is replaced in the view by 10000, and the port message is the latest one
    // told.
    EXPECT_EQ("10000", view.port);
    EXPECT_EQ(IDS_HTTP_PORT_INVALID, view.told.back());

    // Every check passes now, so Accept is called once and the record takes the new address, port
    // and shortened password.
    form.portText = "8081";
    presenter.Set(form);
    EXPECT_EQ(1, view.accepted);
    EXPECT_EQ(*ReadAddress("192.168.1.30"), record.ip);
    EXPECT_EQ(htons(8081), record.httpPort);
    EXPECT_EQ("abcdefghijk", FieldText(record.password));
    EXPECT_EQ("abcdefghijk", view.password) << "the form shows the password as taken";
}

// Records each call like the network view; ChooseImage first runs whileChoosing, so a test can
// change the view's state while the chooser would be open, then returns whatever image the test
// set.
struct FirmwareView final : IFirmwareView {
    void ShowCaption(const std::string& text) override { caption = text; }
    void ShowVersions(std::uint32_t system, std::uint32_t) override { systemVersion = system; }
    void EnableUpgrades(bool on) override { upgrades = on; }
    void EnableReturn(bool on) override { returns = on; }
    void ShowPassword(const std::string& text) override { password = text; }
    std::optional<std::string> ChooseImage() override {
        if (whileChoosing) {
            whileChoosing();
        }
        return image;
    }
    bool Ended() const override { return ended; }
    void ShowUploading(bool shown) override { uploading = shown; }
    void ShowPercent(int shown) override { percents.push_back(shown); }
    void Tell(int id) override { told.push_back(id); }
    void Accept() override { ++accepted; }

    std::string caption, password;
    std::uint32_t systemVersion = 0;
    bool upgrades = false, returns = false, uploading = false, ended = false;
    std::optional<std::string> image;
    std::function<void()> whileChoosing;
    std::vector<int> percents;
    std::vector<int> told;
    int accepted = 0;
};

// A firmware dialog's presenter over a session of its own, which tells it
// of the session's uploads as the main window does.
class FirmwarePresenterTest : public ::testing::Test, public ISessionObserver {
  protected:
    // Forwards the session's notice of changed uploads to the presenter, the only path by which
    // the presenter hears of progress.
    void UploadsChanged() override { presenter.UploadsChanged(); }

    bool RunUntil(const std::function<bool()>& done) {
        return test::RunUntil(dispatcher, done, 30s);
    }
    // Writes a file of exactly size bytes when mark has four characters: the mark, then size - 4
    // filler bytes, so Image(4096) writes 4 + 4092.
    std::string Image(std::size_t size, const char* mark = "BNEG") {
        // Named after the test: ctest runs tests side by side.
        const std::string path = ::testing::TempDir() +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                 ".bin";
        std::ofstream(path, std::ios::binary) << mark << std::string(size - 4, 'q');
        return path;
    }

    // Members are built in declaration order, so the dispatcher, the session observed by this
    // fixture, the record and the view all exist before the presenter that takes them, and the
    // presenter is destroyed first.
    CWaitingDispatcher dispatcher;
    CCameraSession session{dispatcher, *this};
    CameraRecord record{};
    FirmwareView view;
    CFirmwarePresenter presenter{view, session, record};
};

TEST_F(FirmwarePresenterTest, AWholeImageGoesOutThroughTheSessionAndNothingClosesUntilItIsOver) {
    test::UpgradeCamera camera;
    ASSERT_TRUE(camera.opened);
    // The presenter works on this same record object, as the password checks further on show, so
    // filling it after construction and before Open is enough.
    record = camera.Record();
    presenter.Open();
    EXPECT_EQ("CAM1 Firmware Version & Upgrade", view.caption);
    EXPECT_TRUE(view.upgrades && view.returns);

    // 2 << 20 is 2097152 bytes, the size checked on the camera's side at the end of the test.
    view.image = Image(2 << 20);
    presenter.Upgrade(ImageKind::System, "secret");
    EXPECT_TRUE(presenter.Running());
    EXPECT_FALSE(session.UploadsOver()) << "the session knows an image is on its way";
    EXPECT_FALSE(presenter.MayClose());
    EXPECT_FALSE(view.upgrades || view.returns);
    // While running, a second press adds no job: the session still holds exactly one upload.
    presenter.Upgrade(ImageKind::System, "secret");  // a second press starts nothing
    ASSERT_EQ(1u, session.Uploads().size());

    // Runs the dispatcher's work for up to 30 seconds until the presenter has accepted.
    ASSERT_TRUE(RunUntil([&] { return view.accepted > 0; }));
    EXPECT_EQ(1, view.accepted);
    EXPECT_TRUE(session.UploadsOver());
    EXPECT_TRUE(presenter.MayClose());
    EXPECT_FALSE(view.uploading);
    EXPECT_TRUE(view.told.empty());
    ASSERT_FALSE(view.percents.empty());
    // The percentages shown never go down from one report to the next.
    EXPECT_TRUE(std::is_sorted(view.percents.begin(), view.percents.end()));
    // Takes what the test camera's listener received; its image must be the whole file.
    const auto received = camera.listener.WaitForUpload(5000);
    ASSERT_TRUE(received);
    EXPECT_EQ(std::size_t{2 << 20}, received->image.size());
}

TEST_F(FirmwarePresenterTest, AFailureIsToldOnceAndTheDialogStaysToTryAgain) {
    test::UpgradeCamera camera(fakecam::UpgradeFault::RejectPassword);
    ASSERT_TRUE(camera.opened);
    record = camera.Record();
    presenter.Open();
    view.image = Image(4096);
    presenter.Upgrade(ImageKind::System, "wrong");
    // Waits for both the message and MayClose, so the checks below see the dialog after the failed
    // upload has ended.
    ASSERT_TRUE(RunUntil([&] { return !view.told.empty() && presenter.MayClose(); }));
    EXPECT_EQ(std::vector<int>{IDS_INCORRECT_PASSWORD}, view.told);
    EXPECT_EQ(0, view.accepted);
    // The upgrade and return controls come back on so another attempt can be made.
    EXPECT_TRUE(view.upgrades && view.returns);
    EXPECT_FALSE(view.uploading);
}

TEST_F(FirmwarePresenterTest, NothingStartsWithoutAGoodImageOnAReachableCameraOrOnceEnded) {
    test::UpgradeCamera camera;
    ASSERT_TRUE(camera.opened);
    record = camera.Record();
    presenter.Open();

    // ChooseImage now returns no image, yet Upgrade still takes the password, cut to eleven
    // characters, into both the view and the record.
    view.image.reset();  // the chooser was cancelled
    presenter.Upgrade(ImageKind::Application, "abcdefghijklmn");
    EXPECT_EQ("abcdefghijk", view.password);
    EXPECT_EQ("abcdefghijk", FieldText(record.password));

    // For the application kind an image starting with this mark is refused with one
    // IDS_BAD_APP_IMAGE message; the batch test shows the same mark accepted as system firmware.
    view.image = Image(4096, "BNEG");
    presenter.Upgrade(ImageKind::Application, "secret");
    EXPECT_EQ(std::vector<int>{IDS_BAD_APP_IMAGE}, view.told);

    // The program ended the dialog while the chooser was up.
    view.whileChoosing = [&] { view.ended = true; };
    presenter.Upgrade(ImageKind::System, "secret");
    EXPECT_TRUE(session.Uploads().empty());
    EXPECT_FALSE(presenter.Running());

    view.whileChoosing = nullptr;
    view.ended = false;
    // With subnetMatch cleared, reopening turns the upgrade control off and Upgrade adds no job.
    record.subnetMatch = 0;
    presenter.Open();
    EXPECT_FALSE(view.upgrades);
    presenter.Upgrade(ImageKind::System, "secret");
    EXPECT_TRUE(session.Uploads().empty()) << "a camera on another subnet cannot be reached";
}

// ShowRows also resets percents to one zero per row; ShowProgress and ShowState use at(), so a row
// index past the rows shown throws and fails the test.
struct BatchView final : IBatchUpgradeView {
    void ShowRows(const std::vector<BatchRow>& shown) override {
        rows = shown;
        percents.assign(shown.size(), 0);
    }
    void ShowImage(const std::string&, const std::string& shown) override { kind = shown; }
    void ShowProgress(std::size_t row, int percent) override { percents.at(row) = percent; }
    void ShowState(std::size_t row, const std::string& state) override {
        rows.at(row).state = state;
    }
    void ShowSummary(const std::string& text) override { summary = text; }
    void ShowFirstAlone(bool checked) override { firstAlone = checked; }
    void ClearPassword() override { passwordCleared = true; }
    void Enable(const BatchControls& shown) override { controls = shown; }
    std::optional<std::string> ChooseImage() override { return image; }
    std::optional<std::string> ChooseReportFile() override { return report; }
    void Tell(int id) override { told.push_back(id); }

    std::vector<BatchRow> rows;
    std::vector<int> percents;
    std::string kind, summary;
    bool passwordCleared = false, firstAlone = false;
    BatchControls controls;
    std::optional<std::string> image, report;
    std::vector<int> told;
};

// Reuses the base fixture's dispatcher, session, Image and RunUntil; batch is optional so each
// test builds it after its cameras exist, and until then the session's notices go nowhere.
class BatchUpgradePresenterTest : public FirmwarePresenterTest {
  protected:
    void UploadsChanged() override {
        if (batch) {
            batch->UploadsChanged();
        }
    }
    BatchView batchView;
    std::optional<CBatchUpgradePresenter> batch;
};

TEST_F(BatchUpgradePresenterTest,
       OnlyReachableCamerasTakeTheImageAndTheDialogHoldsUntilTheRunIsOver) {
    test::UpgradeCamera first(fakecam::UpgradeFault::None, "CAM1");
    test::UpgradeCamera refusing(fakecam::UpgradeFault::RejectPassword, "CAM2");
    ASSERT_TRUE(first.opened && refusing.opened);
    // A copy of the first camera's record with another id and no subnet match: it gets a row but
    // never a job.
    CameraRecord foreign = first.Record();
    StoreFieldText(foreign.id, "CAM9");
    foreign.subnetMatch = 0;
    batch.emplace(batchView, session,
                  std::vector<CameraRecord>{first.Record(), foreign, refusing.Record()});
    batch->Open();
    ASSERT_EQ(3u, batchView.rows.size());
    EXPECT_EQ("on another subnet: set its network first", batchView.rows[1].state);
    EXPECT_FALSE(batchView.controls.upgrade) << "no image yet";
    EXPECT_TRUE(batchView.controls.close);

    // A file starting with "XXXX" leaves the upgrade control off; the kind text shown is printed
    // if the check fails.
    batchView.image = Image(4096, "XXXX");
    batch->ChooseImage();
    EXPECT_FALSE(batchView.controls.upgrade) << batchView.kind;
    // 1 << 20 is 1048576 bytes; this mark is taken as system firmware and turns the upgrade
    // control on.
    batchView.image = Image(1 << 20, "BNEG");
    batch->ChooseImage();
    EXPECT_EQ("system firmware", batchView.kind);
    ASSERT_TRUE(batchView.controls.upgrade);

    batch->FirstAloneChanged(false);  // each camera on its own
    // Starting clears the password box and turns off close, form and upgrade, leaving stop as the
    // only control on.
    batch->Upgrade("secret", 1);
    EXPECT_TRUE(batchView.passwordCleared);
    EXPECT_TRUE(batch->Running());
    EXPECT_FALSE(batch->MayClose());
    EXPECT_FALSE(batchView.controls.close || batchView.controls.form || batchView.controls.upgrade);
    EXPECT_TRUE(batchView.controls.stop);
    // A path inside a folder that does not exist: during the run SaveReport tells nothing, and
    // once the run is over the same path gives IDS_FILE_SAVE_FAILED.
    batchView.report = ::testing::TempDir() + "no-such-folder/report.json";
    batch->SaveReport();
    EXPECT_TRUE(batchView.told.empty()) << "no report while the run goes on";

    ASSERT_TRUE(RunUntil([&] { return batch->MayClose(); }));
    // Row 0 shows the text of its job's state, and that job delivered its image.
    EXPECT_EQ(StateText(session.Uploads()[0]), batchView.rows[0].state);
    EXPECT_TRUE(DeliveredImage(session.Uploads()[0].state)) << batchView.rows[0].state;
    EXPECT_EQ(100, batchView.percents[0]);
    // There are three rows but only two jobs, so the session's second job belongs to the third
    // row, while the foreign row keeps the text it had from Open.
    EXPECT_EQ("on another subnet: set its network first", batchView.rows[1].state)
        << "each job's state lands on its own camera's row";
    // find returning 0 means the state text begins with this phrase, whatever detail follows it.
    EXPECT_EQ(0u, batchView.rows[2].state.find("failed: incorrect password"))
        << batchView.rows[2].state;
    EXPECT_TRUE(batchView.controls.report && batchView.controls.close);
    EXPECT_FALSE(batchView.controls.stop);
    EXPECT_EQ(2u, session.Uploads().size());

    batch->SaveReport();
    EXPECT_EQ(std::vector<int>{IDS_FILE_SAVE_FAILED}, batchView.told);
    // A writable path: no further message is told and the report file exists afterwards.
    batchView.report = ::testing::TempDir() + "batch-report.json";
    batch->SaveReport();
    EXPECT_EQ(1u, batchView.told.size());
    EXPECT_TRUE(std::ifstream(*batchView.report).good());
}

TEST_F(BatchUpgradePresenterTest, StopAfterTheseLetsTheUploadUnderWayFinishAndStartsNoMore) {
    test::UpgradeCamera first(fakecam::UpgradeFault::None, "CAM1");
    test::UpgradeCamera second(fakecam::UpgradeFault::None, "CAM2");
    ASSERT_TRUE(first.opened && second.opened);
    batch.emplace(batchView, session, std::vector<CameraRecord>{first.Record(), second.Record()});
    batch->Open();
    // A 4194304-byte image; the test waits until exactly one upload is in flight and asks to stop
    // then.
    batchView.image = Image(4 << 20);
    batch->ChooseImage();
    batch->FirstAloneChanged(false);
    batch->Upgrade("secret", 1);
    ASSERT_TRUE(RunUntil([&] { return session.UploadsInFlight() == 1; }));
    // Stop turns off at once, but MayClose stays false until the upload under way has delivered
    // its image; the second job is left Waiting.
    batch->StopAfterThese();
    EXPECT_FALSE(batchView.controls.stop);
    EXPECT_FALSE(batch->MayClose()) << "the upload under way finishes first";
    ASSERT_TRUE(RunUntil([&] { return batch->MayClose(); }));
    EXPECT_TRUE(DeliveredImage(session.Uploads()[0].state));
    EXPECT_EQ(UploadJob::State::Waiting, session.Uploads()[1].state);
}

TEST_F(BatchUpgradePresenterTest, TheFirstCameraGoesAloneAndOneBackUnchangedHoldsTheRest) {
    test::UpgradeCamera first(fakecam::UpgradeFault::None, "CAM1");
    test::UpgradeCamera second(fakecam::UpgradeFault::None, "CAM2");
    ASSERT_TRUE(first.opened && second.opened);
    batch.emplace(batchView, session, std::vector<CameraRecord>{first.Record(), second.Record()});
    batch->Open();
    // firstAlone is on after Open unless cleared, so in this test the first camera goes before the
    // others.
    EXPECT_TRUE(batchView.firstAlone) << "on unless cleared";
    batchView.image = Image(64 << 10);
    batch->ChooseImage();
    batch->Upgrade("secret", 8);
    // Waits until the first job reaches Restarting; meanwhile the second row says it waits for the
    // first camera.
    ASSERT_TRUE(
        RunUntil([&] { return session.Uploads()[0].state == UploadJob::State::Restarting; }));
    EXPECT_EQ("waiting for the first camera", batchView.rows[1].state);
    EXPECT_FALSE(batch->MayClose()) << "the second camera's upload is still to come";

    // The first camera restarts and comes back with the version it had.
    session.OnCameraRefresh();
    // The session is driven directly here: refreshes around a found report carrying the first
    // camera's record as it was before the upload.
    session.OnCameraRefresh();
    session.OnCameraRefresh();
    session.OnCamerasFound({first.Record()});
    session.OnCameraRefresh();
    ASSERT_TRUE(RunUntil([&] { return batch->MayClose(); }));
    // Because the first camera came back unchanged, the second job never starts, the summary
    // counts one of each, and the second camera's listener receives nothing within its wait.
    EXPECT_EQ("not started: the first cameras did not come back upgraded", batchView.rows[1].state);
    EXPECT_EQ(
        "2 cameras: 1 back unchanged, 1 not started (the first cameras did not come back "
        "upgraded)",
        batchView.summary);
    EXPECT_FALSE(second.listener.WaitForUpload(300).has_value());
}

}  // namespace
}  // namespace vantrel
