// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vantrel::cli {

enum class ListFormat { Table, Json, Csv, Jsonl, Prom };

struct ListOptions {
    // Searches to wait for; none: until the answers have settled.
    std::optional<std::uint64_t> rounds;
    ListFormat format = ListFormat::Table;
    bool watch = false;
    // prom only: the file to write (and, with watch, to replace after each
    // search) instead of the standard output.
    std::string output;
};

// "vantrel-cli list": every camera that answered the given number of
// searches, printed once; or, with watch, the live list until Ctrl+C: as a
// table, a JSON document or a stream of events at each change, or as the
// Prometheus file after each search.
[[nodiscard]] int RunList(const ListOptions& options);

}  // namespace vantrel::cli
