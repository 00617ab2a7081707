// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/firmware_presenter.h"

#include <fstream>

#include "cameras/network_settings.h"
#include "cameras/restart_watch.h"
#include "session/camera_action.h"

namespace vantrel {

void CFirmwarePresenter::Open() {
    m_view.ShowCaption(CameraDialogCaption(m_record, NAME));
    m_view.ShowVersions(m_record.systemVersion, m_record.appVersion);
    EnableButtons();
}

void CFirmwarePresenter::EnableButtons() {
    m_view.EnableUpgrades(!m_running && Reachable(m_record));
    m_view.EnableReturn(!m_running);
}

void CFirmwarePresenter::Upgrade(ImageKind kind, std::string_view password) {
    if (m_running || !Reachable(m_record) || !m_session.UploadsOver()) {
        return;
    }
    m_view.ShowPassword(std::string(StorePassword(m_record, password)));
    const std::optional<std::string> path = m_view.ChooseImage();
    // The dialog may have been ended while the chooser was up: then nothing
    // more starts from it.
    if (!path || m_view.Ended()) {
        return;
    }
    std::ifstream image;
    if (const int message = OpenImage(*path, kind, image); message != 0) {
        m_view.Tell(message);
        return;
    }
    image.close();
    m_shown = UploadJob::State::Waiting;
    m_running = true;
    EnableButtons();
    // Without searches no restart could be seen.
    const auto follow = m_session.Searching()
                            ? std::optional<CRestartWatch::Clock::duration>(RESTART_WAIT)
                            : std::nullopt;
    m_session.Upgrade({m_record}, *path, kind, 1, follow);
}

void CFirmwarePresenter::UploadsChanged() {
    if (!m_running || m_session.Uploads().empty()) {
        return;
    }
    const UploadJob& job = m_session.Uploads().front();
    const UploadJob::State state = job.state;
    if (state != m_shown) {
        m_shown = state;
        if (state == UploadJob::State::Uploading) {
            m_percent = 0;
            m_view.ShowUploading(true);
        } else if (state == UploadJob::State::Failed) {
            // The bar stays where it stood under the message. The box may
            // run a loop of its own in which the run ends.
            m_view.Tell(job.messageId);
            m_view.ShowUploading(false);
        } else {
            m_view.ShowUploading(false);
        }
    }
    if (state == UploadJob::State::Uploading && job.percent != m_percent) {
        m_percent = job.percent;
        m_view.ShowPercent(job.percent);
    }
    if (m_running && m_session.UploadsOver()) {
        m_running = false;
        EnableButtons();
        const std::vector<UploadJob>& jobs = m_session.Uploads();
        if (!jobs.empty() && DeliveredImage(jobs.front().state)) {
            m_view.Accept();
        }
    }
}

}  // namespace vantrel
