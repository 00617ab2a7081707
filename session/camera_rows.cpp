// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/camera_rows.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "cameras/camera_line.h"
#include "protocol/address_text.h"
#include "protocol/shown_text.h"
#include "protocol/socket.h"
#include "protocol/text_field.h"
#include "session/row_json.h"
#include "session/text_table.h"

namespace vantrel {

namespace {

// COLUMNS sizes both HEADINGS and what TableFields returns, so a column added to one needs a
// matching entry in the other.
constexpr std::size_t COLUMNS = 11;
using Fields = std::array<std::string, COLUMNS>;

const Fields HEADINGS = {"ID",   "NAME",   "ADDRESS", "MASK",  "GATEWAY", "DNS",
                         "PORT", "SYSTEM", "APP",     "LOCAL", "STATUS"};

// The mark goes after the address of a camera whose address another camera also reports;
// SHARED_MARK + 1 skips its leading space to give the bare star for the footnote.
constexpr char SHARED_MARK[] = " *";

// Turns a row into the table's eleven cells in heading order. The port is written in decimal, an
// empty application version shows as "-", and the local flag as "yes" or "no".
Fields TableFields(const CameraRow& row) {
    return {row.id,
            row.name,
            row.addressSharedWith.empty() ? row.ip : row.ip + SHARED_MARK,
            row.mask,
            row.gateway,
            row.dns,
            std::to_string(row.httpPort),
            row.systemVersion,
            row.appVersion.empty() ? "-" : row.appVersion,
            row.localSubnet ? "yes" : "no",
            row.status};
}

}  // namespace

// Turns a listed camera into text fields. The port arrives in network byte order, hence ntohs. An
// application version of 0 means none and becomes an empty string, which the table shows as "-"
// and the CSV leaves empty. The ids sharing the address are passed through ShownText one by one.
CameraRow RowOf(const ListedCamera& listed) {
    const CameraRecord& camera = listed.record;
    CameraRow row;
    row.id = ShownText(FieldText(camera.id));
    row.name = ShownText(FieldText(camera.alias));
    row.ip = DottedQuad(camera.ip);
    row.mask = DottedQuad(camera.mask);
    row.gateway = DottedQuad(camera.gateway);
    row.dns = DottedQuad(camera.dns);
    row.httpPort = ntohs(camera.httpPort);
    row.systemVersion = DottedQuad(camera.systemVersion);
    row.appVersion = camera.appVersion == 0 ? "" : DottedQuad(camera.appVersion);
    row.localSubnet = camera.subnetMatch != 0;
    row.webAddress = WebAddress(camera);
    row.status = CameraStatusText(camera);
    for (const std::string& id : listed.sameAddress) {
        row.addressSharedWith.push_back(ShownText(id));
    }
    return row;
}

// Rows are ordered by comparing id strings, so "10" sorts before "9". The sort is stable, so rows
// with equal ids keep the order the cameras came in.
std::vector<CameraRow> SortedRows(const std::vector<ListedCamera>& cameras) {
    std::vector<CameraRow> rows;
    rows.reserve(cameras.size());
    std::transform(cameras.begin(), cameras.end(), std::back_inserter(rows), RowOf);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const CameraRow& a, const CameraRow& b) { return a.id < b.id; });
    return rows;
}

// The headings form the first line, and AlignedText lines the columns up across all lines. The
// footnote follows only when at least one row shares its address, so that the star in the table is
// explained.
std::string TableText(const std::vector<CameraRow>& rows) {
    std::vector<std::vector<std::string>> lines{{HEADINGS.begin(), HEADINGS.end()}};
    for (const CameraRow& row : rows) {
        const Fields fields = TableFields(row);
        lines.emplace_back(fields.begin(), fields.end());
    }
    std::string text = AlignedText(lines);
    if (std::any_of(rows.begin(), rows.end(),
                    [](const CameraRow& row) { return !row.addressSharedWith.empty(); })) {
        text += std::string(SHARED_MARK + 1) +
                " another camera reports this address: give each its own with "
                "set-network --plan or --ip-from\n";
    }
    return text;
}

// ordered_json keeps each row's keys in the order RowJson adds them. All rows sit under one
// "cameras" array, and the text ends with a newline.
std::string JsonText(const std::vector<CameraRow>& rows, int indent) {
    nlohmann::ordered_json cameras = nlohmann::ordered_json::array();
    for (const CameraRow& row : rows) {
        cameras.push_back(RowJson(row));
    }
    const nlohmann::ordered_json document = {{"cameras", std::move(cameras)}};
    return document.dump(indent) + '\n';
}

// The header names the thirteen fields in the order of the array below. Any ids sharing the
// address are joined with single spaces into one field, and the local flag is written as true or
// false.
std::string CsvText(const std::vector<CameraRow>& rows) {
    std::string text =
        "id,name,ip,mask,gateway,dns,http_port,system_version,app_version,local_subnet,"
        "web_address,status,address_shared_with\n";
    for (const CameraRow& row : rows) {
        std::string sharedWith;
        for (const std::string& id : row.addressSharedWith) {
            sharedWith += (sharedWith.empty() ? "" : " ") + id;
        }
        const std::array<std::string, 13> fields = {row.id,
                                                    row.name,
                                                    row.ip,
                                                    row.mask,
                                                    row.gateway,
                                                    row.dns,
                                                    std::to_string(row.httpPort),
                                                    row.systemVersion,
                                                    row.appVersion,
                                                    row.localSubnet ? "true" : "false",
                                                    row.webAddress,
                                                    row.status,
                                                    sharedWith};
        // A comma goes before every field but the first, and each field is passed through
        // CsvField.
        for (std::size_t i = 0; i < fields.size(); ++i) {
            text += (i == 0 ? "" : ",") + CsvField(fields[i]);
        }
        text += '\n';
    }
    return text;
}

}  // namespace vantrel
