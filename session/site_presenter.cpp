// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/site_presenter.h"

#include <unordered_map>

#include "protocol/shown_text.h"
#include "protocol/text_field.h"
#include "res/string_table.h"
#include "session/plan_report.h"
#include "session/report_file.h"

namespace vantrel {

// m_asking is declared last, so m_plan is built before the callback can reach it. Each answer goes
// into the plan, then any addresses the plan now wants asked are sent, then the table is redrawn.
CSitePresenter::CSitePresenter(ISiteView& view, CCameraSession& session,
                               ISessionDispatcher& dispatcher, std::vector<CameraRecord> cameras)
    : m_view(view),
      m_session(session),
      m_cameras(std::move(cameras)),
      m_plan(m_session.Records(), m_session.HostInterfaces()),
      m_asking(dispatcher, m_session.Neighbours(),
               [this](const std::vector<std::uint32_t>& asked,
                      const std::optional<std::vector<AddressHolder>>& holders) {
                   // The holders are passed on as they came, an empty optional included.
                   m_plan.Answered(asked, holders);
                   AskTheLink();
                   ShowRows();
               }) {}

void CSitePresenter::Open() {
    // For three selected cameras the caption reads "Network Settings: 3 cameras".
    m_view.ShowCaption("Network Settings: " + std::to_string(m_cameras.size()) + " cameras");
    // The first check uses the default form: consecutive addresses with every field empty.
    Check();
}

void CSitePresenter::FormChanged(const SiteForm& form) {
    // Once Apply has run, changes to the form are ignored, so the plan stays the one that was
    // sent.
    if (m_sent) {
        return;
    }
    m_form = form;
    Check();
}

void CSitePresenter::Check() {
    // The address fields are enabled only for the consecutive-addresses choice.
    m_view.EnableRange(m_form.choice == SiteChoice::Range);
    // The ids are rebuilt on every check from the selected cameras, in list order.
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
            // The loaded plan is used as it stands, default-constructed until a file has been
            // read.
            m_plan.Plan(m_loaded, /*missingWaits=*/true);
            break;
    }
    // Asking comes before redrawing; answers arrive later through the callback, which redraws
    // again.
    AskTheLink();
    ShowRows();
}

void CSitePresenter::AskTheLink() {
    // An empty list sends nothing.
    if (std::vector<std::uint32_t> ask = m_plan.AddressesToAsk(); !ask.empty()) {
        m_asking.Ask(std::move(ask));
    }
}

void CSitePresenter::LoadPlan() {
    if (m_sent) {
        return;
    }
    const std::optional<std::string> path = m_view.ChoosePlanFile();
    // m_sent is checked again after the chooser returns, so a plan is not loaded into a dialog
    // that was applied while the chooser was open.
    if (!path || m_sent) {
        return;
    }
    m_loaded = ReadPlanFile(*path);
    m_view.ShowPlanName(*path);
    // The form and the view both switch to the plan choice before the check, so the selected
    // choice matches the rows shown.
    m_form.choice = SiteChoice::Plan;
    m_view.SelectChoice(SiteChoice::Plan);
    Check();
}

void CSitePresenter::WatchRestChanged(bool checked) {
    if (m_sent) {
        return;
    }
    m_watchRest = checked;
    ShowRows();
}

bool CSitePresenter::WatchesRest() const {
    // With the box checked but every planned camera answering, this is false and Apply sends the
    // checked changes directly.
    return m_watchRest && !m_plan.Waiting().empty();
}

void CSitePresenter::ShowRows() {
    if (m_sent) {
        return;  // the rows show results now
    }
    m_view.ShowRows(m_plan.Rows());
    m_view.ShowNotes(m_plan.Notes());
    // The box is offered while any planned camera waits, and shown checked only while WatchesRest
    // holds. For example, if the box is cleared and every row waits, the changes are empty and
    // Apply stays disabled.
    m_view.ShowWatchRest(!m_plan.Waiting().empty(), WatchesRest());
    // Without the watch, only the cameras answering now can be sent anything.
    m_view.EnableApply(m_plan.Sendable() && (WatchesRest() || !m_plan.Checked().changes.empty()));
}

