// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <optional>
#include <string>
#include <vector>

#include "session/batch_upgrade_presenter.h"
#include "win32/dialog.h"
#include "win32/report_view.h"

namespace vantrel {

// "Firmware Version & Upgrade" for several cameras (template 138): one
// image, one password, so many cameras at a time; each camera's row has its
// own bar and state and follows it through its restart. Its rules are its
// presenter's; the dialog shows.
class CBatchUpgradeDlg final : public CDialog, public ISessionObserver, private IBatchUpgradeView {
  public:
    // cameras: the selected ones, in list order.
    CBatchUpgradeDlg(CCameraSession& session, std::vector<CameraRecord> cameras);

    // The session's uploads changed.
    void UploadsChanged() override { m_presenter.UploadsChanged(); }
    [[nodiscard]] bool Running() const { return m_presenter.Running(); }
    [[nodiscard]] const CReportView& Table() const { return m_table; }

  private:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Draws a row's progress cell as a bar; its text stays for readers.
    [[nodiscard]] LRESULT DrawProgress(NMLVCUSTOMDRAW& draw);

    void ShowCaption(const std::string& caption) override;
    void ShowRows(const std::vector<BatchRow>& rows) override;
    void ShowImage(const std::string& path, const std::string& kind) override;
    void ShowProgress(std::size_t row, int percent) override;
    void ShowState(std::size_t row, const std::string& state) override;
    void ShowSummary(const std::string& summary) override;
    void ShowFirstAlone(bool checked) override;
    void ClearPassword() override;
    void Enable(const BatchControls& controls) override;
    std::optional<std::string> ChooseImage() override;
    std::optional<std::string> ChooseReportFile() override;
    void Tell(int messageId) override;

    std::vector<int> m_percent;  // each row's, as its bar shows it
    CReportView m_table;
    CBatchUpgradePresenter m_presenter;
};

}  // namespace vantrel
