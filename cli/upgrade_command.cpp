// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/upgrade_command.h"

#include <algorithm>
#include <chrono>
#include <iostream>

#include "cameras/file_bytes.h"
#include "cameras/file_digest.h"
#include "cameras/id_list.h"
#include "cameras/network_settings.h"
#include "cli/camera_search.h"
#include "cli/error_line.h"
#include "cli/interrupt.h"
#include "cli/password_source.h"
#include "cli/progress_board.h"
#include "cli/terminal.h"
#include "protocol/shown_text.h"
#include "protocol/text_field.h"
#include "res/string_table.h"
#include "session/camera_action.h"
#include "session/report_file.h"
#include "session/upgrade_report.h"

namespace vantrel::cli {

namespace {

// The upload loop checks signals and redraws the board once per period, so the board refreshes
// about ten times a second.
constexpr auto DRAW_PERIOD = std::chrono::milliseconds(100);

// The cameras to upgrade: the ones named, each once, in the order named;
// or every camera that offers an upgrade. Nothing when that cannot be, with
// the exit status in code.
std::optional<std::vector<CameraRecord>> ChooseCameras(CCameraSearch& search,
                                                       const UpgradeOptions& options, int& code) {
    // Repeated ids are dropped and the first place of each is kept, so "a b a" becomes "a b".
    std::vector<std::string> ids;
    for (const std::string& id : options.ids) {
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
            ids.push_back(id);
        }
    }
    // The wait may end early only when ids were named and every one of them has answered. With all
    // set this is never true, so the wait goes on until the searches are over.
    const auto allFound = [&] {
        return !options.all && std::all_of(ids.begin(), ids.end(), [&](const std::string& id) {
            return search.Find(id).has_value();
        });
    };
    // Done and SearchesOver both go on to the choice below. A search that ran out of rounds still
    // uses whatever answered, and the ids that did not answer are reported there.
    switch (search.WaitForAnswers(allFound, options.rounds)) {
        case CCameraSearch::WaitEnd::Interrupted:
            code = EXIT_INTERRUPTED;
            return std::nullopt;
        case CCameraSearch::WaitEnd::SocketFailed:
            code = Fail(LoadText(IDS_SOCKET_ERROR), EXIT_NETWORK);
            return std::nullopt;
        case CCameraSearch::WaitEnd::Done:
        case CCameraSearch::WaitEnd::SearchesOver:
            break;
    }
    std::vector<CameraRecord> chosen;
    // With all set the named ids are ignored. Only the cameras whose action is Upgrade are taken,
    // in the order the search lists them.
    if (options.all) {
        for (const CameraRecord& camera : search.Cameras()) {
            if (ActionFor(camera) == CameraAction::Upgrade) {
                chosen.push_back(camera);
            }
        }
        // The message lists every camera that did answer, so the user can see why none qualified.
        if (chosen.empty()) {
            code = Fail("no camera offers an upgrade; these answered: " + IdList(search.Cameras()),
                        EXIT_NOT_FOUND);
            return std::nullopt;
        }
        return chosen;
    }
    // Every id that did not answer is collected, joined by ", ", so a single message names them
    // all, e.g. "no camera a, c answered".
    std::string missing;
    for (const std::string& id : ids) {
        if (const auto found = search.Find(id)) {
            chosen.push_back(found->record);
        } else {
            missing += (missing.empty() ? "" : ", ") + ShownText(id);
        }
    }
    if (!missing.empty()) {
        code = Fail("no camera " + missing + " answered; these did: " + IdList(search.Cameras()),
                    EXIT_NOT_FOUND);
        return std::nullopt;
    }
    return chosen;
}

// After SIGHUP the terminal is gone: nothing more is written to it.
bool Silent(bool terminal) {
    // Output stops after SIGHUP only when it redraws in place. Without a terminal, output goes on
    // after a hang-up.
    return terminal && HungUp();
}

// Runs the uploads, up to jobs at once, each camera whose image went out
// followed through its restart, and draws the board until all have ended.
// A camera left with part of an image may not start again, so what started
// finishes: the first Ctrl+C or SIGTERM, or SIGHUP, starts no new upload;
// only a second Ctrl+C breaks the uploads off, before their next chunk.
// Ctrl+C ends the wait for the restarts.
void UploadAll(CCameraSearch& search, std::vector<CameraRecord> cameras, ImageKind kind,
               const UpgradeOptions& options, const UpgradeStages& stages, CProgressBoard& board,
               bool terminal) {
    CCameraSession& session = search.Session();
    // A restart timeout of waitSeconds is passed only when wait is set. nullopt means the restarts
    // are not followed.
    session.Upgrade(std::move(cameras), options.image, kind, options.jobs,
                    options.wait ? std::optional<CRestartWatch::Clock::duration>(
                                       std::chrono::seconds(options.waitSeconds))
                                 : std::nullopt,
                    stages);
    // Keeps the "press Ctrl+C again" message to at most one per run.
    bool warned = false;
    for (;;) {
        // This is checked on every pass. Once a signal has come, StartNoMoreUploads is called
        // again on each later pass.
        if (Interrupted() || HungUp()) {
            session.StartNoMoreUploads();
        }
        // This check comes before the warning, so once a second Ctrl+C has come, the warning can
        // no longer be printed.
        if (InterruptCount() >= 2) {
            session.BreakOffUploads();
        } else if (Interrupted() && !warned && !Silent(terminal) && session.UploadsInFlight() > 0) {
            warned = true;
            const std::size_t running = session.UploadsInFlight();
            std::cerr << "\n"
                      << running << (running == 1 ? " upload is" : " uploads are")
                      << " finishing; press Ctrl+C again to break them off \u2014 a camera left "
                         "with half an image may not start\n";
        }
        // Without an interrupt the loop waits for UploadsEnded. After Ctrl+C, UploadsOver is
        // enough, which leaves the restart waits unfinished.
        if (session.UploadsEnded() || (session.UploadsOver() && Interrupted())) {
            break;
        }
        if (!Silent(terminal)) {
            board.Draw(session.Uploads());
        }
        // The search runs for DRAW_PERIOD between passes. This is the only pause in the loop.
        search.RunFor(DRAW_PERIOD);
    }
    if (!Silent(terminal)) {
        // One last draw, so the board shows the states the jobs ended in.
        board.Draw(session.Uploads());
    }
}

// The status is chosen in this order: interrupted first, then any failure, then a camera not back,
// else OK.
int ExitStatus(const std::vector<UploadJob>& jobs) {
    if (Interrupted()) {
        return EXIT_INTERRUPTED;
    }
    bool failed = false;
    bool onlyPasswords = true;
    bool notBack = false;
    for (const UploadJob& job : jobs) {
        switch (job.state) {
            case UploadJob::State::Delivered:
            case UploadJob::State::Unconfirmed:
            case UploadJob::State::Back:
            case UploadJob::State::BackUnchanged:
            case UploadJob::State::Skipped:
                break;
            case UploadJob::State::NotBack:
            case UploadJob::State::Restarting:
                notBack = true;
                break;
            // Every state not listed above counts as a failure. The status is EXIT_WRONG_PASSWORD
            // only when each failed job failed with IDS_INCORRECT_PASSWORD. For example, two wrong
            // passwords plus one other failure give EXIT_CAMERA_FAILED.
            default:
                failed = true;
                onlyPasswords = onlyPasswords && job.messageId == IDS_INCORRECT_PASSWORD;
        }
    }
    if (failed) {
        return onlyPasswords ? EXIT_WRONG_PASSWORD : EXIT_CAMERA_FAILED;
    }
    return notBack ? EXIT_NOT_BACK : EXIT_OK;
}

// A camera back with the version it had may have refused the image.
std::string Warnings(const std::vector<UploadJob>& jobs) {
    // Gives one line per BackUnchanged job, e.g. "warning: <id> is <restart>", and an empty string
    // when there is none.
    std::string text;
    for (const UploadJob& job : jobs) {
        if (job.state == UploadJob::State::BackUnchanged) {
            text += "warning: " + JobId(job) + " is " + job.restart + '\n';
        }
    }
    return text;
}

}  // namespace

