// SPDX-License-Identifier: GPL-3.0-or-later
// The camera session every front end runs, over real loopback sockets with
// the simulated cameras answering, and with the test playing the worker
// where a precise order of replies and searches is wanted.
#include "session/camera_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>

#include "protocol/address_text.h"
#include "protocol/text_field.h"
#include "res/string_table.h"
#include "session/camera_action.h"
#include "session/main_presenter.h"
#include "session/site_plan.h"
#include "session/site_presenter.h"
#include "session/upgrade_report.h"
#include "session/waiting_dispatcher.h"
#include "tests/run_until.h"
#include "tests/test_sockets.h"
#include "tools/fakecam/discovery_responder.h"
#include "tools/fakecam/upgrade_listener.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;

CameraRecord Camera(const char* id, const char* ip = "10.0.0.2") {
    CameraRecord camera{};
    StoreFieldText(camera.id, id);
    StoreFieldText(camera.alias, id);
    camera.ip = *ReadAddress(ip);
    camera.mask = *ReadAddress("255.255.255.0");
    camera.gateway = camera.dns = *ReadAddress("10.0.0.1");
    // The port is kept in network byte order. UploadSide::Record and the range arithmetic further
    // down convert the same way, with htons and htonl.
    camera.httpPort = htons(80);
    // Versions are four dotted parts, so ReadAddress parses them just as it parses an address. A
    // non-zero appVersion is what lets a matching camera offer its web page.
    camera.appVersion = *ReadAddress("1.0.0.1");
    StoreFieldText(camera.password, "pw");
    camera.seen = 1;  // as the worker hands over each reply
    return camera;
}

// Everything the session says, as it says it.
struct Told final : ISessionObserver {
    // Every edit is kept in order, so a test can count how many the session sent and read the last
    // one. The other members keep only the latest value or a running count.
    void ListChanged(const ListEdit& edit) override { edits.push_back(edit); }
    void EmptyListTextChanged(const std::string& text) override { emptyTexts.push_back(text); }
    void ListFullChanged(bool full) override { this->full = full; }
    void StatusLineChanged(const std::string& text) override { status = text; }
    void PasswordRefused() override { ++refusals; }
    void SocketFailed() override { socketFailed = true; }
    void Searched(std::uint64_t search) override { searches = search; }
    // Only a rollout reported as ended is kept. told.plan having a value therefore means the plan
    // is over, and the updates in between leave it untouched.
    void PlanChanged(const CPlanRollout& rollout, bool ended) override {
        if (ended) {
            plan.emplace(rollout);
        }
    }

    // Only counted: the upload test only checks that some change reached the observer at all.
    void UploadsChanged() override { ++uploadNews; }

    std::vector<ListEdit> edits;
    std::vector<std::string> emptyTexts;
    bool full = false;
    std::string status;
    int refusals = 0;
    bool socketFailed = false;
    std::uint64_t searches = 0;
    std::optional<CPlanRollout> plan;
    int uploadNews = 0;
};

// Simulated cameras on loopback, answering until the object goes.
struct Cameras {
    // EXPECT rather than ASSERT, because an ASSERT cannot be used in a constructor. A failed Open
    // is recorded and the test carries on to fail on its own checks.
    explicit Cameras(std::vector<CameraRecord> cameras)
        : responder(std::move(cameras), Options(), stderr) {
        EXPECT_TRUE(responder.Open());
        // The responder answers on this thread until `stop` is set. The lambda captures `this`,
        // and the destructor joins the thread before the members go.
        serving = std::thread([this] { responder.Run(stop); });
    }
    // stop must be set before the join. Otherwise the join would wait on a Run that never sees it
    // and never returns.
    ~Cameras() {
        stop = true;
        serving.join();
    }
    // Port 0 lets the system choose a free port, which the tests read back with responder.Port()
    // and pass to Config. Unicast replies on loopback go straight to the session's socket and
    // never reach the real network.
    static fakecam::ResponderOptions Options() {
        fakecam::ResponderOptions options;
        options.bindAddress = test::LoopbackAddress();
        options.port = 0;
        options.unicast = true;
        return options;
    }
    fakecam::CDiscoveryResponder responder;
    std::atomic<bool> stop{false};
    std::thread serving;
};

class CameraSessionTest : public ::testing::Test {
  protected:
    SessionConfig Config(std::uint16_t cameraPort) {
        SessionConfig config;
        config.discovery.port = ntohs(test::LoopbackUdp().port);
        config.discovery.destination = test::LoopbackAddress();
        config.discovery.destinationPort = cameraPort;
        // The worker reads the clock from its own thread, hence the atomic load. Searches fall due
        // only when a test advances `now`.
        config.discovery.clock = [this] { return now.load(); };
        config.interfaces = [] {
            return std::vector<HostInterface>{
                {*ReadAddress("10.0.0.5"), *ReadAddress("255.255.255.0"), 2, true, false, "eth0"}};
        };
        return config;
    }
    // Runs the session's work until done() holds; false after 5 s.
    bool RunUntil(const std::function<bool()>& done,
                  std::chrono::steady_clock::duration bound = 5s) {
        return test::RunUntil(dispatcher, done, bound);
    }
    // The next search goes out, and its answers come in.
    bool Search() {
        // Aims one past the last search the observer heard about. Moving the clock on by one
        // SEARCH_PERIOD_MS makes the next search due. The wait ends once Searched reports it, and
        // Settle then lets the replies come in.
        const std::uint64_t next = told.searches + 1;
        now += SEARCH_PERIOD_MS;
        return RunUntil([&] { return told.searches >= next; }) && Settle();
    }
    bool Settle() {
        // The replies travel over real loopback sockets. The 150 ms sleep gives them time to
        // arrive before RunPending delivers what the worker posted. Settle returns true so it can
        // be chained with &&.
        std::this_thread::sleep_for(150ms);
        dispatcher.RunPending();
        return true;
    }

    std::atomic<std::uint64_t> now{1000};
    CWaitingDispatcher dispatcher;
    Told told;
};

TEST_F(CameraSessionTest, AListFollowsItsCamerasAndASelectionNeverLandsOnAnother) {
    // No camera answers on port 9: the test plays the worker, pairing OnCamerasFound with
    // OnCameraRefresh as one search's replies and its end.
    CCameraSession session(dispatcher, told, Config(9));
    session.OnCamerasFound({Camera("A"), Camera("B"), Camera("C"), Camera("D")});
    ASSERT_EQ(1u, told.edits.size());
    EXPECT_EQ(4u, told.edits[0].added);
    EXPECT_EQ("", session.EmptyText());
    // One missed search is forgiven: a lossy link keeps its line.
    session.OnCameraRefresh();
    // B and C are now one search behind, which is forgiven, so the record count stays at 4.
    session.OnCamerasFound({Camera("A"), Camera("D")});
    session.OnCameraRefresh();
    EXPECT_EQ(4u, session.Records().size());
    // D answers from a new address. That is a change to its line, not a new camera.
    session.OnCamerasFound({Camera("A"), Camera("D", "10.0.0.9")});
    session.OnCameraRefresh();  // B and C missed two in a row
    ASSERT_EQ(2u, told.edits.size());
    const ListEdit& edit = told.edits.back();
    EXPECT_EQ((std::vector<std::pair<std::size_t, std::size_t>>{{1, 2}}), edit.dropped);
    EXPECT_EQ(std::vector<std::size_t>{1}, edit.changed) << "D's new address, on its new line";
    // Where maps an old line to its new one: A stays at 0, D moves from 3 to 1, and the dropped
    // lines map to nothing. A selection held by old index therefore follows its camera or clears.
    EXPECT_EQ(0u, edit.Where(0));
    EXPECT_FALSE(edit.Where(1)) << "its camera went: nothing takes its place";
    EXPECT_FALSE(edit.Where(2));
    EXPECT_EQ(1u, edit.Where(3));
    ASSERT_EQ(2u, session.Records().size());
    EXPECT_EQ("D", FieldText(session.Records()[1].id));
}

