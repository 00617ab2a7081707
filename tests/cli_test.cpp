// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of vantrel-cli that need no network: what it prints, what it
// sends for the options given, and where its password comes from.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cameras/id_list.h"
#include "cli/camera_events.h"
#include "cli/camera_search.h"
#include "cli/password_source.h"
#include "cli/plan_events.h"
#include "cli/progress_board.h"
#include "cli/prom_inventory.h"
#include "cli/set_network_command.h"
#include "cli/upgrade_command.h"
#include "cli/watch_printer.h"
#include "protocol/socket.h"
#include "protocol/text_field.h"
#include "res/string_table.h"
#include "session/camera_rows.h"
#include "session/plan_report.h"

namespace vantrel::cli {
namespace {

// Builds a camera whose mask, gateway, DNS, HTTP port 8080 and system version are the same in
// every test, so a test varies only the id, name, address and application version. inet_addr and
// htons store the values in network byte order, as the record keeps them. subnetMatch is set, so
// local_subnet comes out true.
CameraRecord Camera(const char* id, const char* alias, const char* ip, std::uint32_t appVersion) {
    CameraRecord camera{};
    StoreFieldText(camera.id, id);
    StoreFieldText(camera.alias, alias);
    camera.ip = inet_addr(ip);
    camera.mask = inet_addr("255.255.255.0");
    camera.gateway = inet_addr("10.0.0.1");
    camera.dns = inet_addr("10.0.0.2");
    camera.httpPort = htons(8080);
    camera.systemVersion = inet_addr("1.2.3.4");
    camera.appVersion = appVersion;
    camera.subnetMatch = 1;
    return camera;
}

// Returns a path under gtest's temporary folder after writing the bytes there in binary mode. The
// stream is a temporary, so it is flushed and closed before any reader in a test opens the file.
std::string Temporary(const std::string& name, const std::string& bytes) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// One lobby camera and one hostile camera go through all three formats. JSON and CSV must keep
// every field, and no byte from a camera may reach the output unreplaced.
TEST(CameraRows, JsonAndCsvCarryEveryFieldAndCameraBytesNeverReachTheTerminalRaw) {
    // A hostile camera: an escape sequence in its id, a comma and a quote in
    // its name, no application firmware.
    CameraRecord hostile = Camera("\x1b[2J", "Dock \"A\", west", "10.0.0.9", 0);
    // Each pair is a record and the ids of other cameras that report the same address. The hostile
    // camera lists CAM2 and an id that ends in an escape byte. The lobby camera lists nobody.
    const std::vector<CameraRow> rows =
        SortedRows({{Camera("CAM2", "Lobby", "10.0.0.7", inet_addr("2.0.0.1")), {}},
                    {hostile, {"CAM2", "CAM\x1b"}}});
    ASSERT_EQ(2u, rows.size());
    // The rows are sorted, so CAM2 comes first and the hostile camera second. Its 0x1b byte
    // becomes the three UTF-8 bytes EF BF BD. The printable "[2J" after it stays as it is.
    EXPECT_EQ("\xef\xbf\xbd[2J", rows[1].id) << "the escape byte shows as U+FFFD";

    // Each address comes back in dotted form from the network-order value set by Camera, and the
    // port comes back as a number, not a string.
    const auto json = nlohmann::json::parse(JsonText(rows, -1));
    const auto& lobby = json.at("cameras").at(0);
    EXPECT_EQ("CAM2", lobby.at("id"));
    EXPECT_EQ("10.0.0.7", lobby.at("ip"));
    EXPECT_EQ("255.255.255.0", lobby.at("mask"));
    EXPECT_EQ("10.0.0.1", lobby.at("gateway"));
    EXPECT_EQ("10.0.0.2", lobby.at("dns"));
    EXPECT_EQ(8080, lobby.at("http_port"));
    EXPECT_EQ("1.2.3.4", lobby.at("system_version"));
    EXPECT_EQ("2.0.0.1", lobby.at("app_version"));
    EXPECT_EQ(true, lobby.at("local_subnet"));
    // A camera with application firmware gets its web address, built from ip and http port, as its
    // status.
    EXPECT_EQ("http://10.0.0.7:8080", lobby.at("status"));
    const auto& dock = json.at("cameras").at(1);
    // An application version of 0 is written as JSON null. The status becomes the no-firmware text
    // from the string table, while web_address still holds the address.
    EXPECT_TRUE(dock.at("app_version").is_null());
    EXPECT_EQ(LoadText(IDS_NO_APP_FIRMWARE), dock.at("status"));
    EXPECT_EQ("http://10.0.0.9:8080", dock.at("web_address"));
    // address_shared_with is an array even when it is empty. Its ids get the same replacement of
    // control bytes as the camera's own id.
    EXPECT_EQ(nlohmann::json::array(), lobby.at("address_shared_with"));
    EXPECT_EQ((nlohmann::json{"CAM2", "CAM\xef\xbf\xbd"}), dock.at("address_shared_with"));
    const std::string line = JsonText(rows, -1);
    // The first newline is also the last byte, so the whole document is one line and the hostile
    // id adds no line break.
    EXPECT_EQ(line.size() - 1, line.find('\n')) << "one document, one line, for --watch";

    const std::string csv = CsvText(rows);
    // The heading names thirteen columns in a fixed order, and the rows follow in sort order, CAM2
    // first.
    EXPECT_EQ(0u, csv.find("id,name,ip,mask,gateway,dns,http_port,system_version,app_version,"
                           "local_subnet,web_address,status,address_shared_with\n"
                           "CAM2,Lobby,10.0.0.7,"));
    // The lobby row ends with its status and then an empty shared-with field before the newline.
    EXPECT_NE(std::string::npos, csv.find(",http://10.0.0.7:8080,\n"))
        << "an address of its own leaves the last field empty";
    EXPECT_NE(std::string::npos,
              csv.find(",\"Dock \"\"A\"\", west\",10.0.0.9,255.255.255.0,10.0.0.1,10.0.0.2,8080,"
                       "1.2.3.4,,true,http://10.0.0.9:8080,\"appication firmware"));
    // Several shared ids go into the last CSV field, separated by single spaces, with the escape
    // byte replaced there too.
    EXPECT_NE(std::string::npos, csv.find(",CAM2 CAM\xef\xbf\xbd\n"));
    const std::string table = TableText(rows);
    // In the table, a star after an address marks one that another camera also reports, and a
    // footnote explains the star. The lobby address gets none.
    EXPECT_NE(std::string::npos, table.find(" 10.0.0.9 *  ")) << "the shared address is marked";
    EXPECT_EQ(std::string::npos, table.find(" 10.0.0.7 *"));
    EXPECT_NE(std::string::npos, table.find("\n* another camera reports this address"));
    // Exactly three newlines, one for the heading and one per camera, show that no name or id
    // split a row.
    EXPECT_EQ(3, std::count(csv.begin(), csv.end(), '\n'));
}

// "Straße" is seven bytes but six characters. Padding counts characters, so the name column is as
// wide as six characters plus a two-space gap for both rows.
TEST(CameraRows, TableColumnsLineUpByCharactersNotBytes) {
    const std::string table = TableText(SortedRows({{Camera("B",
                                                            "Stra\xc3\x9f"
                                                            "e",
                                                            "10.0.0.7", 1),
                                                     {}},
                                                    {Camera("A", "Gate", "10.0.0.12", 1), {}}}));
    std::istringstream lines(table);
    std::string heading, first, second;
    std::getline(lines, heading);
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_EQ(0u, first.find("A   Gate    10.0.0.12 ")) << "sorted by id";
    EXPECT_EQ(0u, second.find("B   Stra\xc3\x9f"
                              "e  10.0.0.7  "));
    EXPECT_EQ(heading.find("STATUS"), first.find("http://")) << "the status column lines up";
}

// An empty list gives "none". With 25 cameras the ids C0 to C19 are joined by ", " and followed by
// "and 5 more", so C20 never appears.
TEST(IdList, NamesTheFirstTwentyAndCountsTheRest) {
    EXPECT_EQ("none", IdList({}));
    std::vector<CameraRecord> cameras;
    for (int i = 0; i < 25; ++i) {
        cameras.push_back(Camera(("C" + std::to_string(i)).c_str(), "", "10.0.0.1", 1));
    }
    const std::string list = IdList(cameras);
    EXPECT_EQ(0u, list.find("C0, C1, C2, "));
    EXPECT_NE(std::string::npos, list.find(", C19 and 5 more"));
    EXPECT_EQ(std::string::npos, list.find("C20"));
}

TEST(WatchPrinter, TellsWhoCameWentAndChanged) {
    // The printer keeps the previous list between calls. Each output line is a marker and the
    // tab-separated id, name, ip and status: '+' for a new id, '-' for one that is gone, '*' for a
    // changed row.
    CWatchPrinter printer;
    const CameraRow a = RowOf({Camera("A", "Gate", "10.0.0.1", 1), {}});
    CameraRow b = RowOf({Camera("B", "Dock", "10.0.0.2", 1), {}});
    EXPECT_EQ(
        "+\tA\tGate\t10.0.0.1\thttp://10.0.0.1:8080\n+\tB\tDock\t10.0.0.2\thttp://10.0.0.2:8080\n",
        printer.Changes({a, b}));
    // The same rows in reverse order print nothing, so rows are matched by id, not by position.
    EXPECT_EQ("", printer.Changes({b, a})) << "nothing changed, nothing printed";
    b.ip = "10.0.0.3";
    // A is missing from the input and is printed with '-' and its last row. B shows its new ip,
    // but still the status string its row was built with.
    EXPECT_EQ(
        "-\tA\tGate\t10.0.0.1\thttp://10.0.0.1:8080\n*\tB\tDock\t10.0.0.3\thttp://10.0.0.2:8080\n",
        printer.Changes({b}));
}

TEST(CameraEvents, EachChangeIsOneObjectWithTheListsFieldsAndWhatChanged) {
    using std::chrono::system_clock;
    CCameraEvents events;
    // A fixed number of milliseconds since the epoch, so the expected time text below is stable.
    const auto time = system_clock::time_point(std::chrono::milliseconds(1765640000123));
    const CameraRow a = RowOf({Camera("A", "Gate", "10.0.0.1", 1), {}});
    CameraRow b = RowOf({Camera("B", "Dock", "10.0.0.2", 1), {}});
    // Splits the output on newlines and parses each line on its own. A line that is not a complete
    // JSON object makes the test fail.
    const auto parsed = [](const std::string& text) {
        std::vector<nlohmann::ordered_json> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(nlohmann::ordered_json::parse(line));
        }
        return lines;
    };
    // ordered_json keeps key order, so comparing dumps checks that the camera object matches list
    // --format json field for field and in the same order.
    const nlohmann::ordered_json listed = nlohmann::ordered_json::parse(JsonText({a}, -1));

