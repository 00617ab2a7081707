// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/site_presenter.h"

#include "protocol/text_field.h"
#include "res/string_table.h"
#include "session/plan_report.h"
#include "session/report_file.h"

namespace vantrel {

CSitePresenter::CSitePresenter(ISiteView& view, CCameraSession& session,
                               ISessionDispatcher& dispatcher, std::vector<CameraRecord> cameras)
    : m_view(view),
      m_session(session),
      m_cameras(std::move(cameras)),
      m_plan(m_session.Records(), m_session.HostInterfaces()),
      m_asking(dispatcher, m_session.Neighbours(),
               [this](const std::vector<std::uint32_t>& asked,
                      const std::optional<std::vector<AddressHolder>>& holders) {
                   m_plan.Answered(asked, holders);
                   AskTheLink();
                   ShowRows();
               }) {}

void CSitePresenter::Open() {
    m_view.ShowCaption("Network Settings: " + std::to_string(m_cameras.size()) + " cameras");
    Check();
}

void CSitePresenter::FormChanged(const SiteForm& form) {
    if (m_sent) {
        return;
    }
    m_form = form;
    Check();
}

void CSitePresenter::Check() {
    m_view.EnableRange(m_form.choice == SiteChoice::Range);
    std::vector<std::string> ids;
    for (const CameraRecord& camera : m_cameras) {
        ids.emplace_back(FieldText(camera.id));
    }
    switch (m_form.choice) {
        case SiteChoice::Range:
            m_plan.Range(ids, m_form.first, m_form.mask, m_form.gateway, m_form.dns);
            break;
        case SiteChoice::Dhcp:
            m_plan.Plan(DhcpPlan(ids));
            break;
        case SiteChoice::Plan:
            m_plan.Plan(m_loaded);
            break;
    }
    AskTheLink();
    ShowRows();
}

void CSitePresenter::AskTheLink() {
    if (std::vector<std::uint32_t> ask = m_plan.AddressesToAsk(); !ask.empty()) {
        m_asking.Ask(std::move(ask));
    }
}

void CSitePresenter::LoadPlan() {
    if (m_sent) {
        return;
    }
    const std::optional<std::string> path = m_view.ChoosePlanFile();
    if (!path || m_sent) {
        return;
    }
    m_loaded = ReadPlanFile(*path);
    m_view.ShowPlanName(*path);
    m_form.choice = SiteChoice::Plan;
    m_view.SelectChoice(SiteChoice::Plan);
    Check();
}

void CSitePresenter::ShowRows() {
    if (m_sent) {
        return;  // the rows show results now
    }
    m_view.ShowRows(m_plan.Rows());
    m_view.ShowNotes(m_plan.Notes());
    m_view.EnableApply(m_plan.Sendable());
}

void CSitePresenter::Apply(std::string_view password) {
    if (m_sent || !m_plan.Sendable()) {
        return;
    }
    m_sent = true;
    m_view.EnableApply(false);
    m_view.LockForm();
    m_view.ClearPassword();
    m_session.ApplyPlan(m_plan.Checked().changes, password);
    if (m_session.Plan()) {
        ShowOutcomes(*m_session.Plan());
    }
}

void CSitePresenter::PlanChanged(const CPlanRollout& rollout, bool ended) {
    if (!m_sent) {
        return;
    }
    if (ended) {
        m_rollout = rollout;
        m_view.EnableReport(true);
    }
    ShowOutcomes(rollout);
}

// Row i is camera i of the plan: a plan is sent whole or not at all.
void CSitePresenter::ShowOutcomes(const CPlanRollout& rollout) {
    const std::vector<CPlanRollout::Camera>& cameras = rollout.Cameras();
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        m_view.ShowOutcome(i, std::string(OutcomeText(cameras[i].outcome)));
    }
    m_view.ShowNotes({PlanStatusText(rollout, m_rollout.has_value())});
}

void CSitePresenter::SaveReport() {
    if (!m_rollout) {
        return;
    }
    const std::optional<std::string> path = m_view.ChooseReportFile();
    if (!path) {
        return;
    }
    std::string error;
    if (!WriteReportFile(*path, PlanReport(*m_rollout, *path), error)) {
        m_view.Tell(IDS_FILE_SAVE_FAILED);
    }
}

}  // namespace vantrel
