// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <optional>
#include <string>
#include <vector>

#include "qt/ip_address_edit.h"
#include "qt/queued_dispatcher.h"
#include "session/site_presenter.h"

namespace vantrel {

// "Network Settings" for several cameras at once: consecutive addresses
// from a first one, DHCP for all, or a plan file; one password. The table
// shows each camera now and after and what the checks found, and Apply
// waits until nothing is wrong; a plan's cameras not powered yet are set
// up as they arrive. After Apply each row follows its camera
// through the searches; closing the dialog loses nothing, since the
// session follows the plan and the line under the list counts it.
class CSiteDlg : public QDialog, public ISessionObserver, private ISiteView {
    Q_OBJECT
  public:
    // cameras: the selected ones, in list order.
    CSiteDlg(CCameraSession& session, std::vector<CameraRecord> cameras, QWidget* parent = nullptr);

    void OnFormChanged();
    void OnLoadPlan() { m_presenter.LoadPlan(); }
    void OnApply();
    void OnWatchRest(bool checked) { m_presenter.WatchRestChanged(checked); }
    void OnSaveReport() { m_presenter.SaveReport(); }
    // The session's word on the plan sent from here.
    void PlanChanged(const CPlanRollout& rollout, bool ended) override {
        m_presenter.PlanChanged(rollout, ended);
    }
    void PlanWatchChanged() override { m_presenter.PlanWatchChanged(); }

    [[nodiscard]] const CSitePlan& Plan() const { return m_presenter.Plan(); }

  private:
    void ShowCaption(const std::string& caption) override;
    void ShowRows(const std::vector<SitePlanRow>& rows) override;
    void ShowNotes(const std::vector<std::string>& lines) override;
    void EnableRange(bool enabled) override;
    void EnableApply(bool enabled) override { m_applyButton.setEnabled(enabled); }
    void ShowWatchRest(bool offered, bool checked) override;
    void SelectChoice(SiteChoice choice) override;
    void ShowPlanName(const std::string& path) override;
    void LockForm() override;
    void ClearPassword() override { m_passwordEdit.clear(); }
    void ShowOutcome(std::size_t row, const std::string& outcome) override;
    void EnableReport(bool enabled) override { m_reportButton.setEnabled(enabled); }
    std::optional<std::string> ChoosePlanFile() override;
    std::optional<std::string> ChooseReportFile() override;
    void Tell(int messageId) override;

    CQueuedDispatcher m_dispatcher{*this};
    QVBoxLayout m_layout;
    QGridLayout m_form;
    QRadioButton m_rangeChoice, m_dhcpChoice, m_planChoice;
    QLabel m_firstLabel, m_maskLabel, m_gatewayLabel, m_dnsLabel, m_passwordLabel;
    CIpAddressEdit m_firstEdit, m_maskEdit, m_gatewayEdit, m_dnsEdit;
    QPushButton m_loadButton;
    QLabel m_planName;
    QLineEdit m_passwordEdit;
    QCheckBox m_watchRest;
    QTableWidget m_table;
    QLabel m_notes;  // what no row shows: the plan's own problems, skipped addresses
    QHBoxLayout m_buttons;
    QPushButton m_applyButton, m_reportButton, m_closeButton;
    CSitePresenter m_presenter;  // last: its asking stops first
};

}  // namespace vantrel
