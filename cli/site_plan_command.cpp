// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/site_plan_command.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <limits>
#include <unordered_set>

#include "cameras/network_settings.h"
#include "cameras/plan_file.h"
#include "cameras/plan_rollout.h"
#include "cli/camera_search.h"
#include "cli/error_line.h"
#include "cli/interrupt.h"
#include "cli/password_source.h"
#include "cli/plan_events.h"
#include "cli/terminal.h"
#include "protocol/text_field.h"
#include "res/string_table.h"
#include "session/plan_report.h"
#include "session/plan_watch.h"
#include "session/report_file.h"
#include "session/site_plan.h"

namespace vantrel::cli {

namespace {

int Ended(CCameraSearch::WaitEnd end) {
    return end == CCameraSearch::WaitEnd::Interrupted
               ? EXIT_INTERRUPTED
               : Fail(LoadText(IDS_SOCKET_ERROR), EXIT_NETWORK);
}

bool Broken(CCameraSearch::WaitEnd end) {
    return end == CCameraSearch::WaitEnd::Interrupted ||
           end == CCameraSearch::WaitEnd::SocketFailed;
}

std::string ProblemText(const PlanProblem& problem, const std::string& planName) {
    std::string text = "vantrel-cli: ";
    if (problem.line != 0) {
        text += planName + ":" + std::to_string(problem.line) + ": ";
    }
    if (!problem.id.empty()) {
        text += problem.id + ": ";
    }
    return text + problem.text;
}

// Waits until each named camera has answered, or, with no names (all or
// foreign), until the answers have settled (or for every round given):
// only then has each camera had its chance.
CCameraSearch::WaitEnd WaitForCameras(CCameraSearch& search, const std::vector<PlanRow>& rows,
                                      std::optional<std::uint64_t> rounds) {
    std::uint64_t looked = 0;
    bool all = false;
    return search.WaitForAnswers(
        [&] {
            if (rows.empty() || search.Version() == looked) {
                return all;
            }
            looked = search.Version();
            std::unordered_set<std::string> answered;
            for (const CameraRecord& camera : search.Cameras()) {
                answered.emplace(FieldText(camera.id));
            }
            all = std::all_of(rows.begin(), rows.end(),
                              [&](const PlanRow& row) { return answered.contains(row.id); });
            return all;
        },
        rounds);
}

// The ids a range takes when none are named: every camera that answered,
// or only those on another subnet than this computer's, by id.
std::vector<std::string> AnsweringIds(const CCameraSearch& search, bool foreignOnly) {
    std::vector<std::string> ids;
    for (const CameraRecord& camera : search.Cameras()) {
        if (!foreignOnly || camera.subnetMatch == 0) {
            ids.emplace_back(FieldText(camera.id));
        }
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

SitePlan RangeOf(const SetNetworkOptions& options, const std::vector<std::string>& ids) {
    return RangePlan(ids, *options.ipFrom, options.mask.value_or(""), options.gateway.value_or(""),
                     options.dns.value_or(""));
}

// Asks the link about the planned addresses on this computer's subnets,
// again for those a range takes instead of addresses found in use, for as
// long as the plan asks.
void AskTheLink(CSitePlan& site) {
    for (std::vector<std::uint32_t> ask = site.AddressesToAsk(); !ask.empty();
         ask = site.AddressesToAsk()) {
        site.Answered(ask, FindAddressHolders(ask));
    }
}

// Sends the requests and runs the session until the plan has settled:
// every camera shows its new settings, the refusals account for the rest,
// or the searches for it are over.
CCameraSearch::WaitEnd Apply(CCameraSearch& search, const std::vector<PlanChange>& changes,
                             std::string_view password) {
    search.Session().ApplyPlan(changes, password);
    return search.WaitUntil([&] { return !search.Session().Plan().has_value(); },
                            std::numeric_limits<std::uint64_t>::max());
}

int ExitFor(const CPlanRollout& rollout) {
    const std::size_t cameras = rollout.Cameras().size();
    const std::size_t set = rollout.Count(CPlanRollout::Outcome::Changed) +
                            rollout.Count(CPlanRollout::Outcome::AlreadySet);
    if (set == cameras) {
        return EXIT_OK;
    }
    return rollout.Count(CPlanRollout::Outcome::Refused) == cameras ? EXIT_WRONG_PASSWORD
                                                                    : EXIT_CAMERA_FAILED;
}

std::optional<std::string> ReadPassword(const SetNetworkOptions& options, std::size_t count,
                                        std::string& error) {
    return CPasswordSource(options.passwordFile)
        .Read("Password for the " + std::to_string(count) + (count == 1 ? " camera" : " cameras") +
                  " of the plan: ",
              error);
}

// The result table, or the event stream's last line; the report.
int Finish(const CPlanRollout& rollout, CCameraSearch::WaitEnd end,
           const SetNetworkOptions& options) {
    std::string error;
    const bool reported =
        options.report.empty() ||
        WriteReportFile(options.report, PlanReport(rollout, options.report), error);
    const int code = !reported     ? Fail(error, EXIT_CAMERA_FAILED)
                     : Broken(end) ? Ended(end)
                                   : ExitFor(rollout);
    std::cout << (options.jsonl ? EndJsonLine(rollout, code, std::chrono::system_clock::now())
                                : PlanResultText(rollout))
              << std::flush;
    return code;
}

// "--plan FILE --watch" and "--foreign --ip-from A --watch": the plan is
// checked whole with the cameras that answer now, and each camera of it
// (each newcomer on another subnet, for a range) set up the moment it
// first answers, until every one has ended or Ctrl+C. What happens is told
// as it does.
int Watch(const SetNetworkOptions& options, CPlanWatch watch, CCameraSearch& search) {
    if (const std::vector<std::uint32_t> ask = watch.AddressesToAsk(); !ask.empty()) {
        watch.Held(FindAddressHolders(ask).value_or(std::vector<AddressHolder>{}));
    }
    const std::string planName = options.ipFrom ? "--ip-from" : options.plan;
    if (const std::vector<PlanProblem> problems = watch.Problems(search.Cameras());
        !problems.empty()) {
        for (const PlanProblem& problem : problems) {
            std::cerr << ProblemText(problem, planName) << '\n';
        }
        return Fail("nothing was sent", EXIT_USAGE);
    }
    std::string error;
    const std::size_t count = watch.Result().Cameras().size();
    const auto password =
        options.ipFrom
            ? CPasswordSource(options.passwordFile).Read("Password for the cameras: ", error)
            : ReadPassword(options, count, error);
    if (!password) {
        return Interrupted() ? EXIT_INTERRUPTED : Fail(error, EXIT_USAGE);
    }
    if (options.ipFrom) {
        std::cerr << "vantrel-cli: watching for cameras on another subnet; each takes the next "
                     "free address from "
                  << *options.ipFrom << " as it answers (Ctrl+C to end)\n";
    } else {
        std::cerr << "vantrel-cli: watching for the " << count
                  << (count == 1 ? " camera" : " cameras")
                  << " of the plan; each is set up as it answers (Ctrl+C to end)\n";
    }
    CCameraSession& session = search.Session();
    session.WatchPlan(std::move(watch), *password);
    // On a terminal a table of the plan's cameras stands in for the lines,
    // redrawn in place as they move.
    const bool board = !options.jsonl && RedrawsInPlace();
    const auto draw = [&session] {
        std::cout << "\x1b[H\x1b[2J" << PlanResultText(session.PlanWatch()->Result())
                  << "Each camera is set up as it answers (Ctrl+C to end)\n"
                  << std::flush;
    };
    const auto tell = [&] {
        const std::vector<PlanWatchEvent> events = session.PlanWatch()->TakeEvents();
        if (board) {
            if (!events.empty()) {
                draw();
            }
            return;
        }
        for (const PlanWatchEvent& event : events) {
            if (options.jsonl) {
                std::cout << EventJsonLine(event, std::chrono::system_clock::now()) << std::flush;
            } else {
                std::cerr << "vantrel-cli: " << EventText(event) << '\n';
            }
        }
    };
    if (board) {
        draw();
    }
    const auto end = search.WaitUntil(
        [&] {
            tell();
            return session.PlanWatch()->Ended();
        },
        std::numeric_limits<std::uint64_t>::max());
    tell();
    if (board) {
        std::cout << "\x1b[H\x1b[2J";  // the result takes the board's place
    }
    return Finish(session.PlanWatch()->Result(), end, options);
}

}  // namespace

int RunSitePlan(const SetNetworkOptions& options) {
    const bool fromFile = !options.plan.empty();
    const std::string planName = fromFile ? options.plan : "--ip-from";
    SitePlan plan = fromFile ? ReadPlanFile(options.plan) : RangeOf(options, options.ids);
    if (plan.rows.empty() && !plan.problems.empty()) {
        for (const PlanProblem& problem : plan.problems) {
            std::cerr << ProblemText(problem, planName) << '\n';
        }
        return EXIT_USAGE;
    }
    std::string error;
    if (!options.report.empty() && !options.dryRun && !WriteReportFile(options.report, "", error)) {
        return Fail(error, EXIT_USAGE);
    }

    if (options.watch && !plan.problems.empty()) {
        for (const PlanProblem& problem : plan.problems) {
            std::cerr << ProblemText(problem, planName) << '\n';
        }
        return Fail("nothing was sent", EXIT_USAGE);
    }

    CCameraSearch search(CCameraSearch::Forget::Never);
    if (const ExitCode code = search.Start(std::cerr); code != EXIT_OK) {
        return code;
    }
    // A watch sets up the cameras there now at once: it waits only for the
    // answers to settle, not for the cameras still to come.
    if (const auto end = WaitForCameras(search, options.watch ? std::vector<PlanRow>{} : plan.rows,
                                        options.rounds);
        Broken(end)) {
        return Ended(end);
    }
    if (options.watch) {
        const std::vector<HostInterface> host = search.Session().HostInterfaces();
        return options.ipFrom
                   ? Watch(options,
                           CPlanWatch({*options.ipFrom, options.mask.value_or(""),
                                       options.gateway.value_or(""), options.dns.value_or("")},
                                      host),
                           search)
                   : Watch(options, CPlanWatch(std::move(plan.rows), host), search);
    }
    std::vector<std::string> ids = options.ids;
    if (options.all || options.foreign) {
        ids = AnsweringIds(search, options.foreign);
        if (ids.empty()) {
            return Fail(
                options.foreign ? "no camera on another subnet answered" : "no camera answered",
                EXIT_NOT_FOUND);
        }
    }
    CSitePlan site(search.Cameras(), search.Session().HostInterfaces());
    if (fromFile) {
        site.Plan(std::move(plan));
    } else {
        site.Range(ids, *options.ipFrom, options.mask.value_or(""), options.gateway.value_or(""),
                   options.dns.value_or(""));
    }
    AskTheLink(site);
    for (const AddressHolder& skipped : site.Skipped()) {
        std::cerr << "vantrel-cli: " << SkippedAddressText(skipped) << '\n';
    }
    const CheckedPlan& checked = site.Checked();
    if (!checked.problems.empty() || !site.Sendable()) {
        for (const PlanProblem& problem : checked.problems) {
            std::cerr << ProblemText(problem, planName) << '\n';
        }
        return Fail("nothing was sent", EXIT_USAGE);
    }
    if (options.dryRun) {
        std::cout << PlanChangesText(checked.changes) << std::flush;
        return EXIT_OK;
    }

    const std::size_t count = checked.changes.size();
    const auto password = ReadPassword(options, count, error);
    if (!password) {
        return Interrupted() ? EXIT_INTERRUPTED : Fail(error, EXIT_USAGE);
    }
    std::cerr << "vantrel-cli: sent " << count << (count == 1 ? " request" : " requests")
              << "; waiting for the cameras to show their new settings\n";
    const auto end = Apply(search, checked.changes, *password);
    // Broken off, the plan is told as far as the searches had shown it.
    return Finish(Broken(end) ? *search.Session().Plan() : *search.EndedPlan(), end, options);
}

}  // namespace vantrel::cli
