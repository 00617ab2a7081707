// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/row_json.h"

namespace vantrel {

nlohmann::ordered_json RowJson(const CameraRow& row) {
    // An ordered_json keeps keys in the order they are set, so the output follows these lines
    // rather than sorting by key.
    nlohmann::ordered_json camera;
    camera["id"] = row.id;
    camera["name"] = row.name;
    camera["ip"] = row.ip;
    camera["mask"] = row.mask;
    camera["gateway"] = row.gateway;
    camera["dns"] = row.dns;
    camera["http_port"] = row.httpPort;
    camera["system_version"] = row.systemVersion;
    // An empty app version is written as null; every other field is written as it stands, even
    // when empty.
    camera["app_version"] =
        row.appVersion.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(row.appVersion);
    camera["local_subnet"] = row.localSubnet;
    camera["web_address"] = row.webAddress;
    camera["status"] = row.status;
    camera["address_shared_with"] = row.addressSharedWith;
    return camera;
}

}  // namespace vantrel
