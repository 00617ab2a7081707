// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cameras/plan_rollout.h"
#include "protocol/camera_record.h"
#include "session/address_asking.h"
#include "session/camera_session.h"
#include "session/session_dispatcher.h"
#include "session/site_plan.h"

namespace vantrel {

// How the site dialog sets its cameras up.
enum class SiteChoice { Range, Dhcp, Plan };

// The site dialog's form as typed; an empty field leaves each camera's own.
struct SiteForm {
    SiteChoice choice = SiteChoice::Range;
    std::string first;
    std::string mask;
    std::string gateway;
    std::string dns;
};

// The site dialog as its presenter speaks to it.
class ISiteView {
  public:
    virtual ~ISiteView() = default;

    virtual void ShowCaption(const std::string& /*caption*/) {}
    virtual void ShowRows(const std::vector<SitePlanRow>& /*rows*/) {}
    // What no row shows, one line each; nothing hides the notes.
    virtual void ShowNotes(const std::vector<std::string>& /*lines*/) {}
    // The first address, mask, gateway and DNS fields.
    virtual void EnableRange(bool /*enabled*/) {}
    virtual void EnableApply(bool /*enabled*/) {}
    // "Watch for the rest": offered while planned cameras have not answered.
    virtual void ShowWatchRest(bool /*offered*/, bool /*checked*/) {}
    virtual void SelectChoice(SiteChoice /*choice*/) {}
    virtual void ShowPlanName(const std::string& /*path*/) {}
    // Apply was pressed: nothing of the form can change any more, and the
    // last column shows each camera's result.
    virtual void LockForm() {}
    virtual void ClearPassword() {}
    virtual void ShowOutcome(std::size_t /*row*/, const std::string& /*outcome*/) {}
    virtual void EnableReport(bool /*enabled*/) {}
    virtual std::optional<std::string> ChoosePlanFile() { return std::nullopt; }
    virtual std::optional<std::string> ChooseReportFile() { return std::nullopt; }
    virtual void Tell(int /*messageId*/) {}
};

// The rules of the site dialog, in both windows: consecutive addresses
// from a first one, DHCP for all, or a plan file; one password. The table
// shows each camera now and after and what the checks found, the link is
// asked about every planned address on this computer's subnets, and Apply
// waits until nothing is wrong. A plan may name cameras not powered yet:
// their rows wait, and unless told not to, the session sets each up as it
// arrives. After Apply each row follows its camera through the searches;
// closing the dialog loses nothing, since the session follows the plan
// and the line under the list counts it.
class CSitePresenter {
  public:
    // dispatcher: the window's, where the link's answers come back.
    // cameras: the selected ones, in list order.
    CSitePresenter(ISiteView& view, CCameraSession& session, ISessionDispatcher& dispatcher,
                   std::vector<CameraRecord> cameras);

    // The caption and the first check, of consecutive addresses.
    void Open();
    void FormChanged(const SiteForm& form);
    void LoadPlan();
    // "Watch for the rest" was checked or cleared.
    void WatchRestChanged(bool checked);
    // "Apply", with the password as typed.
    void Apply(std::string_view password);
    void SaveReport();
    // The session's word on the plan sent from here.
    void PlanChanged(const CPlanRollout& rollout, bool ended);
    // The session's word on the plan watched from here.
    void PlanWatchChanged();

    [[nodiscard]] const CSitePlan& Plan() const { return m_plan; }

  private:
    void Check();
    void AskTheLink();
    void ShowRows();
    void ShowOutcomes(const CPlanRollout& rollout);
    // Apply waits for the cameras still to come.
    [[nodiscard]] bool WatchesRest() const;

    ISiteView& m_view;
    CCameraSession& m_session;
    const std::vector<CameraRecord> m_cameras;
    CSitePlan m_plan;
    SiteForm m_form;
    SitePlan m_loaded;  // the plan file's, once one is loaded
    bool m_sent = false;
    bool m_watchRest = true;                // as the box says
    bool m_watching = false;                // Apply handed the plan to the session's watch
    std::vector<std::string> m_rowIds;      // the table's, as it was sent
    std::optional<CPlanRollout> m_rollout;  // once the plan has ended
    CAddressAsking m_asking;                // last: its thread stops first
};

}  // namespace vantrel