// A command's wait: the session asks for the second search itself (the
// worker's clock stands still here, so none would go out on its own) and
// settles with every camera after exactly two.
TEST_F(CameraSessionTest, ASettlingSearchSearchesAgainAndEndsWithEveryCamera) {
    Cameras cameras({Camera("CAM1"), Camera("CAM2"), Camera("CAM3")});
    SessionConfig config = Config(cameras.responder.Port());
    config.keepEveryCamera = true;
    CCameraSession session(dispatcher, told, config);
    // Here a real responder answers three cameras, and keepEveryCamera is set.
    ASSERT_TRUE(session.Start());
    session.SettleSearch();
    // SearchSettled is given the current time of its own clock. The run loop polls it until the
    // session's second, self-requested search has been answered.
    ASSERT_TRUE(RunUntil([&] { return session.SearchSettled(CSearchSettle::Clock::now()); }));
    EXPECT_EQ(session.Records().size(), 3u);
    EXPECT_EQ(told.searches, 2u);
}

TEST_F(CameraSessionTest, OnlyResultsOneFiveAndSixMeanAWrongPassword) {
    CCameraSession session(dispatcher, told, Config(9));
    // Each value is cast to 16 bits as OnSetNetworkResult takes it, so 0xfffe and 1000 arrive
    // unchanged. None of them counts as a refusal.
    for (const int result : {0, 2, 3, 4, 7, 0xfffe, 1000}) {
        session.OnSetNetworkResult(static_cast<std::uint16_t>(result));
    }
    EXPECT_EQ(0, told.refusals);
    // Each of the three refusal codes is counted once, bringing refusals to 3.
    for (const int result : {1, 5, 6}) {
        session.OnSetNetworkResult(static_cast<std::uint16_t>(result));
    }
    EXPECT_EQ(3, told.refusals);
    EXPECT_TRUE(IsPasswordRefusal(5));
    EXPECT_FALSE(IsPasswordRefusal(0xfffe)) << "a camera's result, not the worker's -2";
}

TEST_F(CameraSessionTest, EachCameraOffersTheOneActionItsLineLeadsTo) {
    CameraRecord camera = Camera("A");
    // With the subnet matching and an application version present, the line leads to the web page.
    camera.subnetMatch = 1;
    EXPECT_EQ(CameraAction::WebPage, ActionFor(camera));
    EXPECT_TRUE(OffersWebPage(camera));
    // With no application version, the camera is offered an upgrade instead of a page.
    camera.appVersion = 0;
    EXPECT_EQ(CameraAction::Upgrade, ActionFor(camera));
    EXPECT_FALSE(OffersWebPage(camera));
    // Off the subnet, Network Settings comes first whatever the versions are, as the last check
    // shows with appVersion set again.
    camera.subnetMatch = 0;
    EXPECT_EQ(CameraAction::NetworkSettings, ActionFor(camera));
    camera.appVersion = 1;
    EXPECT_EQ(CameraAction::NetworkSettings, ActionFor(camera)) << "unreachable first";
}

TEST_F(CameraSessionTest, TheEmptyListCountsQuietSearchesFromWhenItWentEmpty) {
    CCameraSession session(dispatcher, told, Config(9));
    const std::string searching = "Searching for cameras on eth0\u2026";
    EXPECT_EQ(searching, session.EmptyText());
    // Before any camera answers, two quiet searches keep "Searching"; the third brings the words
    // that no camera answered.
    session.OnCameraRefresh();
    session.OnCameraRefresh();
    EXPECT_EQ(searching, session.EmptyText());
    session.OnCameraRefresh();
    EXPECT_EQ(0u, session.EmptyText().find("No camera has answered yet."));
    session.OnCamerasFound({Camera("A")});
    EXPECT_EQ("", session.EmptyText());
    // The first refresh closes the search A answered in. A then misses the next two and is
    // dropped.
    session.OnCameraRefresh();
    session.OnCameraRefresh();
    session.OnCameraRefresh();  // A missed two: gone
    EXPECT_TRUE(session.Records().empty());
    EXPECT_EQ(searching, session.EmptyText()) << "not at once that no camera answered";
    // The refresh that emptied the list counted as the first quiet search. So the words change on
    // the third one here, just as they did at the start.
    session.OnCameraRefresh();
    EXPECT_EQ(searching, session.EmptyText());
    session.OnCameraRefresh();
    EXPECT_EQ(0u, session.EmptyText().find("No camera has answered yet."));
    // The observer heard the same words that EmptyText returns, so the window and the session
    // agree.
    EXPECT_EQ(told.emptyTexts.back(), session.EmptyText());
}

TEST_F(CameraSessionTest, ANetworkChangeIsConfirmedWhenTheCameraAnswersWithIt) {
    Cameras cameras({Camera("CAM1"), Camera("CAM2")});
    CCameraSession session(dispatcher, told, Config(cameras.responder.Port()));
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(RunUntil([&] { return session.Records().size() == 2; }));

    CameraRecord asked = session.Records()[0];
    asked.ip = *ReadAddress("10.0.0.50");
    StoreFieldText(asked.password, "pw");
    // ChangeNetwork is given the camera as listed and the settings asked for, with the password
    // carried in the asked record.
    session.ChangeNetwork(session.Records()[0], asked);
    EXPECT_EQ("CAM1: new network settings sent; waiting for the camera to answer with them\u2026",
              told.status);
    ASSERT_TRUE(RunUntil([&] { return session.NetworkChange()->Ended(); }))
        << "the request is followed by a search at once";
    EXPECT_EQ(CNetworkChange::Outcome::Taken, session.NetworkChange()->Result());
    EXPECT_EQ(
        "CAM1: answers with its new settings: 10.0.0.50, mask 255.255.255.0, gateway "
        "10.0.0.1, DNS 10.0.0.1, HTTP port 80",
        told.status);

    // A wrong password: the camera's refusal ends the wait.
    asked = session.Records()[1];
    asked.ip = *ReadAddress("10.0.0.51");
    StoreFieldText(asked.password, "wrong");
    session.ChangeNetwork(session.Records()[1], asked);
    // A wrong password is expected to end the change through the camera's refusal rather than
    // through any searches. It also reaches PasswordRefused exactly once.
    ASSERT_TRUE(RunUntil([&] { return session.NetworkChange()->Ended(); }));
    EXPECT_EQ(CNetworkChange::Outcome::Refused, session.NetworkChange()->Result());
    EXPECT_EQ(1, told.refusals);
    EXPECT_EQ("CAM2: the password was refused; the settings are as they were", told.status);

    // No camera takes a request for an id it does not have.
    CameraRecord stranger = Camera("NOBODY");
    // The request goes out under an id that no simulated camera holds. Only the searches can end
    // this wait.
    session.ChangeNetwork(stranger, stranger);
    // Search() moves the worker's clock, so each pass sends a real search. SETTLE_SEARCHES + 1
    // passes are enough to run the wait out.
    for (std::uint64_t search = 0; search < SETTLE_SEARCHES + 1; ++search) {
        ASSERT_TRUE(Search());
    }
    // The status reports the settings of the record passed in, since no reply ever carried the id
    // NOBODY.
    EXPECT_EQ(CNetworkChange::Outcome::NotShown, session.NetworkChange()->Result());
    EXPECT_EQ(
        "NOBODY: did not show the new settings within 4 searches; it shows 10.0.0.2, mask "
        "255.255.255.0, gateway 10.0.0.1, DNS 10.0.0.1, HTTP port 80",
        told.status);
}

TEST_F(CameraSessionTest, APlanGoesOutInOnePassAndSettlesOnWhatTheSearchesShow) {
    Cameras cameras({Camera("CAM1"), Camera("CAM2"), Camera("CAM3")});
    CCameraSession session(dispatcher, told, [&] {
        SessionConfig config = Config(cameras.responder.Port());
        config.keepEveryCamera = true;
        return config;
    }());
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(RunUntil([&] { return session.Records().size() == 3; }));
    std::vector<PlanChange> changes;
    for (std::size_t i = 0; i < 3; ++i) {
        PlanChange change{0, session.Records()[i], session.Records()[i], false};
        change.after.ip = htonl(ntohl(*ReadAddress("10.0.0.60")) + static_cast<std::uint32_t>(i));
        changes.push_back(change);
    }
    // The plan is checked against this computer's own addresses, as the
    // session's interface table has them.
    CSitePlan clash(session.Records(), session.HostInterfaces());
    clash.Plan({{{0, "CAM1", "10.0.0.5", "", "", "", false}}, {}});
    ASSERT_EQ(1u, clash.Checked().problems.size());
    EXPECT_EQ("10.0.0.5 is this computer's own address", clash.Checked().problems[0].text);
    // All three changes go out together under one password. The observer keeps the rollout once it
    // reports itself ended.
    session.ApplyPlan(changes, "pw");
    ASSERT_TRUE(RunUntil([&] { return told.plan.has_value(); }));
    EXPECT_EQ(3u, told.plan->Count(CPlanRollout::Outcome::Changed));
    EXPECT_FALSE(session.Plan()) << "the plan has ended";
}

