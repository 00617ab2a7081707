// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/list_command.h"

#include <chrono>
#include <functional>
#include <iostream>
#include <limits>
#include <optional>

#include "cli/camera_events.h"
#include "cli/camera_search.h"
#include "cli/error_line.h"
#include "cli/prom_inventory.h"
#include "cli/terminal.h"
#include "cli/watch_printer.h"
#include "res/string_table.h"
#include "session/camera_rows.h"
#include "session/report_file.h"

namespace vantrel::cli {

namespace {

using Clock = std::chrono::steady_clock;

// A flood of replies must not turn into a flood of redraws.
constexpr auto DRAW_PERIOD = std::chrono::milliseconds(250);

std::string Formatted(const std::vector<CameraRow>& rows, ListFormat format,
                      std::uint64_t searches) {
    switch (format) {
        case ListFormat::Json:
            return JsonText(rows, 2);
        case ListFormat::Csv:
            return CsvText(rows);
        case ListFormat::Jsonl:
            return CCameraEvents().Lines(rows, std::chrono::system_clock::now());
        case ListFormat::Prom:
            return CPromInventory().Text(rows, searches, Clock::now());
        case ListFormat::Table:
            break;
    }
    return TableText(rows);
}

// The text to the output file, or to the standard output without one.
int Put(const std::string& text, const std::string& output) {
    if (output.empty()) {
        std::cout << text << std::flush;
        return EXIT_OK;
    }
    std::string error;
    return ReplaceFile(output, text, error) ? EXIT_OK : Fail(error, EXIT_USAGE);
}

int SocketFailed() {
    return Fail(LoadText(IDS_SOCKET_ERROR), EXIT_NETWORK);
}

void TellIfFull(CCameraSearch& search) {
    if (search.TakeTableFull()) {
        std::cerr << "vantrel-cli: " << LoadText(IDS_LIST_FULL) << '\n';
    }
}

// What one look at the live list prints: the whole table on a terminal,
// one JSON document per line for json, the events for jsonl, the changes
// otherwise.
class CWatchView {
  public:
    explicit CWatchView(ListFormat format)
        : m_format(format), m_terminal(format == ListFormat::Table && RedrawsInPlace()) {}

    void Show(const std::vector<CameraRow>& rows, const std::string& emptyText) {
        std::string text;
        if (m_format == ListFormat::Jsonl) {
            std::cout << m_events.Lines(rows, std::chrono::system_clock::now()) << std::flush;
            return;
        }
        if (m_format == ListFormat::Json) {
            text = JsonText(rows, -1);
        } else if (!m_terminal) {
            std::cout << m_printer.Changes(rows) << std::flush;
            return;
        } else {
            text = rows.empty() ? emptyText + '\n' : TableText(rows);
        }
        if (text == m_last) {
            return;
        }
        m_last = text;
        if (m_terminal) {
            std::cout << "\x1b[H\x1b[2J" << rows.size()
                      << (rows.size() == 1 ? " camera" : " cameras") << " (Ctrl+C to end)\n\n";
        }
        std::cout << text << std::flush;
    }

  private:
    const ListFormat m_format;
    const bool m_terminal;
    CWatchPrinter m_printer;
    CCameraEvents m_events;
    std::string m_last;
};

// A watch's wait until there is something to show; the exit status when
// the watch ends instead (Ctrl+C, or the socket failed).
std::optional<int> WaitToShow(CCameraSearch& search, const std::function<bool()>& ready) {
    switch (search.WaitUntil(ready, std::numeric_limits<std::uint64_t>::max())) {
        case CCameraSearch::WaitEnd::Interrupted:
            return EXIT_OK;
        case CCameraSearch::WaitEnd::SocketFailed:
            return SocketFailed();
        case CCameraSearch::WaitEnd::Done:
        case CCameraSearch::WaitEnd::SearchesOver:
            break;
    }
    return std::nullopt;
}

// The Prometheus file, replaced each time a search goes out, that is once
// the one before it has had its answers.
int WatchInventory(CCameraSearch& search, const std::string& output) {
    CPromInventory inventory;
    std::uint64_t written = 1;  // the first search's answers are not all in before the second
    for (;;) {
        if (const std::optional<int> ended =
                WaitToShow(search, [&] { return search.Searches() != written; })) {
            return *ended;
        }
        written = search.Searches();
        // Searches() counts the one just sent, whose answers the next file holds.
        if (const int code =
                Put(inventory.Text(SortedRows(search.Listed()), written, Clock::now()), output);
            code != EXIT_OK) {
            return code;
        }
        TellIfFull(search);
    }
}

int Watch(CCameraSearch& search, ListFormat format) {
    CWatchView view(format);
    std::uint64_t shown = std::numeric_limits<std::uint64_t>::max();
    Clock::time_point next = Clock::now();
    for (;;) {
        if (const std::optional<int> ended = WaitToShow(
                search, [&] { return search.Version() != shown && Clock::now() >= next; })) {
            return *ended;
        }
        shown = search.Version();
        next = Clock::now() + DRAW_PERIOD;
        view.Show(SortedRows(search.Listed()), search.Session().EmptyText());
        TellIfFull(search);
    }
}

}  // namespace

int RunList(const ListOptions& options) {
    CCameraSearch search(options.watch ? CCameraSearch::Forget::Unseen
                                       : CCameraSearch::Forget::Never);
    if (const ExitCode code = search.Start(std::cerr); code != EXIT_OK) {
        return code;
    }
    if (options.watch) {
        return options.format == ListFormat::Prom ? WatchInventory(search, options.output)
                                                  : Watch(search, options.format);
    }
    switch (search.WaitForAnswers([] { return false; }, options.rounds)) {
        case CCameraSearch::WaitEnd::Interrupted:
            return EXIT_INTERRUPTED;
        case CCameraSearch::WaitEnd::SocketFailed:
            return SocketFailed();
        case CCameraSearch::WaitEnd::Done:
        case CCameraSearch::WaitEnd::SearchesOver:
            break;
    }
    const std::vector<CameraRow> rows = SortedRows(search.Listed());
    if (const int code = Put(Formatted(rows, options.format, search.Searches()), options.output);
        code != EXIT_OK) {
        return code;
    }
    TellIfFull(search);
    if (rows.empty() && options.format == ListFormat::Table) {
        std::cerr << search.Session().EmptyText() << '\n';
    }
    return EXIT_OK;
}

}  // namespace vantrel::cli
