// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cameras/firmware_image.h"
#include "protocol/camera_record.h"
#include "session/camera_session.h"

namespace vantrel {

// One camera's row in the batch upgrade's table, as it opens.
struct BatchRow {
    std::string id;
    std::string name;
    std::string version;  // "1.2.3.4", or "1.2.3.4 / 2.0.0.1" with application firmware
    std::string state;    // why it takes no upload, or empty
};

// What the batch upgrade lets the user do just now.
struct BatchControls {
    bool upgrade = false;
    bool form = false;  // the image chooser, the password and the number at a time
    bool stop = false;
    bool report = false;
    bool close = false;
};

// The batch upgrade dialog as its presenter speaks to it.
class IBatchUpgradeView {
  public:
    virtual ~IBatchUpgradeView() = default;

    virtual void ShowCaption(const std::string& /*caption*/) {}
    virtual void ShowRows(const std::vector<BatchRow>& /*rows*/) {}
    // The image chosen and what its mark says: its kind, or what is wrong.
    virtual void ShowImage(const std::string& /*path*/, const std::string& /*kind*/) {}
    virtual void ShowProgress(std::size_t /*row*/, int /*percent*/) {}
    virtual void ShowState(std::size_t /*row*/, const std::string& /*state*/) {}
    virtual void ShowSummary(const std::string& /*summary*/) {}
    // "Upgrade one camera first", checked or not.
    virtual void ShowFirstAlone(bool /*checked*/) {}
    virtual void ClearPassword() {}
    virtual void Enable(const BatchControls& /*controls*/) {}
    virtual std::optional<std::string> ChooseImage() { return std::nullopt; }
    virtual std::optional<std::string> ChooseReportFile() { return std::nullopt; }
    virtual void Tell(int /*messageId*/) {}
};

// The rules of the batch upgrade, in both windows: one image, whose kind
// its mark tells, one password, so many cameras at a time, given to the
// session, which follows each camera through its restart. "Upgrade one
// camera first", on unless cleared, upgrades the first camera alone and the
// others only once it is back with a changed version, so that a wrong image
// takes down one camera, not the site. While any upload waits or is under
// way the dialog does not close; "Stop after these" lets those under way
// finish and starts no more.
class CBatchUpgradePresenter {
  public:
    // cameras: the selected ones, in list order.
    CBatchUpgradePresenter(IBatchUpgradeView& view, CCameraSession& session,
                           std::vector<CameraRecord> cameras);

    void Open();
    void ChooseImage();
    // "Upgrade one camera first" was checked or cleared.
    void FirstAloneChanged(bool checked);
    // "Upgrade", with the password as typed and the number at a time.
    void Upgrade(std::string_view password, unsigned atOnce);
    void StopAfterThese();
    void SaveReport();
    // The session's uploads changed.
    void UploadsChanged();

    // The run started here is not over.
    [[nodiscard]] bool Running() const { return m_started && !m_session.UploadsOver(); }
    // The close box, Escape and "Close": refused while the run goes on, for
    // a camera left with part of an image may not start again.
    [[nodiscard]] bool MayClose() const { return !Running(); }

  private:
    void ShowJobs();
    void EnableControls();

    IBatchUpgradeView& m_view;
    CCameraSession& m_session;
    const std::vector<CameraRecord> m_cameras;
    std::vector<int> m_rowOfJob;  // the table row of each upload job
    std::vector<int> m_percent;   // each row's, as shown
    std::vector<std::string> m_state;
    std::string m_image;
    std::optional<ImageKind> m_kind;
    bool m_firstAlone = true;
    bool m_started = false;
    bool m_stopped = false;  // "Stop after these" was pressed
};

}  // namespace vantrel
