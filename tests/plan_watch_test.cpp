// SPDX-License-Identifier: GPL-3.0-or-later
// A plan set up as its cameras arrive, fed the searches' answers as the
// session feeds it.
#include "session/plan_watch.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "protocol/address_text.h"
#include "protocol/socket.h"
#include "protocol/text_field.h"
#include "session/network_change.h"

namespace vantrel {
namespace {

using Outcome = CPlanRollout::Outcome;

// Tests for CPlanWatch, which is built from plan rows or an address range plus the host's
// interfaces and then fed in the order a session would feed it. Held reports other devices
// answering for addresses. Arrived takes each search's camera lists with the search number, and
// returns the changes to send. Searched, Refused and TakeEvents then drive and report each
// camera's end. The helpers build cameras on a factory address, the same cameras after a move, and
// plan rows whose gateway and DNS are 10.0.0.1. They also flatten changes and events to strings so
// each expectation reads as text.
CameraRecord Factory(const char* id) {
    CameraRecord camera{};
    StoreFieldText(camera.id, id);
    StoreFieldText(camera.alias, id);
    camera.ip = *ReadAddress("192.168.1.10");
    camera.mask = *ReadAddress("255.255.255.0");
    camera.gateway = camera.dns = *ReadAddress("192.168.1.1");
    // htons puts the port in network byte order, so any compare against a camera record must use
    // the same order.
    camera.httpPort = htons(80);
    return camera;
}

CameraRecord Moved(CameraRecord camera, const char* ip) {
    camera.ip = *ReadAddress(ip);
    camera.gateway = camera.dns = *ReadAddress("10.0.0.1");
    return camera;
}

PlanRow Row(std::size_t line, const char* id, const char* ip) {
    // The last field is the DHCP flag; every row from this helper asks for a fixed address.
    return {line, id, ip, "255.255.255.0", "10.0.0.1", "10.0.0.1", false};
}

std::vector<HostInterface> Host() {
    return {{*ReadAddress("10.0.0.5"), *ReadAddress("255.255.255.0"), 2, true, false, "eth0"}};
}

std::vector<std::string> Ids(const std::vector<PlanChange>& changes) {
    std::vector<std::string> ids;
    for (const PlanChange& change : changes) {
        ids.emplace_back(FieldText(change.after.id));
    }
    return ids;
}

std::vector<std::string> Texts(const std::vector<PlanWatchEvent>& events) {
    std::vector<std::string> texts;
    for (const PlanWatchEvent& event : events) {
        texts.push_back(EventText(event));
    }
    return texts;
}

std::vector<std::string> Texts(const std::vector<PlanProblem>& problems) {
    std::vector<std::string> texts;
    for (const PlanProblem& problem : problems) {
        texts.push_back(problem.id + ": " + problem.text);
    }
    return texts;
}

// Problems with an empty list checks rows against each other, the host and held addresses only.
// The duplicate address, own address, held .70 and the repeated id are all reported, each naming
// the earlier line it clashes with.
TEST(PlanWatchTest, CamerasStillToComeAreNoProblemButTheirRowsAreChecked) {
    CPlanWatch watch(
        {Row(2, "NEW1", "10.0.0.50"), Row(3, "NEW2", "10.0.0.50"), Row(4, "NEW3", "10.0.0.5"),
         Row(5, "NEW4", "10.0.0.70"), Row(6, "NEW1", "10.0.0.51")},
        Host());
    watch.Held({{*ReadAddress("10.0.0.70"), "02:00:00:00:00:70"}});
    EXPECT_EQ((std::vector<std::string>{
                  "NEW2: 10.0.0.50 is also given to NEW1 (line 2)",
                  "NEW3: 10.0.0.5 is this computer's own address",
                  "NEW4: 10.0.0.70 is in use: a device with hardware address 02:00:00:00:00:70 "
                  "answers for it",
                  "NEW1: is in the plan twice (line 2)"}),
              Texts(watch.Problems({})));

    CPlanWatch fine(
        {Row(2, "NEW1", "10.0.0.50"), {3, "NEW2", "10.0.0.51", "", "10.9.9.9", "", false}}, Host());
    EXPECT_TRUE(fine.Problems({}).empty()) << "nobody has answered: everyone waits";
    EXPECT_EQ((std::vector<std::string>{"NEW2: error gateway setting !"}),
              Texts(fine.Problems({Factory("NEW2")})))
        << "a camera that answers is checked with its own values";
    // Only the planned fixed addresses are asked about, in row order: .50 then .51.
    EXPECT_EQ((std::vector<std::uint32_t>{*ReadAddress("10.0.0.50"), *ReadAddress("10.0.0.51")}),
              fine.AddressesToAsk());
}

TEST(PlanWatchTest, EachCameraIsSentItsRowOnceWhenItFirstAnswersAndOthersNothing) {
    CPlanWatch watch({Row(2, "NEW1", "10.0.0.50"),
                      Row(3, "NEW2", "10.0.0.51"),
                      Row(4, "NEW3", "10.0.0.52"),
                      {5, "NEW4", "", "", "", "", true}},
                     Host());
    const CameraRecord stranger = Factory("OLD9");
    // NEW3 already stands on its planned .52 with the planned gateway, so it is marked AlreadySet
    // and nothing is sent to it.
    const CameraRecord set = Moved(Factory("NEW3"), "10.0.0.52");
    EXPECT_EQ(
        std::vector<std::string>{"NEW1"},
        Ids(watch.Arrived({Factory("NEW1"), stranger, set}, {Factory("NEW1"), stranger, set}, 1)));
    // Cameras() follows row order, so index 2 is NEW3 and index 1 is NEW2, which has not answered
    // yet.
    EXPECT_EQ(Outcome::AlreadySet, watch.Result().Cameras()[2].outcome);
    EXPECT_EQ(Outcome::NotSeen, watch.Result().Cameras()[1].outcome);

    // Two arrive with one search: they go out together.
    const std::vector<CameraRecord> both = {Factory("NEW2"), Factory("NEW4")};
    EXPECT_EQ((std::vector<std::string>{"NEW2", "NEW4"}), Ids(watch.Arrived(both, both, 2)))
        << "a DHCP row is sent: no reply tells that a camera uses DHCP";
    // NEW1 answers again on its factory address, as after a restart: it is followed, not sent.
    EXPECT_TRUE(watch.Arrived({Factory("NEW1")}, {Factory("NEW1")}, 2).empty());
    EXPECT_EQ(
        (std::vector<std::string>{
            "NEW1: arrived on 192.168.1.10", "OLD9: not in the plan, left alone",
            "NEW3: arrived on 10.0.0.52", "NEW1: checked", "NEW1: sent 10.0.0.50", "NEW3: checked",
            "NEW3: already set", "NEW2: arrived on 192.168.1.10", "NEW4: arrived on 192.168.1.10",
            "NEW2: checked", "NEW2: sent 10.0.0.51", "NEW4: checked", "NEW4: sent DHCP"}),
        Texts(watch.TakeEvents()));
    EXPECT_FALSE(watch.Ended());
}

TEST(PlanWatchTest, EachSendIsFollowedToItsOwnEndAndTheWatchEndsWithTheLast) {
    CPlanWatch watch(
        {Row(2, "NEW1", "10.0.0.50"), Row(3, "NEW2", "10.0.0.51"), Row(4, "NEW3", "10.0.0.52")},
        Host());
    // Sends go out in different searches, 1 and 3, so each camera is followed on its own timeline.
    ASSERT_EQ(1u, watch.Arrived({Factory("NEW1")}, {Factory("NEW1")}, 1).size());
    ASSERT_EQ(1u, watch.Arrived({Factory("NEW2")}, {Factory("NEW2")}, 3).size());
    // NEW1 shows its new settings in the next search's answers, and is
    // decided on that answer, not a search later.
    EXPECT_TRUE(watch.Arrived({Moved(Factory("NEW1"), "10.0.0.50")}, {}, 2).empty());
    EXPECT_EQ(Outcome::Changed, watch.Result().Cameras()[0].outcome);
    watch.Searched();
    // NEW2's request is refused; it answers on as before.
    watch.Refused(1);
    EXPECT_TRUE(watch.Arrived({Factory("NEW2")}, {}, 4).empty());
    watch.Searched();
    EXPECT_EQ(Outcome::Refused, watch.Result().Cameras()[1].outcome)
        << "the refusal is the latest send's";
    EXPECT_FALSE(watch.Ended()) << "NEW3 is still to come";

    ASSERT_EQ(1u, watch.Arrived({Factory("NEW3")}, {Factory("NEW3")}, 5).size());
    // The searches that follow requests at once do not count toward its end.
    for (int search = 0; search < 10; ++search) {
        // Searches flagged as following a request leave the settle count untouched, so ten of them
        // do not bring NEW3 nearer its end.
        watch.Searched(/*afterRequest=*/true);
    }
    // SETTLE_SEARCHES plain searches still leave the watch open; only the next one ends it and
    // marks NEW3 NotAnswering.
    for (std::uint64_t search = 1; search <= SETTLE_SEARCHES; ++search) {
        watch.Searched();
        EXPECT_FALSE(watch.Ended());
    }
    watch.Searched();
    EXPECT_TRUE(watch.Ended());
    const CPlanRollout result = watch.Result();
    EXPECT_EQ(Outcome::NotAnswering, result.Cameras()[2].outcome);
    // The one refusal, NEW2's, is counted in the result.
    EXPECT_EQ(1u, result.Refusals());
    EXPECT_EQ("NEW3: not answering", Texts(watch.TakeEvents()).back());
}

TEST(PlanWatchTest, ARangeGivesEachNewcomerTheNextFreeAddressAndLeavesMovedCamerasAlone) {
    // A range has no rows: each newcomer gets the next free address counted up from 10.0.0.50.
    CPlanWatch watch(CPlanWatch::Range{"10.0.0.50", "255.255.255.0", "10.0.0.1", "10.0.0.1"},
                     Host());
    // Another device answers for .51; a camera already moved stands on .52.
    watch.Held({{*ReadAddress("10.0.0.51"), "02:00:00:00:00:51"}});
    CameraRecord moved = Moved(Factory("OLD1"), "10.0.0.52");
    // A camera that matches the subnet and is not in the plan holds its address, here .52, against
    // newcomers.
    moved.subnetMatch = 1;
    // Eight addresses are asked about from .50 upward. Only .51 is passed over, because the device
    // holds it; .52 is still asked since no camera has been listed yet.
    EXPECT_EQ(std::vector<std::uint32_t>({*ReadAddress("10.0.0.50"), *ReadAddress("10.0.0.52"),
                                          *ReadAddress("10.0.0.53"), *ReadAddress("10.0.0.54"),
                                          *ReadAddress("10.0.0.55"), *ReadAddress("10.0.0.56"),
                                          *ReadAddress("10.0.0.57"), *ReadAddress("10.0.0.58")}),
              watch.AddressesToAsk())
        << "before any camera is listed, only the link's holders are passed over";

    const std::vector<CameraRecord> first = {Factory("NEWB"), moved, Factory("NEWA")};
    const std::vector<PlanChange> sent = watch.Arrived(first, first, 1);
    ASSERT_EQ(2u, sent.size());
    // NEWA sorts before NEWB, so it takes .50 first. NEWB then skips .51 (the device) and .52
    // (OLD1) and lands on .53.
    EXPECT_EQ("NEWA", FieldText(sent[0].after.id)) << "those there together go by id";
    EXPECT_EQ("10.0.0.50", DottedQuad(sent[0].after.ip));
    EXPECT_EQ("NEWB", FieldText(sent[1].after.id));
    EXPECT_EQ("10.0.0.53", DottedQuad(sent[1].after.ip)) << "past the device and the camera";
    EXPECT_EQ("10.0.0.1", DottedQuad(sent[1].after.gateway));

    const std::vector<CameraRecord> later = {Factory("NEWC"), moved};
    // OLD1 is listed again, but only one "left alone" event is expected, so a camera is reported
    // once however often it answers.
    const std::vector<PlanChange> next = watch.Arrived(later, later, 2);
    ASSERT_EQ(1u, next.size());
    EXPECT_EQ("10.0.0.54", DottedQuad(next[0].after.ip)) << "a newcomer takes the next address";
    const std::vector<std::string> texts = Texts(watch.TakeEvents());
    EXPECT_EQ(1, std::count(texts.begin(), texts.end(), "OLD1: not in the plan, left alone"));
    // Three cameras are tracked: NEWA, NEWB and NEWC. The moved OLD1 is not among them.
    EXPECT_EQ(3u, watch.Result().Cameras().size());
    EXPECT_FALSE(watch.Ended()) << "a range waits for more until it is stopped";
}

}  // namespace
}  // namespace vantrel