// Records each call the site presenter makes. ShowOutcome grows `outcomes` so that any row index
// fits, leaving rows never told as empty strings. The choosers return whatever the test has
// preset.
struct SiteView final : ISiteView {
    void ShowRows(const std::vector<SitePlanRow>& shown) override {
        rows = shown;
        ++rowsShown;
    }
    void ShowNotes(const std::vector<std::string>& lines) override { notes = lines; }
    void EnableRange(bool on) override { range = on; }
    void EnableApply(bool on) override { apply = on; }
    void SelectChoice(SiteChoice shown) override { choice = shown; }
    void ShowPlanName(const std::string& path) override { planName = path; }
    void LockForm() override { locked = true; }
    void ClearPassword() override { passwordCleared = true; }
    void ShowOutcome(std::size_t row, const std::string& text) override {
        outcomes.resize(std::max(outcomes.size(), row + 1));
        outcomes[row] = text;
    }
    void EnableReport(bool on) override { report = on; }
    std::optional<std::string> ChoosePlanFile() override { return planFile; }
    std::optional<std::string> ChooseReportFile() override { return reportFile; }
    void Tell(int id) override { told.push_back(id); }

    std::vector<SitePlanRow> rows;
    int rowsShown = 0;
    std::vector<std::string> notes, outcomes;
    bool range = false, apply = false, locked = false, passwordCleared = false, report = false;
    std::optional<SiteChoice> choice;
    std::string planName;
    std::optional<std::string> planFile, reportFile;
    std::vector<int> told;
};

TEST_F(CameraSessionTest, TheSiteDialogSkipsAHeldAddressSendsOnceAndFollowsEachCamera) {
    Cameras cameras({Camera("CAM1"), Camera("CAM2")});
    SessionConfig config = Config(cameras.responder.Port());
    config.keepEveryCamera = true;
    // Another device answers for 10.0.0.21; nothing for the others.
    config.neighbours = {[] {
                             std::vector<Neighbour> table;
                             for (std::uint32_t host = 20; host < 30; ++host) {
                                 table.push_back({htonl(0x0a000000 | host),
                                                  host == 21 ? Neighbour::State::Reachable
                                                             : Neighbour::State::Failed,
                                                  host == 21 ? "02:00:00:00:00:21" : ""});
                             }
                             return std::optional(table);
                         },
                         [](const std::vector<std::uint32_t>&) {}};
    CCameraSession session(dispatcher, told, config);
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(RunUntil([&] { return session.Records().size() == 2; }));
    SiteView view;
    CSitePresenter site(view, session, dispatcher, session.Records());
    site.Open();
    ASSERT_EQ(2u, view.rows.size());
    EXPECT_TRUE(view.range);
    EXPECT_FALSE(view.apply) << "no first address yet";

    site.FormChanged({SiteChoice::Range, "10.0.0.20", "", "", ""});
    ASSERT_TRUE(RunUntil([&] { return view.apply; }));
    EXPECT_EQ("10.0.0.20/255.255.255.0", view.rows[0].after);
    EXPECT_EQ("10.0.0.22/255.255.255.0", view.rows[1].after);
    EXPECT_EQ(std::vector<std::string>{"skipped 10.0.0.21: a device with hardware address "
                                       "02:00:00:00:00:21 answers for it"},
              view.notes);

    // DHCP disables the range field and shows every row's new setting as DHCP. Going back to Range
    // means waiting for Apply again.
    site.FormChanged({SiteChoice::Dhcp, "10.0.0.20", "", "", ""});
    EXPECT_FALSE(view.range);
    EXPECT_EQ("DHCP", view.rows[1].after);
    site.FormChanged({SiteChoice::Range, "10.0.0.20", "", "", ""});
    ASSERT_TRUE(RunUntil([&] { return view.apply; }));

    // Apply locks the form and clears the password. After that, neither FormChanged nor a second
    // Apply redraws the rows.
    site.Apply("pw");
    EXPECT_TRUE(view.locked && view.passwordCleared);
    EXPECT_FALSE(view.apply);
    const int shown = view.rowsShown;
    site.FormChanged({SiteChoice::Dhcp, "", "", "", ""});
    site.Apply("pw");
    EXPECT_EQ(shown, view.rowsShown) << "after Apply nothing of the form counts";
    ASSERT_TRUE(session.Plan());
    // The session tells the dialog, as the window passes it on.
    ASSERT_TRUE(RunUntil([&] {
        if (told.plan) {
            site.PlanChanged(*told.plan, true);
        }
        return view.report;
    }));
    EXPECT_EQ((std::vector<std::string>{"changed", "changed"}), view.outcomes);
    ASSERT_EQ(1u, view.notes.size());
    // The address CAM2 answers with confirms that .21 was skipped in the sending as well.
    EXPECT_EQ("10.0.0.22", DottedQuad(session.Find("CAM2")->record.ip));

    // The folder does not exist, so the save fails and the dialog tells IDS_FILE_SAVE_FAILED once.
    view.reportFile = ::testing::TempDir() + "no-such-folder/plan.csv";
    site.SaveReport();
    EXPECT_EQ(std::vector<int>{IDS_FILE_SAVE_FAILED}, view.told);
}

TEST_F(CameraSessionTest, APlanFileTakesTheDialogToItsChoiceAndItsProblemsHoldApply) {
    CCameraSession session(dispatcher, told, Config(9));
    session.OnCamerasFound({Camera("CAM1"), Camera("CAM2")});
    const std::string plan = ::testing::TempDir() + "site-plan.csv";
    // The file has a header and two rows; CAM1's address is the fixture's own interface address.
    std::ofstream(plan) << "id,ip\nCAM1,10.0.0.5\nCAM2,10.0.0.31\n";
    SiteView view;
    CSitePresenter site(view, session, dispatcher, session.Records());
    site.Open();
    // A cancelled chooser leaves the dialog's choice as it was, so nothing is selected.
    view.planFile = std::nullopt;  // the chooser was cancelled
    site.LoadPlan();
    EXPECT_FALSE(view.choice);
    view.planFile = plan;
    site.LoadPlan();
    EXPECT_EQ(SiteChoice::Plan, view.choice);
    EXPECT_EQ(plan, view.planName);
    // With a plan chosen, the range field is off. Row 0's clash with this computer's address marks
    // the row as a problem, and that keeps Apply off.
    EXPECT_FALSE(view.range);
    ASSERT_EQ(2u, view.rows.size());
    EXPECT_TRUE(view.rows[0].problem);
    EXPECT_EQ("10.0.0.5 is this computer's own address", view.rows[0].check);
    EXPECT_FALSE(view.apply);
}

