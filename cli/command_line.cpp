// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <map>

#include "cli/exit_codes.h"
#include "session/upload_run.h"

namespace vantrel::cli {

namespace {

constexpr char MAIN_FOOTER[] = R"(
Passwords are never taken from the command line: --password-file FILE, then
the VANTREL_PASSWORD environment variable, then a prompt without echo.

Exit status: 0 done, 1 a camera refused or failed, 2 usage, 3 network or
socket (port 10000 taken), 4 wrong password, 5 camera not found, 6 a camera
not back in time after its upgrade, 130 Ctrl+C, 143 SIGTERM.

Examples:
  vantrel-cli list
  vantrel-cli list --format json --rounds 3
  vantrel-cli list --watch
  vantrel-cli list --watch --format prom --output /var/lib/prometheus/node-exporter/vantrel.prom
  vantrel-cli set-network CAM000001 --ip 192.168.1.50 --mask 255.255.255.0 --gateway 192.168.1.1
  vantrel-cli set-network CAM000001 --dhcp --password-file ~/.camera-password
  vantrel-cli set-network --plan site.csv --report site-result.csv
  vantrel-cli set-network --foreign --ip-from 192.168.10.101 --gateway 192.168.10.1
  vantrel-cli upgrade CAM000001 CAM000002 --image app.bin --jobs 2
  vantrel-cli upgrade --all --image app.bin --jobs 8

See vantrel-cli(1) for the output formats.)";

// Unset, rounds stays an empty optional; a value must lie in 1 to 100.
void AddRounds(CLI::App& command, std::optional<std::uint64_t>& rounds) {
    command
        .add_option("--rounds", rounds,
                    "Wait for exactly N searches, 3 s each, instead of until the answers settle")
        ->check(CLI::Range(1, 100));
}

void AddPasswordFile(CLI::App& command, std::string& path) {
    command.add_option("--password-file", path,
                       "Read the camera password from the first line of FILE");
}

// The map turns each format name into its enum value; CheckedTransformer with ignore_case also
// accepts "JSON" or "Csv" and rejects any other name.
void AddList(CLI::App& app, ListOptions& list) {
    CLI::App& command = *app.add_subcommand("list", "List the cameras that answer a search");
    AddRounds(command, list.rounds);
    const std::map<std::string, ListFormat> formats = {{"table", ListFormat::Table},
                                                       {"json", ListFormat::Json},
                                                       {"csv", ListFormat::Csv},
                                                       {"jsonl", ListFormat::Jsonl},
                                                       {"prom", ListFormat::Prom}};
    command.add_option("--format", list.format, "Output: table, json, csv, jsonl or prom")
        ->transform(CLI::CheckedTransformer(formats, CLI::ignore_case))
        ->default_str("table");
    command.add_flag("--watch", list.watch,
                     "Keep a live list, as the window does, until Ctrl+C (not csv)");
    command.add_option("--output", list.output,
                       "With --format prom: write FILE (with --watch, replace it after each "
                       "search)");
    command.footer("Example: vantrel-cli list --format csv > cameras.csv");
}

// These rules depend on the value of --format, which CLI11's needs and excludes cannot express, so
// they run after parsing.
void CheckList(const ListOptions& list) {
    if (list.watch && list.format == ListFormat::Csv) {
        throw CLI::ValidationError("--watch", "takes --format table, json, jsonl or prom");
    }
    if (!list.output.empty() && list.format != ListFormat::Prom) {
        throw CLI::ValidationError("--output", "is for --format prom");
    }
    if (list.watch && list.format == ListFormat::Prom && list.output.empty()) {
        throw CLI::ValidationError("--watch", "with --format prom writes a file: give --output");
    }
}

// The address and port options are added with no bound variable and recorded in given under their
// names; their text is read after parsing through Given, so an option never given stays an empty
// optional rather than an empty string.
void AddSetNetwork(CLI::App& app, SetNetworkOptions& options,
                   std::map<std::string, CLI::Option*>& given) {
    CLI::App& command = *app.add_subcommand(
        "set-network",
        "Change cameras' network settings, by the same rules as the window's Network Settings");
    given["ID"] = command.add_option("ID", options.ids,
                                     "The camera's id, as list shows it (several with --ip-from)");
    // Captures command and given by reference; each call registers one ADDRESS option and records
    // it under its own name.
    const auto address = [&](const char* name, const char* help) {
        given[name] = command.add_option(name)->description(help)->type_name("ADDRESS");
    };
    address("--ip", "New IP address");
    address("--mask", "New subnet mask");
    address("--gateway", "New gateway");
    address("--dns", "New DNS server");
    given["--port"] = command.add_option("--port")
                          ->description("HTTP port (checked; cameras keep their own)")
                          ->type_name("PORT");
    // DHCP is a bound flag and is not recorded in given, so it is never read back through Given.
    CLI::Option* dhcp = command.add_flag("--dhcp", options.dhcp, "Let the camera use DHCP");
    given["--ip-from"] =
        command.add_option("--ip-from")
            ->description("Consecutive addresses from ADDRESS for the cameras, in the order given")
            ->type_name("ADDRESS");
    CLI::Option* all =
        command.add_flag("--all", options.all, "With --ip-from: every camera that answers, by id");
    CLI::Option* foreign = command.add_flag(
        "--foreign", options.foreign,
        "With --ip-from: every camera on another subnet than this computer's, by id");
    CLI::Option* plan =
        command.add_option("--plan", options.plan, "Set up the cameras of a CSV plan file")
            ->type_name("FILE");
    CLI::Option* dryRun =
        command.add_flag("--dry-run", options.dryRun,
                         "With --plan or --ip-from: check and show the changes, send nothing");
    CLI::Option* watch =
        command
            .add_flag("--watch", options.watch,
                      "With --plan: set each camera up the moment it first answers, until every "
                      "camera of the plan has ended; with --foreign --ip-from: each newcomer on "
                      "another subnet, until Ctrl+C")
            ->excludes(dryRun);
    // --format is stored as a bool: "jsonl" sets true, "table" false; needs(watch) rejects it
    // without --watch.
    const std::map<std::string, bool> formats = {{"table", false}, {"jsonl", true}};
    command
        .add_option("--format", options.jsonl,
                    "With --watch: table, or jsonl for one JSON object per event")
        ->transform(CLI::CheckedTransformer(formats, CLI::ignore_case))
        ->needs(watch);
    command
        .add_option("--report", options.report,
                    "With --plan or --ip-from: write what became of each camera to FILE "
                    "(CSV for .csv, JSON otherwise)")
        ->type_name("FILE");
    // DHCP excludes the four addresses but not --port.
    for (const char* name : {"--ip", "--mask", "--gateway", "--dns"}) {
        dhcp->excludes(given[name]);
    }
    // A plan file carries each camera's settings, so it excludes every per-camera option, the ID
    // among them.
    for (const char* name : {"ID", "--ip", "--mask", "--gateway", "--dns", "--port", "--ip-from"}) {
        plan->excludes(given[name]);
    }
    plan->excludes(dhcp)->excludes(all)->excludes(foreign);
    // --ip-from excludes --ip, --port and --dhcp, but not --mask, --gateway or --dns, which can go
    // with the generated addresses.
    given["--ip-from"]->excludes(given["--ip"])->excludes(given["--port"])->excludes(dhcp);
    // --all and --foreign both need --ip-from and exclude ID; --all also excludes --foreign, which
    // covers the pair both ways.
    all->needs(given["--ip-from"])->excludes(given["ID"])->excludes(foreign);
    foreign->needs(given["--ip-from"])->excludes(given["ID"]);
    AddRounds(command, options.rounds);
    AddPasswordFile(command, options.passwordFile);
    command.footer(
        "Examples:\n"
        "  vantrel-cli set-network CAM000001 --ip 10.0.0.50 --gateway 10.0.0.1\n"
        "  vantrel-cli set-network --plan site.csv --dry-run\n"
        "  vantrel-cli set-network --plan site.csv --watch --report site-result.csv\n"
        "  vantrel-cli set-network --all --ip-from 10.0.0.101 --mask 255.255.255.0 "
        "--gateway 10.0.0.1\n"
        "A plan is CSV with a header row: id,ip,mask,gateway,dns and/or dhcp (yes for\n"
        "DHCP); an empty cell keeps the camera's value.");
}

// What CLI11's own rules cannot say about set-network.
void CheckSetNetwork(const SetNetworkOptions& options) {
    // Reads options.ipFrom, so ParseCommandLine must fill it from the raw option before calling
    // this.
    const bool many = !options.plan.empty() || options.ipFrom;
    // With --ip-from and nothing to apply it to, no camera is selected: an id, --all or --foreign
    // must be given.
    if (options.ipFrom && options.ids.empty() && !options.all && !options.foreign) {
        throw CLI::ValidationError("--ip-from",
                                   "name the cameras by id, or give --all or --foreign");
    }
    // Without --plan or --ip-from, exactly one id is required; more than one id is accepted only
    // with --ip-from.
    if (!many && options.ids.size() != 1) {
        throw CLI::ValidationError("set-network",
                                   "name one camera by id, or give --plan or --ip-from for many");
    }
    if (!many && (options.dryRun || !options.report.empty())) {
        throw CLI::ValidationError("--dry-run/--report", "go with --plan or --ip-from");
    }
    // --watch is allowed with --plan, or with --ip-from and --foreign together; --ip-from with ids
    // or --all rejects it.
    if (options.watch && options.plan.empty() && !(options.ipFrom && options.foreign)) {
        throw CLI::ValidationError("--watch", "goes with --plan, or --foreign --ip-from");
    }
}

void AddUpgrade(CLI::App& app, UpgradeOptions& options) {
    CLI::App& command =
        *app.add_subcommand("upgrade", "Upload a system or application firmware image");
    // --all excludes the ids; whether one of them is needed is checked after parsing, since
    // --retry can supply the cameras.
    CLI::Option* ids = command.add_option("ID", options.ids, "The cameras' ids");
    command
        .add_flag("--all", options.all,
                  "Every camera whose line offers an upgrade (no application firmware yet)")
        ->excludes(ids);
    command.add_option("--image", options.image,
                       "The image file (.bin); with --retry, the report's unless given");
    // capture_default_str shows the value options.jobs already holds as the default in the help
    // text; a value must lie in 1 to MOST_AT_ONCE.
    command.add_option("--jobs", options.jobs, "Cameras upgraded at once")
        ->check(CLI::Range(1u, CUploadRun::MOST_AT_ONCE))
        ->capture_default_str();
    AddRounds(command, options.rounds);
    AddPasswordFile(command, options.passwordFile);
    command.add_option("--report", options.report,
                       "Write what happened to each camera to this JSON file, whatever becomes "
                       "of the terminal");
    // The leading ! makes a negated flag: giving --no-wait sets options.wait to false.
    command.add_flag("!--no-wait", options.wait,
                     "Do not wait for each camera to restart and come back");
    command
        .add_option("--wait-timeout", options.waitSeconds,
                    "Seconds a camera may take to restart and come back")
        ->check(CLI::Range(1, 3600))
        ->capture_default_str();
    CLI::Option* canary =
        command
            .add_option("--canary", options.canary,
                        "Upgrade the first N cameras alone first; the others start only once "
                        "each of those is back with a changed version")
            ->check(CLI::PositiveNumber);
    command
        .add_option("--max-failures", options.maxFailures,
                    "Start no new upload after this many cameras failed")
        ->check(CLI::PositiveNumber);
    // --canary waits for its first cameras to come back before starting the others, so it cannot
    // go with --no-wait.
    canary->excludes(command.get_option("--no-wait"));
    // --retry takes its cameras from the report, so it excludes both ids and --all; the --all
    // option is found by name since it was not kept.
    command
        .add_option("--retry", options.retry,
                    "Upgrade the cameras this earlier run's report does not show upgraded, with "
                    "the same image")
        ->excludes(ids)
        ->excludes(command.get_option("--all"));
    command.footer(
        "Examples: vantrel-cli upgrade --all --image app.bin --jobs 8\n"
        "          vantrel-cli upgrade --all --image app.bin --jobs 8 --canary 1");
}

// Returns an empty optional when the option is absent from the command line, and its text
// otherwise.
std::optional<std::string> Given(CLI::Option* option) {
    if (option->count() == 0) {
        return std::nullopt;
    }
    return option->as<std::string>();
}

}  // namespace

