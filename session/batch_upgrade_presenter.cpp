// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/batch_upgrade_presenter.h"

#include <algorithm>

#include "cameras/restart_watch.h"
#include "protocol/address_text.h"
#include "protocol/shown_text.h"
#include "protocol/text_field.h"
#include "res/string_table.h"
#include "session/camera_action.h"
#include "session/report_file.h"
#include "session/upgrade_report.h"

namespace vantrel {

namespace {

// Drives the several-camera firmware upgrade dialog through IBatchUpgradeView. Open fills one row
// per camera; ChooseImage picks an image and learns its kind; Upgrade hands the uploadable cameras
// to the session and records which table row each job belongs to. As the session reports through
// UploadsChanged, ShowJobs maps each job to its row with m_rowOfJob and sends only values that
// changed, and EnableControls recomputes every button after each step. m_started is set once and
// never cleared, so after Upgrade the image, password and first-alone choice no longer change.
// VersionText gives the system version dotted, plus " / " and the application version when that is
// not zero.
std::string VersionText(const CameraRecord& camera) {
    std::string text = DottedQuad(camera.systemVersion);
    if (camera.appVersion != 0) {
        text += " / " + DottedQuad(camera.appVersion);
    }
    return text;
}

}  // namespace

CBatchUpgradePresenter::CBatchUpgradePresenter(IBatchUpgradeView& view, CCameraSession& session,
                                               std::vector<CameraRecord> cameras)
    : m_view(view),
      m_session(session),
      m_cameras(std::move(cameras)),
      m_percent(m_cameras.size(), -1),
      m_state(m_cameras.size()) {}

void CBatchUpgradePresenter::Open() {
    m_view.ShowCaption("Firmware Version & Upgrade: " + std::to_string(m_cameras.size()) +
                       " cameras");
    std::vector<BatchRow> rows;
    for (const CameraRecord& camera : m_cameras) {
        // Only a camera on this computer's subnet takes an upload.
        rows.push_back({ShownText(FieldText(camera.id)), ShownText(FieldText(camera.alias)),
                        VersionText(camera),
                        Reachable(camera) ? "" : "on another subnet: set its network first"});
    }
    m_view.ShowRows(rows);
    m_view.ShowFirstAlone(m_firstAlone);
    EnableControls();
}

void CBatchUpgradePresenter::FirstAloneChanged(bool checked) {
    // After the run starts, the box changes nothing, so the stage setup stays as it was at
    // Upgrade.
    if (!m_started) {
        m_firstAlone = checked;
    }
}

void CBatchUpgradePresenter::ChooseImage() {
    if (m_started) {
        return;
    }
    const std::optional<std::string> path = m_view.ChooseImage();
    // Checked again after the chooser returns, so a run that began meanwhile keeps its image.
    if (!path || m_started) {
        return;
    }
    m_image = *path;
    std::string error;
    m_kind = KindOfImage(m_image, error);
    // With no kind, the view shows the error text in place of a firmware name, and Upgrade stays
    // disabled.
    m_view.ShowImage(m_image, m_kind ? std::string(FirmwareName(*m_kind)) : error);
    EnableControls();
}

void CBatchUpgradePresenter::Upgrade(std::string_view password, unsigned atOnce) {
    // Nothing happens without a known image kind, after a start, or while the session still has
    // uploads under way.
    if (!m_kind || m_started || !m_session.UploadsOver()) {
        return;
    }
    // The password is cleared from the view first, even when no camera turns out uploadable.
    m_view.ClearPassword();
    BatchCameras run = UploadableCameras(m_cameras, password);
    if (run.cameras.empty()) {
        return;
    }
    // Job i updates table row m_rowOfJob[i]: if only the first and third cameras are in
    // run.cameras, the rows are {0, 2} and job 1 updates row 2.
    m_rowOfJob = std::move(run.rows);
    m_started = true;
    EnableControls();
    UpgradeStages stages;
    // canary is 1 when "first alone" is checked and 0 otherwise.
    stages.canary = m_firstAlone ? 1 : 0;
    m_session.Upgrade(std::move(run.cameras), m_image, *m_kind, atOnce, RESTART_WAIT, stages);
    // Rows show their jobs right away, before the session's first UploadsChanged.
    ShowJobs();
}

void CBatchUpgradePresenter::StopAfterThese() {
    if (!Running()) {
        return;
    }
    // m_stopped keeps Stop disabled and goes into the report's run end.
    m_stopped = true;
    m_session.StartNoMoreUploads();
    EnableControls();
}

void CBatchUpgradePresenter::UploadsChanged() {
    if (m_started) {
        ShowJobs();
    }
}

void CBatchUpgradePresenter::ShowJobs() {
    const std::vector<UploadJob>& jobs = m_session.Uploads();
    // Bounded by both lists, so a job without a recorded row is skipped.
    for (std::size_t job = 0; job < jobs.size() && job < m_rowOfJob.size(); ++job) {
        const auto row = static_cast<std::size_t>(m_rowOfJob[job]);
        // Percent and state go to the view only when they differ from what it last showed.
        if (const int percent = ShownPercent(jobs[job]); m_percent[row] != percent) {
            m_percent[row] = percent;
            m_view.ShowProgress(row, percent);
        }
        std::string state = StateText(jobs[job]);
        // A waiting job after the first, while the session waits for the first camera, shows that
        // reason instead of StateText.
        if (job > 0 && jobs[job].state == UploadJob::State::Waiting &&
            m_session.UploadsWaitForFirst()) {
            state = "waiting for the first camera";
        }
        if (m_state[row] != state) {
            m_state[row] = std::move(state);
            m_view.ShowState(row, m_state[row]);
        }
    }
    m_view.ShowSummary(RunSummaryText(jobs));
    EnableControls();
}

void CBatchUpgradePresenter::EnableControls() {
    const bool running = Running();
    BatchControls controls;
    // Upgrade needs no start yet, a known image kind and at least one reachable camera.
    controls.upgrade = !m_started && m_kind.has_value() &&
                       std::any_of(m_cameras.begin(), m_cameras.end(), Reachable);
    controls.form = !m_started;
    controls.stop = running && !m_stopped;
    // The report is offered only after a start and once the run has ended; Close stays disabled
    // while it runs.
    controls.report = m_started && !running;
    controls.close = !running;
    m_view.Enable(controls);
}

void CBatchUpgradePresenter::SaveReport() {
    if (!m_started || Running()) {
        return;
    }
    const std::optional<std::string> path = m_view.ChooseReportFile();
    if (!path) {
        return;
    }
    std::string error;
    // The run end carries whether Stop was pressed.
    const std::string report =
        UpgradeReport(m_image, *m_kind, m_session.Uploads(), UpgradeRunEnd{m_stopped, false});
    // A failed write shows IDS_FILE_SAVE_FAILED; nothing else changes, so the save can be tried
    // again.
    if (!WriteReportFile(*path, report, error)) {
        m_view.Tell(IDS_FILE_SAVE_FAILED);
    }
}

}  // namespace vantrel