TEST_F(CameraSessionTest, ARestartIsFollowedInTheStatusLineByTheCamerasId) {
    CCameraSession session(dispatcher, told, Config(9));
    CameraRecord camera = Camera("CAM1");
    session.OnCamerasFound({camera, Camera("CAM2")});
    // The session starts watching CAM1 for a restart after its application image was delivered.
    session.WatchRestart(camera, ImageKind::Application, Delivery::Confirmed);
    EXPECT_EQ("CAM1: image delivered; waiting for the camera to restart\u2026", told.status);
    // The first refresh closes the search CAM1 was last seen in. CAM2's reply in the next search
    // does not count for CAM1, so CAM1 is silent through two searches and counts as restarting.
    session.OnCameraRefresh();
    session.OnCamerasFound({Camera("CAM2")});  // another camera's reply is not its
    session.OnCameraRefresh();
    session.OnCameraRefresh();
    EXPECT_EQ("CAM1: restarting; waiting for the camera to come back\u2026", told.status);
    camera.appVersion = *ReadAddress("2.0.0.0");
    // CAM1 answers again with a new application version, and the refresh that follows marks it
    // back.
    session.OnCamerasFound({camera});
    session.OnCameraRefresh();
    EXPECT_EQ(0u, told.status.find("CAM1: back after ")) << told.status;
    ASSERT_NE(nullptr, session.Restart("CAM1"));
    EXPECT_EQ(CRestartWatch::Outcome::Back, session.Restart("CAM1")->Result());
    // Only CAM1 was watched, so there is no watch for CAM2.
    EXPECT_EQ(nullptr, session.Restart("CAM2"));
}

TEST_F(CameraSessionTest, WhatTheWorkerPostedBeforeTheSessionStoppedIsDropped) {
    Cameras cameras({Camera("CAM1")});
    CCameraSession session(dispatcher, told, Config(cameras.responder.Port()));
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(RunUntil([&] { return session.Records().size() == 1; }));
    // Both posts are queued on the dispatcher but not run yet.
    session.PostCamerasFound({Camera("LATE")});
    session.PostSocketError();
    const std::size_t edits = told.edits.size();
    session.Stop();
    EXPECT_TRUE(session.Records().empty()) << "a stopped session forgets its cameras";
    // The queued tasks run only now, after Stop. The test expects them to change neither the list
    // nor the socket flag.
    dispatcher.RunPending();
    EXPECT_EQ(edits, told.edits.size());
    EXPECT_FALSE(told.socketFailed);
    EXPECT_FALSE(session.Searching());
}

// One camera's upload side on loopback, served until the object goes.
struct UploadSide {
    // The listener binds to a port of the system's choosing, because OnAnyPort asks for port 0.
    // Record() later reports the port actually bound. The fault selects how this simulated camera
    // misbehaves during an upload.
    explicit UploadSide(const char* id, fakecam::UpgradeFault fault = fakecam::UpgradeFault::None)
        : id(id), listener(OnAnyPort(id), Options(fault), stderr) {
        EXPECT_TRUE(listener.Open());
        serving = std::thread([this] { listener.Run(stop); });
    }
    ~UploadSide() {
        stop = true;
        serving.join();
    }
    static fakecam::UpgradeOptions Options(fakecam::UpgradeFault fault) {
        fakecam::UpgradeOptions options;
        options.bindAddress = test::LoopbackAddress();
        options.fault = fault;
        return options;
    }
    static CameraRecord OnAnyPort(const char* id) {
        CameraRecord camera = Camera(id);
        camera.httpPort = 0;
        return camera;
    }
    // The camera as it answered a search, on a local subnet.
    CameraRecord Record() const {
        // Loopback address, bound port in network order and subnetMatch 1, so the session treats
        // the camera as reachable on a local subnet.
        CameraRecord camera = Camera(id.c_str());
        camera.ip = test::LoopbackAddress();
        camera.httpPort = htons(listener.Port());
        camera.subnetMatch = 1;
        return camera;
    }
    const std::string id;
    fakecam::CUpgradeListener listener;
    std::atomic<bool> stop{false};
    std::thread serving;
};

// The image is a four-byte header followed by padding to exactly `size` bytes, so size must be at
// least 4.
std::string SystemImage(std::size_t size) {
    // Named after the test: ctest runs tests side by side.
    const std::string path = ::testing::TempDir() +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                             ".bin";
    std::ofstream(path, std::ios::binary) << "BNEG" << std::string(size - 4, 'q');
    return path;
}

TEST_F(CameraSessionTest, UploadsRunManyAtOnceEachToItsOwnEnd) {
    UploadSide good("CAM1");
    UploadSide faulty("CAM2", fakecam::UpgradeFault::CloseMidUpload);
    UploadSide refusing("CAM3", fakecam::UpgradeFault::RejectPassword);
    CCameraSession session(dispatcher, told, Config(9));
    // 4 << 20 bytes, that is 4 MiB. Three uploads at once, so the faults of CAM2 and CAM3 meet a
    // transfer that is already under way.
    session.Upgrade({good.Record(), faulty.Record(), refusing.Record()}, SystemImage(4 << 20),
                    ImageKind::System, 3, std::nullopt);
    EXPECT_FALSE(session.UploadsEnded());
    ASSERT_TRUE(RunUntil([&] { return session.UploadsEnded(); }));
    const std::vector<UploadJob>& jobs = session.Uploads();
    ASSERT_EQ(3u, jobs.size());
    // Either end is accepted for the good camera: the image arrived whether or not its receipt was
    // confirmed.
    EXPECT_TRUE(jobs[0].state == UploadJob::State::Delivered ||
                jobs[0].state == UploadJob::State::Unconfirmed)
        << StateText(jobs[0]);
    EXPECT_EQ(100, jobs[0].percent);
    EXPECT_GE(jobs[0].seconds, 0);
    EXPECT_EQ(UploadJob::State::Failed, jobs[1].state);
    EXPECT_EQ(IDS_SOCKET_ERROR, jobs[1].messageId);
    // Part of the image reached CAM2 before the connection closed, so a new upload is needed. CAM3
    // refused the password before anything went out.
    EXPECT_TRUE(NeedsNewUpload(jobs[1])) << "part of its image went out";
    EXPECT_EQ("failed", ResultWords(jobs[1]));
    EXPECT_EQ(0u, StateText(jobs[1]).find("failed: socket error ! (the camera closed the "
                                          "connection after "))
        << StateText(jobs[1]);
    EXPECT_EQ(UploadJob::State::Failed, jobs[2].state);
    EXPECT_EQ(IDS_INCORRECT_PASSWORD, jobs[2].messageId);
    EXPECT_FALSE(NeedsNewUpload(jobs[2])) << "nothing of the image went out";
    EXPECT_GT(told.uploadNews, 0);
}

TEST_F(CameraSessionTest, HoweverManyAreAskedForNoMoreThanTheMostUploadAtOnce) {
    std::uint16_t port = 0;
    // Its connections wait in the backlog, and no camera answers on them.
    const UniqueSocket silent = test::ListenOnLoopback(port, 128);
    std::vector<CameraRecord> cameras;
    for (unsigned i = 0; i < CUploadRun::MOST_AT_ONCE + 6; ++i) {
        CameraRecord camera = Camera(("CAM" + std::to_string(i)).c_str());
        camera.ip = test::LoopbackAddress();
        camera.httpPort = htons(port);
        camera.subnetMatch = 1;
        cameras.push_back(camera);
    }
    CCameraSession session(dispatcher, told, Config(9));
    // The 1000 asked for is brought down to MOST_AT_ONCE by Start.
    session.Upgrade(cameras, SystemImage(4096), ImageKind::System, 1000, std::nullopt);
    std::size_t most = 0;
    // Records the highest in-flight count seen on any poll, so that a brief excess would not go
    // unseen.
    const auto inFlight = [&] {
        most = std::max(most, session.UploadsInFlight());
        return most;
    };
    ASSERT_TRUE(RunUntil([&] { return inFlight() >= CUploadRun::MOST_AT_ONCE; }));
    session.StartNoMoreUploads();
    // The uploads in flight face a listener that never answers. They must end by themselves, so
    // the run is given 60 s instead of the default 5 s.
    ASSERT_TRUE(RunUntil(
        [&] {
            inFlight();
            return session.UploadsEnded();
        },
        60s));
    EXPECT_EQ(CUploadRun::MOST_AT_ONCE, most);
    // The six jobs beyond the first MOST_AT_ONCE were never taken and stay Waiting.
    EXPECT_EQ(6, std::count_if(
                     session.Uploads().begin(), session.Uploads().end(),
                     [](const UploadJob& job) { return job.state == UploadJob::State::Waiting; }));
}