// code is set only on the path that returns an empty optional.
std::optional<Command> ParseCommandLine(int argc, const char* const* argv, int& code) {
    CLI::App app("Find and set up the network cameras on your LAN from a terminal.", "vantrel-cli");
    app.set_version_flag("--version", "vantrel-cli " VANTREL_VERSION);
    // Exactly one subcommand is required.
    app.require_subcommand(1);
    app.footer(MAIN_FOOTER);
    Command command;
    std::map<std::string, CLI::Option*> given;
    AddList(app, command.list);
    AddSetNetwork(app, command.setNetwork, given);
    AddUpgrade(app, command.upgrade);
    try {
        app.parse(argc, argv);
        // These checks run inside the try, so they fail with the same usage exit as CLI11's own
        // errors; with --retry, the cameras and image may come from the report, so neither is
        // demanded.
        if (app.got_subcommand("upgrade") && command.upgrade.retry.empty()) {
            if (command.upgrade.ids.empty() && !command.upgrade.all) {
                throw CLI::ValidationError("upgrade",
                                           "name the cameras by id, or give --all or --retry");
            }
            if (command.upgrade.image.empty()) {
                throw CLI::ValidationError("--image", "is required, unless --retry gives it");
            }
        }
        if (app.got_subcommand("set-network")) {
            // ipFrom is filled here, before CheckSetNetwork, because that check reads it.
            command.setNetwork.ipFrom = Given(given["--ip-from"]);
            CheckSetNetwork(command.setNetwork);
        }
        if (app.got_subcommand("list")) {
            CheckList(command.list);
        }
    } catch (const CLI::ParseError& error) {
        // app.exit prints the help, version or error text and returns 0 for --help and --version,
        // which map to EXIT_OK; every other parse error maps to EXIT_USAGE.
        code = app.exit(error) == 0 ? EXIT_OK : EXIT_USAGE;
        return std::nullopt;
    }
    if (app.got_subcommand("set-network")) {
        command.kind = Command::Kind::SetNetwork;
        SetNetworkOptions& options = command.setNetwork;
        // The remaining address options are read only once parsing has succeeded; each stays an
        // empty optional unless given.
        options.ip = Given(given["--ip"]);
        options.mask = Given(given["--mask"]);
        options.gateway = Given(given["--gateway"]);
        options.dns = Given(given["--dns"]);
        options.port = Given(given["--port"]);
    } else if (app.got_subcommand("upgrade")) {
        command.kind = Command::Kind::Upgrade;
    }
    return command;
}

}  // namespace vantrel::cli