    // The rows are given as B then A, but the events come out A first, in id order.
    std::vector<nlohmann::ordered_json> lines = parsed(events.Lines({b, a}, time));
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(R"({"v":1,"event":"appeared","time":"2025-12-13T15:33:20.123Z","camera":)" +
                  listed["cameras"][0].dump() + "}",
              lines[0].dump())
        << "by id, with the fields of list --format json";
    EXPECT_EQ("B", lines[1]["camera"]["id"]);
    // A second call with the same rows in another order prints nothing.
    EXPECT_EQ("", events.Lines({a, b}, time)) << "nothing changed, nothing printed";

    b.ip = "10.0.0.3";
    // ip, web_address and status all change, and the changed list names them in the order the
    // fields are listed.
    b.webAddress = b.status = "http://10.0.0.3";
    lines = parsed(events.Lines({b}, time));
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("gone", lines[0]["event"]);
    // The gone event carries the camera as it was last seen, equal to A's listed object.
    EXPECT_EQ(listed["cameras"][0], lines[0]["camera"]) << "as last seen";
    EXPECT_EQ("changed", lines[1]["event"]);
    EXPECT_EQ("10.0.0.3", lines[1]["camera"]["ip"]);
    EXPECT_EQ((std::vector<std::string>{"ip", "web_address", "status"}), lines[1]["changed"]);
}

TEST(PromInventory, ACameraThatStopsAnsweringIsDownForAnHourAndLabelsAreQuoted) {
    using Clock = CPromInventory::Clock;
    CPromInventory inventory;
    const Clock::time_point start{};
    // The quotes and the trailing backslash check label escaping: a quote becomes \" and a
    // backslash becomes \\.
    CameraRow a = RowOf({Camera("A", "Gate \"3\"", "10.0.0.1", 1), {}});
    a.name += "\\";  // a backslash, as a name may hold one
    const CameraRow b = RowOf({Camera("B", "Dock", "10.0.0.2", 0), {}});

    // Text takes the current rows, a search count and the time. The count is written as
    // vantrel_searches_total with a counter TYPE line.
    std::string text = inventory.Text({a, b}, 4, start);
    EXPECT_NE(std::string::npos, text.find("vantrel_camera_up{id=\"A\"} 1\n"));
    EXPECT_NE(std::string::npos,
              text.find(R"(vantrel_camera_info{id="A",name="Gate \"3\"\\",ip="10.0.0.1",)"
                        R"(system_version="1.2.3.4",app_version="1.0.0.0",)"
                        R"(status="http://10.0.0.1:8080"} 1)"))
        << text;
    EXPECT_NE(std::string::npos, text.find(R"(app_version="",)")) << "B has none";
    // vantrel_cameras counts the rows passed to this call. It reads 1 below, while A is still
    // listed as down.
    EXPECT_NE(std::string::npos, text.find("\nvantrel_cameras 2\n"));
    EXPECT_NE(std::string::npos, text.find("# TYPE vantrel_searches_total counter\n"
                                           "vantrel_searches_total 4\n"));

    // A is absent one minute later. Its up series drops to 0 and its info line stays.
    text = inventory.Text({b}, 5, start + std::chrono::minutes(1));
    EXPECT_NE(std::string::npos, text.find("vantrel_camera_up{id=\"A\"} 0\n"))
        << "kept, down, so that an alert can fire";
    EXPECT_NE(std::string::npos, text.find("vantrel_camera_info{id=\"A\""));
    EXPECT_NE(std::string::npos, text.find("\nvantrel_cameras 1\n"));
    // A is still kept one second before KEEP_GONE has passed since the first call that missed it.
    // That is later than KEEP_GONE after A was last seen, so the window starts at the miss.
    text = inventory.Text(
        {b}, 6,
        start + std::chrono::minutes(1) + CPromInventory::KEEP_GONE - std::chrono::seconds(1));
    EXPECT_NE(std::string::npos, text.find("vantrel_camera_up{id=\"A\"} 0\n"));
    // At exactly KEEP_GONE after the miss, every series for A is gone.
    text = inventory.Text({b}, 7, start + std::chrono::minutes(1) + CPromInventory::KEEP_GONE);
    EXPECT_EQ(std::string::npos, text.find("id=\"A\"")) << "forgotten after an hour";

    // After A was forgotten, it returns with up at 1 when it is seen again.
    text = inventory.Text({a, b}, 8, start + std::chrono::hours(2));
    EXPECT_NE(std::string::npos, text.find("vantrel_camera_up{id=\"A\"} 1\n")) << "back";
}

TEST(SetNetworkOptions, KeepTheCameraValuesNotGivenAndPassTheDialogChecks) {
    const CameraRecord camera = Camera("CAM1", "Gate", "10.0.0.5", 1);
    SetNetworkOptions options;
    options.ip = "10.0.0.50";
    CameraRecord asked = camera;
    // Only ip is given. FormFor fills the other fields from the camera, and ApplyNetworkForm
    // returns messageId 0 when it accepts the form and writes it into the record.
    EXPECT_EQ(0, ApplyNetworkForm(FormFor(camera, ChangesOf(options), "pw"), asked).messageId);
    EXPECT_EQ(inet_addr("10.0.0.50"), asked.ip);
    EXPECT_EQ(camera.mask, asked.mask);
    EXPECT_EQ(camera.gateway, asked.gateway);
    EXPECT_EQ(camera.httpPort, asked.httpPort);
    EXPECT_EQ("pw", FieldText(asked.password));
    // With the third argument false, the settings show only if the camera reports the asked
    // record. With it true, as under DHCP, the old address is accepted too.
    EXPECT_TRUE(ShowsSettings(asked, asked, false));
    EXPECT_FALSE(ShowsSettings(camera, asked, false)) << "the old address is not the new one";
    EXPECT_TRUE(ShowsSettings(camera, asked, true)) << "under DHCP the camera picks";

    // The dialog's messages, in its order: the port before the addresses.
    const struct {
        const char* port;
        const char* mask;
        const char* gateway;
        int message;
    } rows[] = {
        {"10000", "255.0.255.0", nullptr, IDS_HTTP_PORT_INVALID},
        {nullptr, "255.0.255.0", "10.9.9.9", IDS_SUBNET_MASK_INVALID},
        {nullptr, nullptr, "10.9.9.9", IDS_GATEWAY_INVALID},
    };
    for (const auto& row : rows) {
        SetNetworkOptions bad = options;
        if (row.port)
            bad.port = row.port;
        if (row.mask)
            bad.mask = row.mask;
        if (row.gateway)
            bad.gateway = row.gateway;
        CameraRecord untouched = camera;
        EXPECT_EQ(row.message,
                  ApplyNetworkForm(FormFor(camera, ChangesOf(bad), "pw"), untouched).messageId);
        // A rejected form must leave the record equal byte for byte, padding included, which
        // memcmp checks.
        EXPECT_EQ(0, std::memcmp(&camera, &untouched, sizeof camera));
    }
    SetNetworkOptions dhcp;
    dhcp.dhcp = true;
    CameraRecord cleared = camera;
    EXPECT_EQ(0, ApplyNetworkForm(FormFor(camera, ChangesOf(dhcp), "pw"), cleared).messageId);
    // Asking for DHCP zeroes all four address fields, so their bitwise OR is 0.
    EXPECT_EQ(0u, cleared.ip | cleared.mask | cleared.gateway | cleared.dns);
}

TEST(PlanReport, TheTableTheReportAndTheDryRunSayTheSame) {
    std::vector<PlanChange> changes;
    for (const char* id : {"A", "B", "C"}) {
        // The fields are the line number, the settings before, the settings asked and the DHCP
        // flag. The line number 2 is the value reported as "line".
        PlanChange change{2, Camera(id, "Gate, north", "192.168.1.10", 1),
                          Camera(id, "Gate, north", "10.0.0.5", 1), false};
        changes.push_back(change);
    }
    changes[1].after.ip = inet_addr("10.0.0.6");
    changes[2].dhcp = true;
    // Each cell is padded to its column's widest entry plus two spaces, except the last cell of a
    // row. A DHCP row shows "DHCP" in place of the new address and mask.
    EXPECT_EQ(
        "ID  NAME         ADDRESS       MASK           NEW ADDRESS  NEW MASK\n"
        "A   Gate, north  192.168.1.10  255.255.255.0  10.0.0.5     255.255.255.0\n"
        "B   Gate, north  192.168.1.10  255.255.255.0  10.0.0.6     255.255.255.0\n"
        "C   Gate, north  192.168.1.10  255.255.255.0  DHCP\n",
        PlanChangesText(changes))
        << "no spaces after the last cell";

    // A answers with its new settings and B with its old ones, with a refusal recorded. C never
    // answers, so Finish sets it to not answering.
    CPlanRollout rollout(changes);
    rollout.Answered(changes[0].after);
    rollout.Answered(changes[1].before);
    rollout.Refused(1);
    rollout.Finish();
    const std::string table = PlanResultText(rollout);
    EXPECT_NE(std::string::npos, table.find("\nA   Gate, north  192.168.1.10  10.0.0.5     "
                                            "255.255.255.0  changed\n"));
    EXPECT_NE(std::string::npos, table.find("\nB   Gate, north  192.168.1.10  10.0.0.6     "
                                            "255.255.255.0  password refused\n"));
    EXPECT_NE(std::string::npos,
              table.find("\n1 changed, 1 refused the password, 1 not answering\n"))
        << table;

    // Every camera answers with its old settings. Only C, which asked for DHCP, counts as changed,
    // since under DHCP the camera picks its address. That gives 1 changed and 2 still on their old
    // settings.
    CPlanRollout unsure(changes);
    unsure.Answered(changes[0].before);
    unsure.Answered(changes[1].before);
    unsure.Answered(changes[2].before);
    unsure.Refused(1);
    unsure.Finish();
    EXPECT_NE(std::string::npos,
              PlanResultText(unsure).find(
                  "\n1 changed, 2 still on their old settings; 1 of them refused the password\n"))
        << PlanResultText(unsure);

    // The format follows the file name. "site.json" gives JSON, and "SITE.CSV" gives CSV, so the
    // extension is matched without regard to case.
    const auto json = nlohmann::json::parse(PlanReport(rollout, "site.json"));
    EXPECT_EQ(1, json.at("password_refusals"));
    const auto& a = json.at("cameras").at(0);
    EXPECT_EQ("changed", a.at("result"));
    EXPECT_EQ(2, a.at("line"));
    EXPECT_EQ("192.168.1.10", a.at("before").at("ip"));
    EXPECT_EQ("10.0.0.5", a.at("asked").at("ip"));
    EXPECT_EQ(false, a.at("asked").at("dhcp"));
    EXPECT_EQ("10.0.0.5", a.at("now").at("ip"));
    const auto& c = json.at("cameras").at(2);
    EXPECT_TRUE(c.at("now").is_null()) << "it did not answer";
    // C never answered, so now is null, and asked holds only the DHCP request, with no addresses.
    EXPECT_EQ((nlohmann::json{{"dhcp", true}}), c.at("asked"));
    EXPECT_EQ("not answering", c.at("result"));

    const std::string csv = PlanReport(rollout, "SITE.CSV");
    // dhcp is written as yes or no. For the DHCP row, the new fields and the now fields are all
    // left empty.
    EXPECT_EQ(0u, csv.find("id,name,line,ip,mask,gateway,dns,dhcp,new_ip,new_mask,new_gateway,"
                           "new_dns,now_ip,now_mask,result\n"
                           "A,\"Gate, north\",2,192.168.1.10,255.255.255.0,10.0.0.1,10.0.0.2,no,"
                           "10.0.0.5,255.255.255.0,10.0.0.1,10.0.0.2,10.0.0.5,255.255.255.0,"
                           "changed\n"))
        << csv;
    EXPECT_NE(std::string::npos, csv.find("\nC,\"Gate, north\",2,192.168.1.10,255.255.255.0,"
                                          "10.0.0.1,10.0.0.2,yes,,,,,,,not answering\n"))
        << csv;
}

TEST(PlanEvents, TimesAreUtcToTheMillisecondAndEachLineIsOneObject) {
    using std::chrono::milliseconds;
    const std::chrono::system_clock::time_point time(milliseconds(1765640000123));
    EXPECT_EQ("2025-12-13T15:33:20.123Z", cli::UtcText(time));
    // The time is one millisecond before a whole second. It must print .999, with the time cut to
    // milliseconds, not rounded up.
    EXPECT_EQ("2000-02-28T23:59:59.999Z",
              cli::UtcText(std::chrono::system_clock::time_point(milliseconds(951782399999))));

    PlanWatchEvent sent;
    sent.kind = PlanWatchEvent::Kind::Sent;
    // The id holds a newline. JSON escaping must keep it inside the string, so the event stays on
    // one line.
    StoreFieldText(sent.camera.id, "NEW\n1");
    const std::string line = cli::EventJsonLine(sent, time);
    ASSERT_EQ('\n', line.back());
    EXPECT_EQ(line.size() - 1, line.find('\n')) << "one line, whatever a camera calls itself";
    const auto object = nlohmann::json::parse(line);
    EXPECT_EQ(1, object["v"]);
    EXPECT_EQ("sent", object["event"]);
    EXPECT_TRUE(object["dhcp"].get<bool>()) << "a request without addresses asks for DHCP";
}

TEST(UpgradeImage, TheKindComesFromTheMarkAndAFileWithNeitherIsRefused) {
    std::string error;
    // "BNEG" at the very start marks a system image. The application mark here follows eight
    // leading bytes.
    EXPECT_EQ(ImageKind::System, KindOfImage(Temporary("system.bin", "BNEG and more"), error));
    EXPECT_EQ(ImageKind::Application,
              KindOfImage(Temporary("app.bin", "12345678UPGRADE APP_WARE FILE..."), error));
    // The reversed bytes match neither mark, so the call fails and error names both marks.
    EXPECT_FALSE(KindOfImage(Temporary("other.bin", "GNEB"), error));
    EXPECT_NE(std::string::npos, error.find("neither the system mark"));
    EXPECT_FALSE(KindOfImage(::testing::TempDir() + "no-such-image.bin", error));
    // A missing file and a folder both fail with the open-failed text first. The folder adds its
    // path and "it is a folder", so it is told apart from a file with neither mark.
    EXPECT_EQ(0u, error.find(LoadText(IDS_FILE_OPEN_FAILED)));
    const std::string folder = ::testing::TempDir() + "image-folder";
    std::filesystem::create_directory(folder);
    EXPECT_FALSE(KindOfImage(folder, error));
    EXPECT_EQ(std::string(LoadText(IDS_FILE_OPEN_FAILED)) + " (" + folder + ": it is a folder)",
              error)
        << "told apart from a file with neither mark";
    std::filesystem::remove(folder);
}

// Sets the variable, or removes it for nullptr.
void SetPasswordVariable(const char* value) {
#ifdef _WIN32
    // _putenv_s with an empty value removes the variable on Windows.
    _putenv_s("VANTREL_PASSWORD", value != nullptr ? value : "");
#else
    // The 1 lets setenv replace a value left by an earlier call.
    value != nullptr ? setenv("VANTREL_PASSWORD", value, 1) : unsetenv("VANTREL_PASSWORD");
#endif
}

TEST(PasswordSource, AFileComesFirstThenTheEnvironment) {
    SetPasswordVariable("from-env");
    std::string error;
    // A file given in the constructor takes the place of VANTREL_PASSWORD. Only its first line is
    // used, with the CR LF removed.
    EXPECT_EQ("first", CPasswordSource(Temporary("pw", "first\r\nsecond\n")).Read("", error));
    EXPECT_EQ("", CPasswordSource(Temporary("empty-pw", "")).Read("", error))
        << "an empty file is an empty password";
    // An empty path falls back to the variable.
    EXPECT_EQ("from-env", CPasswordSource("").Read("", error));
    EXPECT_FALSE(CPasswordSource(::testing::TempDir() + "no-such-file").Read("", error));
    EXPECT_NE(std::string::npos, error.find("no-such-file"));
    // A folder path fails with a message that names the path and says it is a folder.
    EXPECT_FALSE(CPasswordSource(::testing::TempDir()).Read("", error));
    EXPECT_EQ("cannot read the password file " + ::testing::TempDir() + ": it is a folder", error);
    // Removes the variable so that later tests do not see it.
    SetPasswordVariable(nullptr);
}

// Only the id and name are set. Every other field of the job keeps its default.
UploadJob Job(const char* id, const char* name) {
    UploadJob job;
    StoreFieldText(job.camera.id, id);
    StoreFieldText(job.camera.alias, name);
    return job;
}

TEST(ProgressBoard, PlainLinesTellEachStepAndQuarterAndTheSummaryEachResult) {
    std::ostringstream out;
    std::vector<UploadJob> jobs = {Job("CAM1", "Gate"), Job("CAM2", "Dock"), Job("CAM3", "Yard")};
    // A width of 0 gives plain lines. A line is written only when a job's state changes or its
    // progress reaches a new quarter, and never for the waiting state.
    CProgressBoard board(jobs, 0, out);
    jobs[0].state = UploadJob::State::Uploading;
    jobs[0].percent = 30;
    jobs[1].state = UploadJob::State::Connecting;
    board.Draw(jobs);
    jobs[0].percent = 60;
    jobs[1].state = UploadJob::State::Failed;
    jobs[1].messageId = IDS_INCORRECT_PASSWORD;
    // 60 percent is printed as the quarter it has reached, 50%. The drawing at 30 percent printed
    // only the state.
    board.Draw(jobs);
    jobs[0].state = UploadJob::State::Delivered;
    board.Draw(jobs);
    // The fourth Draw changes nothing, so it writes nothing.
    board.Draw(jobs);
    EXPECT_EQ(
        "CAM1: uploading\nCAM2: connecting\nCAM1: 50%\nCAM2: failed: incorrect password !\n"
        "CAM1: delivered\n",
        out.str());
    jobs[0].seconds = 35;
    jobs[0].state = UploadJob::State::Back;
    jobs[0].restart = "back after 48 s with application firmware 2.1.0.4 (was 0.0.0.0)";
    // TOOK is blank for a job with no seconds. Back prints "upgraded:" with the restart text,
    // Failed prints the message text, and a job still waiting prints "not started".
    EXPECT_EQ(
        "ID    NAME  TOOK    RESULT\n"
        "CAM1  Gate  35 s    upgraded: back after 48 s with application firmware 2.1.0.4 (was "
        "0.0.0.0)\n"
        "CAM2  Dock          failed: incorrect password !\n"
        "CAM3  Yard          not started\n",
        board.Summary(jobs));
}

TEST(ProgressBoard, ATerminalRedrawsEveryBarInPlaceWithinItsWidth) {
    std::ostringstream out;
    std::vector<UploadJob> jobs = {Job("CAM1",
                                       "Stra\xc3\x9f"
                                       "e"),
                                   Job("CAM2", "Dock")};
    // A width of 40 turns on in-place redraws. Each line starts with CR and ESC[K to clear it, and
    // the name column is padded by characters.
    CProgressBoard board(jobs, 40, out);
    jobs[0].state = UploadJob::State::Uploading;
    jobs[0].percent = 50;
    board.Draw(jobs);
    board.Draw(jobs);
    // 39 characters each: the bar gives up room so that the state shows whole.
    const std::string first =
        "\r\x1b[KCAM1  Stra\xc3\x9f"
        "e  [###    ]  50%  uploading\n";
    // Both lines take up 39 columns. The bar is wider here than on the first line because
    // "waiting" is shorter than "uploading". Half of the first bar's seven cells shows as three.
    const std::string second = "\r\x1b[KCAM2  Dock    [         ]   0%  waiting\n";
    // ESC[2A moves the cursor up two lines, so the second draw writes over the same two lines.
    EXPECT_EQ(first + second + "\x1b[2A" + first + second, out.str())
        << "the second draw climbs back over both lines";
}

TEST(ProgressBoard, TheStateIsNeverCutTheBarGoesFirstAndFailuresSayWhatHappened) {
    std::ostringstream out;
    std::vector<UploadJob> jobs = {Job("CAM000001", "Loading bay north")};
    CProgressBoard board(jobs, 50, out);
    jobs[0].percent = 100;
    jobs[0].state = UploadJob::State::Unconfirmed;
    board.Draw(jobs);
    // At width 50 the bar is dropped first, then the name is cut to fit, so the line of 49 columns
    // keeps the whole state.
    EXPECT_EQ("\r\x1b[KCAM000001  Loading bay  100%  sent, not confirmed\n", out.str())
        << "no room for a bar, then less for the name: the line keeps its state";
    jobs[0].state = UploadJob::State::Failed;
    jobs[0].messageId = IDS_SOCKET_ERROR;
    jobs[0].reason = "the camera closed the connection after 1 024 of 4 194 304 bytes";
    // When a reason is set, the summary appends it in parentheses after the message text.
    EXPECT_EQ(
        "ID         NAME               TOOK    RESULT\n"
        "CAM000001  Loading bay north          failed: socket error ! (the camera closed the "
        "connection after 1 024 of 4 194 304 bytes)\n",
        board.Summary(jobs));
}

}  // namespace
}  // namespace vantrel::cli