TEST_F(CameraSessionTest, StoppingAfterTheseFinishesTheUploadInFlightAndStartsNoMore) {
    UploadSide first("CAM1");
    UploadSide second("CAM2");
    CCameraSession session(dispatcher, told, Config(9));
    // At one at a time, CAM2 can only begin once CAM1's upload is over.
    session.Upgrade({first.Record(), second.Record()}, SystemImage(1 << 20), ImageKind::System, 1,
                    std::nullopt);
    // StartNoMoreUploads comes while CAM1 is in flight, so CAM1 finishes and CAM2 never begins.
    ASSERT_TRUE(RunUntil([&] { return session.UploadsInFlight() == 1; }));
    session.StartNoMoreUploads();
    ASSERT_TRUE(RunUntil([&] { return session.UploadsEnded(); }));
    EXPECT_TRUE(DeliveredImage(session.Uploads()[0].state)) << StateText(session.Uploads()[0]);
    EXPECT_EQ(UploadJob::State::Waiting, session.Uploads()[1].state);
    EXPECT_EQ("not started", ResultWords(session.Uploads()[1]));
}

TEST_F(CameraSessionTest, AnUpgradeEndsOnlyWhenTheCameraIsBackWithItsNewVersion) {
    UploadSide side("CAM1");
    CCameraSession session(dispatcher, told, Config(9));
    const CameraRecord before = side.Record();
    session.OnCamerasFound({before});
    // A five-minute restart wait makes the run follow the camera through its restart after
    // delivery.
    session.Upgrade({before}, SystemImage(64 << 10), ImageKind::System, 1, std::chrono::minutes(5));
    // UploadsOver only says the upload threads are done. UploadsEnded also waits for the restart
    // to be settled, as the next checks show.
    ASSERT_TRUE(RunUntil([&] { return session.UploadsOver(); }));
    EXPECT_EQ(UploadJob::State::Restarting, session.Uploads()[0].state);
    EXPECT_FALSE(session.UploadsEnded()) << "the camera has yet to come back";
    session.OnCameraRefresh();
    session.OnCameraRefresh();
    session.OnCameraRefresh();  // silent through two searches: restarting
    CameraRecord back = before;
    // before has no system version set, so any new version counts as upgraded.
    back.systemVersion = *ReadAddress("2.0.0.0");
    session.OnCamerasFound({back});
    session.OnCameraRefresh();
    EXPECT_EQ(UploadJob::State::Back, session.Uploads()[0].state);
    EXPECT_TRUE(session.UploadsEnded());
    EXPECT_EQ(0u, StateText(session.Uploads()[0]).find("upgraded: back after "))
        << StateText(session.Uploads()[0]);
    EXPECT_GE(session.Uploads()[0].seconds, 0);
}

// A camera whose upload side only counts who connects.
struct Untouched {
    // A listening socket that never accepts. A connection that reaches it waits in the backlog,
    // and no upload to it can progress.
    explicit Untouched(const char* id, const char* version = "1.0.0.0") {
        std::uint16_t port = 0;
        socket = test::ListenOnLoopback(port);
        record = Camera(id);
        record.ip = test::LoopbackAddress();
        record.httpPort = htons(port);
        record.subnetMatch = 1;
        record.systemVersion = *ReadAddress(version);
    }
    // A listening socket turns readable when a connection waits to be accepted. A zero-length wait
    // therefore tells, without blocking, whether any upload reached this camera.
    bool Connected() const { return WaitReadable(socket.Get(), 0) == WaitResult::Readable; }
    UniqueSocket socket;
    CameraRecord record{};
};

// The first camera of a staged batch through its restart: silent through
// two searches, then back with this system version.
void ComeBack(CCameraSession& session, CameraRecord camera, std::uint32_t version) {
    // Three refreshes without its reply, then its reply with the given version, and the refresh
    // that takes that reply in.
    session.OnCameraRefresh();
    session.OnCameraRefresh();
    session.OnCameraRefresh();
    camera.systemVersion = version;
    session.OnCamerasFound({camera});
    session.OnCameraRefresh();
}

// One camera first, then the rest.
UpgradeStages FirstAlone() {
    UpgradeStages stages;
    // canary = 1 opens only the first job; the rest wait for it to come back.
    stages.canary = 1;
    return stages;
}

UpgradeStages StopAfterOneFailure() {
    UpgradeStages stages;
    // A single failed upload stops any new one from starting.
    stages.mostFailures = 1;
    return stages;
}

TEST_F(CameraSessionTest, AFirstCameraBackUnchangedHoldsTheRestWithoutAConnection) {
    UploadSide first("CAM1");
    Untouched second("CAM2");
    Untouched third("CAM3", "2.0.0.0");
    CCameraSession session(dispatcher, told, Config(9));
    const CameraRecord before = first.Record();
    session.OnCamerasFound({before, second.record, third.record});
    // Eight at once are allowed, yet only the first job may begin until it is back.
    session.Upgrade({before, second.record, third.record}, SystemImage(64 << 10), ImageKind::System,
                    8, std::chrono::minutes(5), FirstAlone());
    ASSERT_TRUE(
        RunUntil([&] { return session.Uploads()[0].state == UploadJob::State::Restarting; }));
    EXPECT_EQ(UploadJob::State::Waiting, session.Uploads()[1].state) << "waits for the first";
    // While the first camera restarts, the run waits behind the limit and is not over.
    EXPECT_TRUE(session.UploadsWaitForFirst());
    EXPECT_FALSE(session.UploadsOver()) << "the rest is still to come";

    // The same system version comes back, so the image did not take. Every job not yet begun is
    // held as NotStarted.
    ComeBack(session, before, before.systemVersion);
    EXPECT_EQ(UploadJob::State::BackUnchanged, session.Uploads()[0].state);
    for (const std::size_t job : {1u, 2u}) {
        EXPECT_EQ(UploadJob::State::NotStarted, session.Uploads()[job].state);
        EXPECT_EQ("not started: the first cameras did not come back upgraded",
                  StateText(session.Uploads()[job]));
    }
    // The first camera's upload thread ends on its own time.
    EXPECT_TRUE(RunUntil([&] { return session.UploadsEnded(); }));
    // Neither held camera was ever connected to.
    EXPECT_FALSE(second.Connected() || third.Connected());
    EXPECT_EQ(
        "3 cameras: 1 back unchanged, 2 not started (the first cameras did not come back "
        "upgraded)",
        RunSummaryText(session.Uploads()));
}

TEST_F(CameraSessionTest, AFirstCameraBackUpgradedLetsTheRestGoAndSkipsWhatIsDone) {
    UploadSide first("CAM1");
    UploadSide second("CAM2");
    Untouched third("CAM3", "2.0.0.0");
    CCameraSession session(dispatcher, told, Config(9));
    const CameraRecord before = first.Record();
    session.OnCamerasFound({before, second.Record(), third.record});
    session.Upgrade({before, second.Record(), third.record}, SystemImage(64 << 10),
                    ImageKind::System, 8, std::chrono::minutes(5), FirstAlone());
    ASSERT_TRUE(
        RunUntil([&] { return session.Uploads()[0].state == UploadJob::State::Restarting; }));
    ComeBack(session, before, *ReadAddress("2.0.0.0"));
    EXPECT_EQ(UploadJob::State::Back, session.Uploads()[0].state);
    EXPECT_EQ(UploadJob::State::Skipped, session.Uploads()[2].state);
    EXPECT_EQ("already on system firmware 2.0.0.0", StateText(session.Uploads()[2]));
    ASSERT_TRUE(
        RunUntil([&] { return session.Uploads()[1].state == UploadJob::State::Restarting; }));
    // CAM2's upload actually reached its listener; 5000 is the listener's wait.
    EXPECT_TRUE(second.listener.WaitForUpload(5000).has_value());
    EXPECT_FALSE(third.Connected()) << "skipped without a connection";
}

TEST_F(CameraSessionTest, NoNewUploadStartsAfterTheMostFailures) {
    UploadSide refusing("CAM1", fakecam::UpgradeFault::RejectPassword);
    Untouched second("CAM2");
    CCameraSession session(dispatcher, told, Config(9));
    session.OnCamerasFound({refusing.Record(), second.record});
    // One at a time with a most of one failure: CAM1's refused password is that failure, so CAM2
    // never begins.
    session.Upgrade({refusing.Record(), second.record}, SystemImage(64 << 10), ImageKind::System, 1,
                    std::chrono::minutes(5), StopAfterOneFailure());
    ASSERT_TRUE(RunUntil([&] { return session.UploadsEnded(); }));
    EXPECT_EQ(UploadJob::State::Failed, session.Uploads()[0].state);
    EXPECT_EQ("not started: stopped after 1 failure", StateText(session.Uploads()[1]));
    EXPECT_FALSE(second.Connected());
}