int RunUpgrade(const UpgradeOptions& given) {
    // A copy, so that a retry can fill in the image, the ids and the canary.
    UpgradeOptions options = given;
    std::string error;
    // A second run takes what the first left, with its image.
    std::optional<UpgradeRecord> record;
    if (!options.retry.empty()) {
        record = ReadUpgradeReport(options.retry, error);
        if (!record) {
            return Fail(error, EXIT_USAGE);
        }
        // An image given on the command line wins over the recorded one, but its SHA-256 must
        // still match the record below.
        options.image = options.image.empty() ? record->image : options.image;
        // The ids given on the command line are replaced by the cameras the report left to
        // upgrade.
        options.ids = record->LeftToUpgrade();
        // The recorded canary comes back only when none was given and the earlier canary did not
        // come back upgraded.
        if (options.canary == 0 && !record->CanaryCameBack()) {
            options.canary = record->facts.canary;
        }
    }
    const std::optional<ImageKind> kind = KindOfImage(options.image, error);
    if (!kind) {
        return Fail(error, EXIT_USAGE);
    }
    const std::optional<std::string> sha256 = FileSha256(options.image, error);
    if (!sha256) {
        return Fail(error, EXIT_USAGE);
    }
    if (record && record->facts.sha256 != *sha256) {
        return Fail(options.image + " is not the image " + options.retry +
                        " records (its SHA-256 differs): a second run sends the same image",
                    EXIT_USAGE);
    }
    // Only on a retry does an empty id list mean the work is done. Without a retry, an empty list
    // goes on to the search.
    if (record && options.ids.empty()) {
        std::cout << "every camera of " << options.retry << " is upgraded: nothing to do\n";
        return EXIT_OK;
    }
    CCameraSearch search(CCameraSearch::Forget::Never);
    // Start writes its own error to cerr, so only its code is returned here.
    if (const ExitCode code = search.Start(std::cerr); code != EXIT_OK) {
        return code;
    }
    int code = EXIT_OK;
    std::optional<std::vector<CameraRecord>> cameras = ChooseCameras(search, options, code);
    if (!cameras) {
        return code;
    }
    // The password is asked for only after the cameras are found. A read that fails because of
    // Ctrl+C gives EXIT_INTERRUPTED rather than an error message.
    const auto password = CPasswordSource(options.passwordFile).Read("Camera password: ", error);
    if (!password) {
        return Interrupted() ? EXIT_INTERRUPTED : Fail(error, EXIT_USAGE);
    }
    for (CameraRecord& camera : *cameras) {
        (void)StorePassword(camera, *password);
    }
    // The report is for when all else is lost: it must be writable before
    // anything is sent.
    if (!options.report.empty() && !WriteReportFile(options.report, "", error)) {
        return Fail(error, EXIT_USAGE);
    }
    // From here on the uploads finish what they start, terminal or not.
    IgnoreHangUp();
    // This one flag decides both whether the board redraws in place and whether SIGHUP silences
    // output.
    const bool terminal = RedrawsInPlace();
    // The count shown is the smaller of jobs and the number of cameras, e.g. jobs 8 with 5 cameras
    // prints "5 at a time".
    std::cout << "upgrading " << cameras->size() << (cameras->size() == 1 ? " camera" : " cameras")
              << " with the " << (*kind == ImageKind::System ? "system" : "application")
              << " image " << options.image << ", "
              << std::min<std::size_t>(options.jobs, cameras->size()) << " at a time\n";
    // One job per camera, in the chosen order, with only the camera filled in. The board is built
    // from these before the session holds any jobs.
    std::vector<UploadJob> waiting(cameras->size());
    for (std::size_t job = 0; job < waiting.size(); ++job) {
        waiting[job].camera = (*cameras)[job];
    }
    // A width of 0 is passed when the output is not a terminal.
    CProgressBoard board(waiting, terminal ? TerminalColumns() : 0, std::cout);
    // The stages are the canary, the failure limit and, on a retry, the version the earlier run
    // brought.
    UploadAll(search, std::move(*cameras), *kind, options,
              {options.canary, options.maxFailures, record ? record->facts.brought : std::nullopt},
              board, terminal);
    // The final states are read from the session, not from the waiting copies.
    const std::vector<UploadJob>& jobs = search.Session().Uploads();
    if (!Silent(terminal)) {
        std::cout << '\n' << board.Summary(jobs) << Warnings(jobs) << std::flush;
    }
    // The status is computed before the report is written. A failed write turns only EXIT_OK into
    // EXIT_USAGE and keeps any other status.
    int status = ExitStatus(jobs);
    // The report records the interrupt and the hang-up, and the SHA-256, the brought version and
    // the canary that a later retry checks against.
    if (!options.report.empty() &&
        !WriteReportFile(
            options.report,
            UpgradeReport(options.image, *kind, jobs, {Interrupted(), HungUp()},
                          {*sha256, search.Session().BroughtVersion(), options.canary}),
            error)) {
        if (!Silent(terminal)) {
            std::cerr << "vantrel-cli: " << error << '\n';
        }
        status = status == EXIT_OK ? EXIT_USAGE : status;
    }
    return status;
}

}  // namespace vantrel::cli