void CSitePresenter::Apply(std::string_view password) {
    // The same test as the one that enables the button, so a repeated or stale press does nothing.
    if (m_sent || !m_plan.Sendable() || (!WatchesRest() && m_plan.Checked().changes.empty())) {
        return;
    }
    // Set first, so every handler that checks it ignores the form from here on.
    m_sent = true;
    // The row ids are kept in table order, so ShowOutcomes can address row i by index.
    for (const SitePlanRow& row : m_plan.Rows()) {
        m_rowIds.push_back(row.id);
    }
    m_view.EnableApply(false);
    m_view.ShowWatchRest(!m_plan.Waiting().empty(), WatchesRest());
    m_view.LockForm();
    m_view.ClearPassword();
    if (WatchesRest()) {
        // The watch takes the loaded plan's rows, not the checked changes, together with the rows
        // the current plan holds.
        CPlanWatch watch(m_loaded.rows, m_session.HostInterfaces());
        watch.Held(m_plan.Held());
        // Set before the session gets the watch, so PlanChanged ignores anything the session
        // reports meanwhile and only PlanWatchChanged updates the rows.
        m_watching = true;
        m_session.WatchPlan(std::move(watch), password);
        // Called right away to show the watch's first state without waiting for its first report.
        PlanWatchChanged();
        return;
    }
    m_session.ApplyPlan(m_plan.Checked().changes, password);
    // Outcomes are shown straight away when the session holds the plan, with the status as not
    // ended.
    if (m_session.Plan()) {
        ShowOutcomes(*m_session.Plan());
        m_view.ShowNotes({PlanStatusText(*m_session.Plan(), false)});
    }
}

void CSitePresenter::PlanWatchChanged() {
    // Nothing happens once the ended result has been kept in m_rollout, so the report stays tied
    // to that final result.
    if (!m_watching || m_rollout || !m_session.PlanWatch()) {
        return;
    }
    const CPlanRollout result = m_session.PlanWatch()->Result();
    const bool ended = m_session.PlanWatch()->Ended();
    if (ended) {
        m_rollout = result;
        m_view.EnableReport(true);
    }
    ShowOutcomes(result);
    m_view.ShowNotes({WatchStatusText(result, false)});
}

void CSitePresenter::PlanChanged(const CPlanRollout& rollout, bool ended) {
    // Only a plan sent directly from here is followed; a watched one reports through
    // PlanWatchChanged.
    if (!m_sent || m_watching) {
        return;
    }
    if (ended) {
        m_rollout = rollout;
        m_view.EnableReport(true);
    }
    ShowOutcomes(rollout);
    m_view.ShowNotes({PlanStatusText(rollout, ended)});
}

// A row whose camera the plan did not send to, because it had not
// answered and nobody watched for it, is "not sent".
void CSitePresenter::ShowOutcomes(const CPlanRollout& rollout) {
    std::unordered_map<std::string, CPlanRollout::Outcome> outcomes;
    for (const CPlanRollout::Camera& camera : rollout.Cameras()) {
        // With a repeated id, emplace keeps the first camera's outcome.
        outcomes.emplace(ShownText(FieldText(camera.change.after.id)), camera.outcome);
    }
    // Rows with no camera in the rollout show NotSent. For example, with 4 rows and a rollout
    // naming 3 cameras, the fourth row reads as not sent.
    for (std::size_t i = 0; i < m_rowIds.size(); ++i) {
        const auto outcome = outcomes.find(m_rowIds[i]);
        m_view.ShowOutcome(
            i, std::string(OutcomeText(outcome == outcomes.end() ? CPlanRollout::Outcome::NotSent
                                                                 : outcome->second)));
    }
}

void CSitePresenter::SaveReport() {
    // A report can be saved only after the plan has ended.
    if (!m_rollout) {
        return;
    }
    const std::optional<std::string> path = m_view.ChooseReportFile();
    if (!path) {
        return;
    }
    std::string error;
    // The error text is filled in, but only the generic save failure is told.
    if (!WriteReportFile(*path, PlanReport(*m_rollout, *path), error)) {
        m_view.Tell(IDS_FILE_SAVE_FAILED);
    }
}

}  // namespace vantrel
