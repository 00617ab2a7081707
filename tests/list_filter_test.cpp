// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/list_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "protocol/address_text.h"
#include "protocol/socket.h"
#include "protocol/text_field.h"

namespace vantrel {
namespace {

// Builds a record from just an id, a name and an address text, with a /24 mask, port 80 in network
// order and subnetMatch 1. Each address text in this file is well formed, and the dereferences of
// ReadAddress's results depend on that.
CameraRecord Camera(const std::string& id, const std::string& name, const char* ip) {
    CameraRecord camera{};
    StoreFieldText(camera.id, id);
    StoreFieldText(camera.alias, name);
    camera.ip = *ReadAddress(ip);
    camera.mask = *ReadAddress("255.255.255.0");
    camera.httpPort = htons(80);
    camera.appVersion = *ReadAddress("1.0.0.1");
    camera.subnetMatch = 1;
    return camera;
}

// A list as a window keeps it: the record ids of its lines, changed only
// by the edits it is given, as a window's list is.
std::vector<std::string> Followed(std::vector<std::string> lines, const ListEdit& edit,
                                  const CListFilter& filter,
                                  const std::vector<CameraRecord>& records) {
    for (auto run = edit.dropped.rbegin(); run != edit.dropped.rend(); ++run) {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(run->first),
                    lines.begin() + static_cast<std::ptrdiff_t>(run->first + run->second));
    }
    // Changed lines are numbered after the drops. Each one takes the id of the record the filter
    // now maps it to. at() throws on a line past the end, so a bad index fails the test instead of
    // writing out of bounds.
    for (const std::size_t line : edit.changed) {
        lines.at(line) = FieldText(records[filter.RecordOf(line)].id);
    }
    // Lines the filter gained are added at the end, one for each line past the followed list's
    // length. If the filter shows fewer lines than the list, nothing is added, and the caller's
    // comparison reports the mismatch.
    for (std::size_t line = lines.size(); line < filter.Lines(); ++line) {
        lines.emplace_back(FieldText(records[filter.RecordOf(line)].id));
    }
    return lines;
}

// Reads the filter's current view directly. It is the expected result that Followed's edited list
// is checked against.
std::vector<std::string> Shown(const CListFilter& filter,
                               const std::vector<CameraRecord>& records) {
    std::vector<std::string> ids;
    for (std::size_t line = 0; line < filter.Lines(); ++line) {
        ids.emplace_back(FieldText(records[filter.RecordOf(line)].id));
    }
    return ids;
}

// Record 2 has subnetMatch 0, which gives it the status text that the "subnet" search below finds.
TEST(ListFilterTest, ATextFindsTheCamerasThatHoldItInAnyOfTheirWordsWhateverItsCase) {
    std::vector<CameraRecord> records = {Camera("CAM000417", "Door 3", "192.168.1.17"),
                                         Camera("CAM000418", "Loading bay", "192.168.1.18"),
                                         Camera("CAM000419", "door 12", "10.1.1.3")};
    records[2].subnetMatch = 0;  // its status: not on this computer's subnet
    CListFilter filter(records);
    EXPECT_FALSE(filter.Active());
    EXPECT_EQ(3u, filter.Lines());

    // Passes no selection and discards the remapped one; only the shown lines matter here.
    const auto find = [&](const char* text) {
        (void)filter.SetText(text, {});
        return Shown(filter, records);
    };
    EXPECT_EQ((std::vector<std::string>{"CAM000417", "CAM000419"}), find("DOOR"));
    EXPECT_EQ((std::vector<std::string>{"CAM000417"}), find("  door 3 "))
        << "spaces around it do not count";
    EXPECT_EQ((std::vector<std::string>{"CAM000418"}), find("cam000418"));
    EXPECT_EQ((std::vector<std::string>{"CAM000418"}), find("1.18"));
    EXPECT_EQ((std::vector<std::string>{"CAM000417", "CAM000418"}), find("http://192.168"))
        << "the web address";
    EXPECT_EQ((std::vector<std::string>{"CAM000419"}), find("subnet")) << "the status";
    EXPECT_TRUE(find("3cam").empty()) << "a text never matches across two words";
    EXPECT_TRUE(find("garage").empty());
    // A text of spaces only trims to nothing. That shows all three lines and leaves the filter
    // inactive.
    EXPECT_EQ((std::vector<std::string>{"CAM000417", "CAM000418", "CAM000419"}), find(" "));
    EXPECT_FALSE(filter.Active()) << "nothing typed: every line is its record's";
    EXPECT_EQ(2u, filter.RecordOf(2));
}

// Installers name cameras in their own language, and type them in either case.
TEST(ListFilterTest, ALetterOfEuropesAlphabetsIsFoundInEitherCase) {
    // C1's alias is stored in Latin-1 rather than UTF-8, so the filter must read that encoding for
    // the small-letter search below to find it.
    const std::vector<CameraRecord> records = {
        Camera("C1", "\xC9TAGE 2", "10.0.0.1"),  // written in Latin-1 by the camera
        Camera("C2", "K\u00fcche", "10.0.0.2"),
        Camera("C3", "\u0141\u00d3D\u0179", "10.0.0.3"),
        Camera("C4", "\u041a\u0430\u043c\u0435\u0440\u0430 5", "10.0.0.4"),
        Camera("C5", "\u039a\u0391\u039c\u0395\u03a1\u0391\u03a3", "10.0.0.5"),
        Camera("C6", "2\u00d73 \u0130", "10.0.0.6")};
    CListFilter filter(records);
    const auto find = [&](const char* text) {
        (void)filter.SetText(text, {});
        return Shown(filter, records);
    };
    EXPECT_EQ(std::vector<std::string>{"C1"}, find("\u00e9tage"));
    EXPECT_EQ(std::vector<std::string>{"C2"}, find("K\u00dcCHE"));
    EXPECT_EQ(std::vector<std::string>{"C3"}, find("\u0142\u00f3d\u017a"));
    EXPECT_EQ(std::vector<std::string>{"C4"}, find("\u041a\u0410\u041c\u0415\u0420\u0410"));
    EXPECT_EQ(std::vector<std::string>{"C5"}, find("\u03ba\u03b1\u03bc\u03b5\u03c1\u03b1\u03c2"))
        << "a word's last sigma finds a capital sigma";
    // In Latin-1, capitals and small letters sit 0x20 apart, and U+00D7 and U+00F7 do too. A fold
    // that only shifted code points by that offset would wrongly pair them.
    EXPECT_TRUE(find("2\u00f73").empty()) << "\u00d7 is no capital of \u00f7";
    EXPECT_EQ(std::vector<std::string>{"C6"}, find("\u0130")) << "a capital with no small letter "
                                                                 "of its size finds itself";
}

TEST(ListFilterTest, ANewTextKeepsTheSelectionOnItsCamerasThatStillShow) {
    const std::vector<CameraRecord> records = {
        Camera("A1", "Door 1", "10.0.0.1"), Camera("B2", "Yard", "10.0.0.2"),
        Camera("A3", "Door 3", "10.0.0.3"), Camera("B4", "Door 4", "10.0.0.4")};
    CListFilter filter(records);
    EXPECT_EQ((std::vector<int>{1, 2}), filter.SetText("door", {1, 2, 3}))
        << "lines 1, 2, 3 showed B2, A3, B4; B2 is hidden now";
    EXPECT_EQ((std::vector<int>{0, 2}), filter.SetText("", {0, 1}))
        << "all shown again: A1 and A3 are lines 0 and 2";
    EXPECT_EQ((std::vector<int>{2, 3}), filter.SetText("", {2, 3})) << "the same text";
}

// Whatever the searches do to the cameras beneath the filter, a list that
// follows only the edits the filter gives shows exactly the cameras that
// hold the text, each once, and no line ever moves to another camera.
TEST(ListFilterTest, AListFollowingTheEditsShowsExactlyTheMatchingCamerasThroughEveryRefresh) {
    // A fixed seed makes the 300 rounds repeat exactly, so a failing round can be reproduced.
    std::mt19937 random(46);
    std::vector<CameraRecord> records;
    int nextId = 0;
    const auto newCamera = [&] {
        const int id = nextId++;
        const std::string name = (random() % 3 == 0 ? "Door " : "Yard ") + std::to_string(id);
        return Camera("CAM" + std::to_string(id), name, "10.0.0.2");
    };
    for (int i = 0; i < 40; ++i) {
        records.push_back(newCamera());
    }
    CListFilter filter(records);
    (void)filter.SetText("door", {});
    std::vector<std::string> list = Shown(filter, records);

    // Each round builds an edit the way the session reports one. Dropped runs use old record
    // indices, changed indices refer to records after the drop, and added records go at the end.
    for (int round = 0; round < 300; ++round) {
        ListEdit edit;
        std::vector<CameraRecord> kept;
        for (std::size_t record = 0; record < records.size(); ++record) {
            if (random() % 10 == 0) {
                // Consecutive drops extend the last run, so runs stay ascending and never overlap.
                // Example: dropping records 4, 5 and 7 gives (4,2) and (7,1).
                if (!edit.dropped.empty() &&
                    edit.dropped.back().first + edit.dropped.back().second == record) {
                    ++edit.dropped.back().second;
                } else {
                    edit.dropped.emplace_back(record, 1);
                }
            } else {
                kept.push_back(records[record]);
            }
        }
        for (std::size_t record = 0; record < kept.size(); ++record) {
            if (random() % 8 == 0) {  // renamed, into or out of the filter
                const std::string id(FieldText(kept[record].id));
                // The new alias keeps the id as its suffix. Only the Door/Yard prefix changes, so
                // a camera moves into or out of the "door" filter.
                StoreFieldText(kept[record].alias, (random() % 2 ? "Door " : "Yard ") + id);
                edit.changed.push_back(record);
            }
        }
        edit.added = random() % 5;
        for (std::size_t i = 0; i < edit.added; ++i) {
            kept.push_back(newCamera());
        }
        records = std::move(kept);

        // Follow updates the filter and returns the edit in line terms. Followed applies that edit
        // to the previous list, then reads the already replaced records.
        list = Followed(list, filter.Follow(edit), filter, records);
        ASSERT_EQ(Shown(filter, records), list) << "round " << round;
        std::vector<std::string> matching;
        for (const CameraRecord& camera : records) {
            if (std::string(FieldText(camera.alias)).starts_with("Door")) {
                matching.emplace_back(FieldText(camera.id));
            }
        }
        // Sorting both lists compares them as collections. Each matching camera must appear
        // exactly once, whatever the line order.
        std::vector<std::string> sorted = list;
        std::sort(sorted.begin(), sorted.end());
        std::sort(matching.begin(), matching.end());
        ASSERT_EQ(matching, sorted) << "round " << round;
    }
}

TEST(ListFilterTest, WithNothingTypedTheSessionsEditIsTheListsOwn) {
    std::vector<CameraRecord> records = {Camera("A", "A", "10.0.0.1"),
                                         Camera("B", "B", "10.0.0.2")};
    CListFilter filter(records);
    records.erase(records.begin());
    records.push_back(Camera("C", "Door", "10.0.0.3"));
    // Drops record 0 (A), rewrites record 0 (which is now B after the drop), and adds one record
    // (C).
    const ListEdit edit{{{0, 1}}, {0}, 1};
    const ListEdit lines = filter.Follow(edit);
    EXPECT_EQ(edit.dropped, lines.dropped);
    EXPECT_EQ(edit.changed, lines.changed);
    EXPECT_EQ(1u, lines.added);
    (void)filter.SetText("door", {});
    EXPECT_EQ((std::vector<std::string>{"C"}), Shown(filter, records))
        << "the words kept for each record moved with it";
}

}  // namespace
}  // namespace vantrel