TEST_F(CameraSessionTest, AReportTellsASecondRunWhatIsLeftAndWithWhichImage) {
    std::vector<UploadJob> jobs(4);
    const std::pair<const char*, UploadJob::State> outcomes[] = {
        {"CAM1", UploadJob::State::Back},
        {"CAM2", UploadJob::State::Failed},
        {"CAM3", UploadJob::State::Skipped},
        {"CAM4", UploadJob::State::NotStarted}};
    for (std::size_t job = 0; job < jobs.size(); ++job) {
        jobs[job].camera = Camera(outcomes[job].first);
        jobs[job].state = outcomes[job].second;
    }
    const std::string path = ::testing::TempDir() + "second-run.json";
    // The report holds the image name, its kind, the jobs and the image facts. Reading it back
    // gives the record a second run starts from.
    std::ofstream(path) << UpgradeReport("app.bin", ImageKind::Application, jobs, {},
                                         {"5e1f", *ReadAddress("2.1.0.4"), 1});
    std::string error;
    const std::optional<UpgradeRecord> record = ReadUpgradeReport(path, error);
    ASSERT_TRUE(record) << error;
    EXPECT_EQ("app.bin", record->image);
    EXPECT_EQ("5e1f", record->facts.sha256);
    EXPECT_EQ(*ReadAddress("2.1.0.4"), record->facts.brought);
    // Failed and NotStarted cameras are left to upgrade; Back and Skipped are done.
    EXPECT_EQ((std::vector<std::string>{"CAM2", "CAM4"}), record->LeftToUpgrade());
    EXPECT_TRUE(record->CanaryCameBack());

    // With the first camera back unchanged, the canary did not come back, and CAM1 joins the
    // cameras left to upgrade.
    jobs[0].state = UploadJob::State::BackUnchanged;
    std::ofstream(path) << UpgradeReport("app.bin", ImageKind::Application, jobs, {},
                                         {"5e1f", {}, 1});
    EXPECT_FALSE(ReadUpgradeReport(path, error)->CanaryCameBack());
    EXPECT_EQ((std::vector<std::string>{"CAM1", "CAM2", "CAM4"}),
              ReadUpgradeReport(path, error)->LeftToUpgrade());

    // A camera entry without an id makes the whole report unreadable, and the error names the
    // file.
    std::ofstream(path) << R"({"image": "app.bin", "cameras": [{"result": "failed"}]})";
    EXPECT_FALSE(ReadUpgradeReport(path, error));
    EXPECT_EQ(path + ": a camera without an id", error);
    // A top-level array is not an upgrade report.
    std::ofstream(path) << "[]";
    EXPECT_FALSE(ReadUpgradeReport(path, error));
    EXPECT_EQ(path + ": not an upgrade report", error);
}

// The main window as its presenter sees it; each dialog's run plays what
// the user or the program does while it is up.
struct MainView final : IMainView {
    void OpenWebPage(const std::string& address) override { pages.push_back(address); }
    // Records the dialog run, then plays `during` as whatever happens while the dialog is up. It
    // returns `accepted`, where nullopt means the dialog was cancelled.
    std::optional<CameraRecord> RunNetworkSettings(const CameraRecord& camera) override {
        runs.push_back("network " + std::string(FieldText(camera.id)));
        if (during) {
            during();
        }
        return accepted;
    }
    // The firmware dialog is always cancelled here, so only the run is recorded.
    bool RunFirmware(const CameraRecord& camera) override {
        runs.push_back("firmware " + std::string(FieldText(camera.id)));
        return false;
    }
    void RunSitePlan(const std::vector<CameraRecord>& cameras) override {
        runs.push_back("site " + std::to_string(cameras.size()));
    }
    void RunBatchUpgrade(const std::vector<CameraRecord>& cameras) override {
        runs.push_back("batch " + std::to_string(cameras.size()));
    }
    void CloseCameraDialog() override { runs.push_back("dialog closed"); }
    // whileTelling plays events that arrive while a message box is up, such as more refusals
    // calling back into the presenter.
    void Tell(int id) override {
        told.push_back(id);
        if (whileTelling) {
            whileTelling();
        }
    }
    void PutOnClipboard(const std::string& csv) override { clipboard = csv; }
    std::optional<std::string> ChooseListFile() override { return listFile; }
    void UploadAtStake(bool atStake) override { stakes.push_back(atStake); }
    void Close() override { runs.push_back("window closed"); }
    void ShowFoundCount(const std::string& text) override { foundCount = text; }
    void ShowEmptyListText(const std::string& text) override { emptyText = text; }
    void ClearFindText() override { runs.push_back("find cleared"); }

    std::vector<std::string> pages, runs;
    std::string foundCount, emptyText;
    std::function<void()> during, whileTelling;
    std::optional<CameraRecord> accepted;
    std::vector<int> told;
    std::string clipboard;
    std::optional<std::string> listFile;
    std::vector<bool> stakes;
};

struct WatchedSiteView final : ISiteView {
    void ShowRows(const std::vector<SitePlanRow>& shown) override { rows = shown; }
    void ShowNotes(const std::vector<std::string>& lines) override { notes = lines; }
    void EnableApply(bool on) override { apply = on; }
    void ShowWatchRest(bool isOffered, bool isChecked) override {
        offered = isOffered;
        checked = isChecked;
    }
    void ShowOutcome(std::size_t row, const std::string& text) override {
        outcomes.resize(std::max(outcomes.size(), row + 1));
        outcomes[row] = text;
    }
    void EnableReport(bool on) override { report = on; }
    std::optional<std::string> ChoosePlanFile() override { return planFile; }

    std::vector<SitePlanRow> rows;
    std::vector<std::string> notes, outcomes;
    bool apply = false, offered = false, checked = false, report = false;
    std::optional<std::string> planFile;
};

