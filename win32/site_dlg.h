// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "session/site_presenter.h"
#include "win32/dialog.h"
#include "win32/report_view.h"
#include "win32/window_dispatcher.h"

namespace vantrel {

// "Network Settings" for several cameras at once (template 137):
// consecutive addresses from a first one, DHCP for all, or a plan file;
// one password; a table of each camera now and after and what the checks
// found, which follows each camera once Apply was pressed; a plan's
// cameras not powered yet are set up as they arrive. Its rules are
// its presenter's; the dialog shows.
class CSiteDlg final : public CDialog, public ISessionObserver, private ISiteView {
  public:
    // cameras: the selected ones, in list order.
    CSiteDlg(CCameraSession& session, std::vector<CameraRecord> cameras);

    // The session's word on the plan sent from here.
    void PlanChanged(const CPlanRollout& rollout, bool ended) override {
        m_presenter.PlanChanged(rollout, ended);
    }
    void PlanWatchChanged() override { m_presenter.PlanWatchChanged(); }

    [[nodiscard]] const CSitePlan& Plan() const { return m_presenter.Plan(); }
    [[nodiscard]] const CReportView& Table() const { return m_table; }

  private:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnFormChanged();
    [[nodiscard]] std::string AddressText(int field) const;

    void ShowCaption(const std::string& caption) override;
    void ShowRows(const std::vector<SitePlanRow>& rows) override;
    void ShowNotes(const std::vector<std::string>& lines) override;
    void EnableRange(bool enabled) override;
    void EnableApply(bool enabled) override;
    void ShowWatchRest(bool offered, bool checked) override;
    void SelectChoice(SiteChoice choice) override;
    void ShowPlanName(const std::string& path) override;
    void LockForm() override;
    void ClearPassword() override;
    void ShowOutcome(std::size_t row, const std::string& outcome) override;
    void EnableReport(bool enabled) override;
    std::optional<std::string> ChoosePlanFile() override;
    std::optional<std::string> ChooseReportFile() override;
    void Tell(int messageId) override;

    bool m_ready = false;  // the controls are made
    CReportView m_table;
    CWindowDispatcher m_dispatcher;
    CSitePresenter m_presenter;  // last: its asking stops first
};

}  // namespace vantrel