TEST_F(CameraSessionTest, APlannedCameraNotYetPoweredWaitsAndIsSetUpWhenItArrives) {
    CCameraSession session(dispatcher, told, Config(9));
    ASSERT_TRUE(session.Start());
    session.OnCamerasFound({Camera("CAM1")});
    WatchedSiteView view;
    CSitePresenter site(view, session, dispatcher, session.Records());
    site.Open();
    EXPECT_FALSE(view.offered) << "every camera of a range is here";

    // A camera still to come is checked by what its row shows alone.
    view.planFile = ::testing::TempDir() + "watched-clash.csv";
    // CAM2 is given this computer's own address, and CAM3 repeats CAM1's address. Each row is
    // checked by what it shows alone, because neither camera is here.
    std::ofstream(*view.planFile) << "id,ip\nCAM1,10.0.0.21\nCAM2,10.0.0.5\nCAM3,10.0.0.21\n";
    site.LoadPlan();
    ASSERT_EQ(3u, view.rows.size());
    EXPECT_EQ("10.0.0.5 is this computer's own address", view.rows[1].check);
    EXPECT_EQ("10.0.0.21 is also given to CAM1 (line 2)", view.rows[2].check);
    EXPECT_FALSE(view.apply);

    view.planFile = ::testing::TempDir() + "watched.csv";
    std::ofstream(*view.planFile) << "id,ip\nCAM1,10.0.0.21\nCAM2,10.0.0.22\n";
    site.LoadPlan();
    // CAM2 has not answered, so its row shows no current address and waits. The link is asked
    // about both addresses before Apply turns on.
    ASSERT_TRUE(RunUntil([&] { return view.apply; })) << "the link is asked about both";
    EXPECT_EQ("", view.rows[1].now);
    EXPECT_EQ("10.0.0.22", view.rows[1].after);
    EXPECT_EQ("waiting", view.rows[1].check);
    EXPECT_FALSE(view.rows[1].problem);
    EXPECT_TRUE(view.offered && view.checked) << "watching is on when a camera is waiting";
    // With watching off, the waiting row no longer blocks Apply, and CAM1 alone can be sent.
    site.WatchRestChanged(false);
    EXPECT_TRUE(view.offered && !view.checked && view.apply) << "CAM1 alone can be sent";
    site.WatchRestChanged(true);

    MainView window;
    CMainPresenter main(window, session, dispatcher);
    // Nothing is selected and nothing is being watched, so the menu does not open.
    EXPECT_FALSE(main.MenuOpening({}));
    site.Apply("pw");
    EXPECT_TRUE(session.Watching());
    // CAM1 was sent and awaits confirmation, while CAM2 waits to be powered.
    EXPECT_EQ((std::vector<std::string>{"not confirmed yet", "waiting"}), view.outcomes);
    EXPECT_EQ("Site plan: 0 of 2 set, 2 waiting", told.status);
    ASSERT_TRUE(main.MenuOpening({})) << "the menu opens to stop the watch";
    EXPECT_TRUE(main.Offers(MainCommand::StopWatching));
    EXPECT_FALSE(main.Offers(MainCommand::NetworkSettings));

    // CAM1 shows its new address; CAM2 is powered and answers on the
    // factory address, then on its own.
    session.OnCameraRefresh();
    session.OnCamerasFound({Camera("CAM1", "10.0.0.21"), Camera("CAM2", "192.168.1.10")});
    session.OnCameraRefresh();
    site.PlanWatchChanged();
    EXPECT_EQ((std::vector<std::string>{"changed", "not confirmed yet"}), view.outcomes);
    EXPECT_EQ("Site plan: 1 of 2 set, 1 waiting", told.status);
    EXPECT_EQ(std::vector<std::string>{"Site plan: 1 of 2 set, 1 waiting"}, view.notes);
    EXPECT_FALSE(view.report);
    // CAM2 answers on its planned address. Both cameras are set, the watch ends and the report
    // turns on.
    session.OnCamerasFound({Camera("CAM2", "10.0.0.22")});
    session.OnCameraRefresh();
    site.PlanWatchChanged();
    EXPECT_EQ((std::vector<std::string>{"changed", "changed"}), view.outcomes);
    EXPECT_EQ("Site plan: 2 of 2 set", told.status);
    EXPECT_TRUE(view.report);
    EXPECT_FALSE(session.Watching());
    EXPECT_FALSE(main.MenuOpening({})) << "nothing left to stop";
}

TEST_F(CameraSessionTest, StoppingAWatchSendsNothingMoreAndSaysWhatWasSet) {
    CCameraSession session(dispatcher, told, Config(9));
    ASSERT_TRUE(session.Start());
    // Two planned rows are checked against this computer's interfaces and handed to the session
    // with the password.
    CPlanWatch watch(std::vector<PlanRow>{{2, "CAM1", "10.0.0.21", "", "", "", false},
                                          {3, "CAM2", "10.0.0.22", "", "", "", false}},
                     session.HostInterfaces());
    session.WatchPlan(std::move(watch), "pw");
    // CAM1 already answers on its planned address, so it counts as set on arrival without a
    // request.
    session.OnCamerasFound({Camera("CAM1", "10.0.0.21")});
    EXPECT_EQ("Site plan: 1 of 2 set, 1 waiting", told.status) << "CAM1 is already set";

    MainView window;
    CMainPresenter main(window, session, dispatcher);
    ASSERT_TRUE(main.MenuOpening({}));
    // StopWatching ends the watch and says how far it got.
    main.Command(MainCommand::StopWatching);
    EXPECT_FALSE(session.Watching());
    EXPECT_EQ("Site plan: 1 of 2 set, no longer watching", told.status);
    // CAM2 arrives on the factory address after the stop. It is sent nothing, and the status stays
    // as it was.
    session.OnCamerasFound({Camera("CAM2", "192.168.1.10")});
    session.OnCameraRefresh();
    EXPECT_EQ("Site plan: 1 of 2 set, no longer watching", told.status)
        << "a camera that arrives now is left alone";
    EXPECT_FALSE(session.PlanWatch());
}

TEST_F(CameraSessionTest, TheSearchesThatFollowAWatchsRequestsDoNotCutItsWaitShort) {
    CCameraSession session(dispatcher, told, Config(9));
    ASSERT_TRUE(session.Start());
    session.WatchPlan(CPlanWatch(std::vector<PlanRow>{{2, "CAM1", "10.0.0.21", "", "", "", false},
                                                      {3, "CAM2", "10.0.0.22", "", "", "", false}},
                                 session.HostInterfaces()),
                      "pw");
    // Each arrives in a reply of its own, and each request sets off a search.
    session.OnCamerasFound({Camera("CAM1", "192.168.1.10")});
    session.OnCamerasFound({Camera("CAM2", "192.168.1.10")});
    // Two refreshes for the two searches the requests set off, then SETTLE_SEARCHES more. CAM2 is
    // expected to be watched still after all of them, and not after one more refresh.
    session.OnCameraRefresh();
    session.OnCameraRefresh();
    for (std::uint64_t search = 1; search <= SETTLE_SEARCHES; ++search) {
        session.OnCameraRefresh();
    }
    session.OnCamerasFound({Camera("CAM1", "10.0.0.21")});
    ASSERT_TRUE(session.PlanWatch());
    EXPECT_EQ(CPlanRollout::Outcome::Changed, session.PlanWatch()->Result().Cameras()[0].outcome);
    EXPECT_TRUE(session.Watching()) << "CAM2 still has its time";
    session.OnCameraRefresh();
    EXPECT_FALSE(session.Watching());
    EXPECT_EQ(CPlanRollout::Outcome::NotAnswering,
              session.PlanWatch()->Result().Cameras()[1].outcome);
}

TEST_F(CameraSessionTest, AnEndWithACameraDialogOpenClosesItSendsNothingAndThenEndsTheWindow) {
    Cameras cameras({Camera("CAM1", "192.168.7.2")});
    CCameraSession session(dispatcher, told, Config(cameras.responder.Port()));
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(RunUntil([&] { return session.Records().size() == 1; }));
    MainView view;
    CMainPresenter main(view, session, dispatcher);
    CameraRecord moved = session.Records()[0];
    moved.ip = *ReadAddress("10.0.0.60");
    view.accepted = moved;

    main.DoubleClicked(0);  // on another subnet: Network Settings
    ASSERT_TRUE(session.NetworkChange());
    EXPECT_EQ(moved.ip, session.NetworkChange()->Asked().ip) << "Set sends its record once";

    // A log-out's SIGTERM while the dialog is up, and "Set" pressed as it goes.
    view.accepted->ip = *ReadAddress("10.0.0.61");
    // The end arrives while the second dialog is up. The presenter closes the dialog, sends
    // nothing from its result, and closes the window only after the dialog's run returns.
    view.during = [&] { main.EndAsked(); };
    main.DoubleClicked(0);
    EXPECT_EQ((std::vector<std::string>{"network CAM1", "network CAM1", "dialog closed",
                                        "window closed"}),
              view.runs)
        << "the dialog is closed first, and the window goes once its run has returned";
    EXPECT_EQ(moved.ip, session.NetworkChange()->Asked().ip) << "nothing sent after the end";
    EXPECT_TRUE(main.Ending());
    // Once ending, a double click opens nothing and a second end closes nothing more.
    main.DoubleClicked(0);
    main.EndAsked();
    EXPECT_EQ(4u, view.runs.size()) << "an ending window opens nothing and ends once";
}

TEST_F(CameraSessionTest, AnEndOrASocketErrorDuringAnUploadWaitsForItAndTheErrorIsTold) {
    UploadSide stalled("CAM1", fakecam::UpgradeFault::StopReading);
    // The session tells the presenter as the window passes it on.
    struct Ears final : ISessionObserver {
        // Passes the session's upload news to the presenter, as the window would.
        void UploadsChanged() override { main->UploadsChanged(); }
        CMainPresenter* main = nullptr;
    } ears;
    CCameraSession uploading(dispatcher, ears, Config(9));
    MainView view;
    CMainPresenter waiting(view, uploading, dispatcher);
    ears.main = &waiting;
    // The same stalled camera twice, one at a time, with an image of 8 MiB. The first upload stays
    // in flight once the camera stops reading, and the second waits behind it.
    uploading.Upgrade({stalled.Record(), stalled.Record()}, SystemImage(8 << 20), ImageKind::System,
                      1, std::nullopt);
    ASSERT_TRUE(RunUntil([&] { return uploading.UploadsInFlight() == 1; }));
    EXPECT_EQ(std::vector<bool>{true}, view.stakes) << "a log-off is told to wait";

    // Both the end and the socket error are held back while an image is on its way.
    waiting.EndAsked();
    waiting.SocketFailed();
    dispatcher.RunPending();
    EXPECT_TRUE(view.runs.empty()) << "nothing ends while the image is on its way";
    EXPECT_TRUE(view.told.empty());
    EXPECT_FALSE(waiting.Ending());

    // Breaking off ends the stalled upload. The held end then closes the window, the held socket
    // error is told, and the stake is lifted.
    uploading.BreakOffUploads();  // the stalled camera's upload ends, the second never starts
    ASSERT_TRUE(RunUntil([&] { return !view.runs.empty(); }));
    EXPECT_EQ(std::vector<std::string>{"window closed"}, view.runs);
    EXPECT_EQ(std::vector<int>{IDS_SOCKET_ERROR}, view.told) << "the socket error is told";
    EXPECT_EQ((std::vector<bool>{true, false}), view.stakes);
    EXPECT_EQ(UploadJob::State::Waiting, uploading.Uploads()[1].state)
        << "once asked to end, a batch starts no more";
}

TEST_F(CameraSessionTest, TheMenuActsOnWhatItOpenedOnAndTellsOnePasswordBoxAtATime) {
    CCameraSession session(dispatcher, told, Config(9));
    CameraRecord web = Camera("CAM1");
    web.subnetMatch = 1;
    CameraRecord bare = Camera("CAM2", "10.0.0.3");
    bare.subnetMatch = 1;
    bare.appVersion = 0;
    session.OnCamerasFound({web, bare});
    MainView view;
    CMainPresenter main(view, session, dispatcher);

    // With nothing selected, the menu does not open.
    EXPECT_FALSE(main.MenuOpening({}));
    ASSERT_TRUE(main.MenuOpening({0}));
    EXPECT_TRUE(main.Offers(MainCommand::WebPage));
    // The command below still acts on CAM1, the camera the menu opened on, and opens its page at
    // 10.0.0.2.
    session.OnCamerasFound({});  // the list changes under the open menu
    main.Command(MainCommand::WebPage);
    EXPECT_EQ(std::vector<std::string>{"http://10.0.0.2"}, view.pages);
    // With two cameras selected, there is no single page to offer. Network Settings opens the site
    // plan for both, and Firmware opens the batch upgrade.
    ASSERT_TRUE(main.MenuOpening({0, 1}));
    EXPECT_FALSE(main.Offers(MainCommand::WebPage));
    main.Command(MainCommand::WebPage);
    main.Command(MainCommand::NetworkSettings);
    main.Command(MainCommand::Firmware);
    EXPECT_EQ((std::vector<std::string>{"site 2", "batch 2"}), view.runs);
    EXPECT_EQ(1u, view.pages.size());

    main.DoubleClicked(1);  // no application firmware: the firmware dialog
    main.DoubleClicked(0);
    main.DoubleClicked(7);
    EXPECT_EQ("firmware CAM2", view.runs.back());
    EXPECT_EQ(2u, view.pages.size());

    main.Copy({1, 9});
    EXPECT_NE(std::string::npos, view.clipboard.find("CAM2")) << view.clipboard;
    EXPECT_EQ(std::string::npos, view.clipboard.find("CAM1")) << "only the selected lines";
    view.listFile = ::testing::TempDir() + "no-such-folder/cameras.csv";
    main.Command(MainCommand::SaveList);
    EXPECT_EQ(std::vector<int>{IDS_FILE_SAVE_FAILED}, view.told);

    view.told.clear();
    // Each outer refusal shows one box. The refusals that arrive while that box is up add none, so
    // two outer calls make exactly two tells.
    view.whileTelling = [&] { main.PasswordRefused(); };  // more results while the box is up
    main.PasswordRefused();
    main.PasswordRefused();
    EXPECT_EQ((std::vector<int>{IDS_INCORRECT_PASSWORD, IDS_INCORRECT_PASSWORD}), view.told);
}

// What the find field shows is what every command acts on, and a search
// beneath it keeps each line on its camera.
TEST_F(CameraSessionTest, TheFoundLinesAreWhatTheMenuCopyAndSaveActOnThroughARefresh) {
    CCameraSession session(dispatcher, told, Config(9));
    MainView view;
    CMainPresenter main(view, session, dispatcher);
    // Feeds each set of replies to the session and passes the edit it produced to the presenter,
    // as the window would. A set that produced no edit fails the check.
    const auto found = [&](const std::vector<CameraRecord>& cameras) {
        const std::size_t before = told.edits.size();
        session.OnCamerasFound(cameras);
        ASSERT_LT(before, told.edits.size());
        (void)main.ListChanged(told.edits.back());
    };
    found({Camera("CAM1", "10.0.0.2"), Camera("CAM2", "10.0.0.3"), Camera("CAM3", "10.0.0.4")});
    EXPECT_EQ(std::vector<int>{0}, main.FindTextChanged("Cam3", {2}));
    EXPECT_EQ("1 of 3 cameras", view.foundCount);

    ASSERT_TRUE(main.MenuOpening({0}));
    main.Command(MainCommand::NetworkSettings);
    EXPECT_EQ(std::vector<std::string>{"network CAM3"}, view.runs);
    main.Copy({0, 1});
    EXPECT_NE(std::string::npos, view.clipboard.find("CAM3"));
    EXPECT_EQ(std::string::npos, view.clipboard.find("CAM1")) << "only what is shown";
    view.listFile = ::testing::TempDir() + "found.csv";
    main.Command(MainCommand::SaveList);
    std::ifstream saved(*view.listFile);
    const std::string csv((std::istreambuf_iterator<char>(saved)), {});
    EXPECT_NE(std::string::npos, csv.find("CAM3"));
    EXPECT_EQ(std::string::npos, csv.find("CAM2")) << csv;
    std::remove(view.listFile->c_str());

    // A new camera that holds the text comes in at the end; CAM3 stays line 0.
    found({Camera("CAM1", "10.0.0.2"), Camera("CAM2", "10.0.0.3"), Camera("CAM3", "10.0.0.4"),
           Camera("CAM30", "10.0.0.5")});
    EXPECT_EQ("2 of 4 cameras", view.foundCount);
    EXPECT_EQ("CAM3", std::string(FieldText(main.Shown().Record(0).id)));
    main.DoubleClicked(1);
    EXPECT_EQ("network CAM30", view.runs.back());

    EXPECT_EQ("", view.emptyText);
    // "gate" matches nothing, so no selection survives and the empty text says why.
    EXPECT_TRUE(main.FindTextChanged("gate", {1}).empty());
    EXPECT_EQ("0 of 4 cameras", view.foundCount);
    EXPECT_EQ(
        "No camera's name, id, address or status holds \u201cgate\u201d. Escape shows "
        "them all.",
        view.emptyText)
        << "the empty list says why it is empty";
    // While the filter hides every line, the filter's words stay in place of the session's.
    main.EmptyListTextChanged("Searching");
    EXPECT_NE("Searching", view.emptyText) << "while cameras answer, what hides them is told";

    view.runs.clear();
    // With text in the field, Escape only clears it. With the field empty, Escape closes the
    // window.
    main.EscapePressed();
    EXPECT_EQ(std::vector<std::string>{"find cleared"}, view.runs) << "Escape only empties it";
    EXPECT_TRUE(main.FindTextChanged("", {}).empty());
    EXPECT_EQ("", view.foundCount);
    EXPECT_EQ("Searching", view.emptyText) << "the session's words again";
    main.EscapePressed();
    EXPECT_EQ("window closed", view.runs.back()) << "with nothing typed, Escape ends as ever";
}

}  // namespace
}  // namespace vantrel
