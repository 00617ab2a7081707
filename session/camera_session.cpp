// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/camera_session.h"

#include <algorithm>

#include "cameras/empty_list_text.h"
#include "cameras/network_settings.h"
#include "protocol/address_text.h"
#include "protocol/shown_text.h"
#include "protocol/text_field.h"
#include "session/camera_action.h"
#include "session/plan_report.h"

namespace vantrel {

namespace {

// The alias as shown to the user; ChangeNetwork and WatchRestart keep it so that the status line
// goes on naming the camera.
std::string NameOf(const CameraRecord& camera) {
    return ShownText(FieldText(camera.alias));
}

}  // namespace

CCameraSession::CCameraSession(ISessionDispatcher& dispatcher, ISessionObserver& observer,
                               SessionConfig config)
    : m_dispatcher(dispatcher), m_observer(observer), m_config(std::move(config)) {
    // Not told: the front end that is the observer may be half built yet.
    m_emptyText = CurrentEmptyText();
}

CCameraSession::~CCameraSession() {
    // The uploads in flight end first: a camera left with part of an image
    // may not start again.
    m_uploads.reset();
    // Stop then ends the worker and replaces m_self, so tasks already queued find the session gone
    // and do nothing.
    Stop();
}

// A second call with a worker running returns true and starts no other. If the worker fails to
// start it is dropped, so a later call can try again; m_searching then stays false.
bool CCameraSession::Start() {
    if (m_worker) {
        return true;
    }
    m_worker = std::make_unique<CDiscoveryWorker>(*this, m_config.discovery);
    if (!m_worker->Start()) {
        m_worker.reset();
        return false;
    }
    m_searching = true;
    return true;
}

// Safe to call with no worker, as after a failed Start. It clears the table, the answer stamps and
// any settling wait, but leaves m_searches, a plan, a network change, followed restarts and
// uploads as they were.
void CCameraSession::Stop() {
    if (m_worker) {
        m_worker->Stop();
        m_worker.reset();
    }
    m_searching = false;
    m_searchesAfterRequests = 0;
    m_watchAsking.reset();
    m_watch.reset();
    // What the worker posted before it ended is not run.
    m_self = std::make_shared<CCameraSession*>(this);
    m_table.Clear();
    m_answered.clear();
    m_settle.reset();
}

// Each task holds only a weak pointer to m_self. Once Stop replaces m_self, a task posted before
// that finds its pointer expired and is dropped instead of running against a cleared table.
void CCameraSession::Dispatch(std::function<void(CCameraSession&)> task) {
    m_dispatcher.Dispatch([self = std::weak_ptr<CCameraSession*>(m_self), task = std::move(task)] {
        // Runs on the front end's thread, the one that ends the session, so
        // the session cannot go between this look and the call.
        if (const auto session = self.lock()) {
            task(**session);
        }
    });
}

// Called on the worker's thread: dispatched, never run here.
void CCameraSession::PostSocketError() {
    Dispatch([](CCameraSession& session) { session.OnSocketError(); });
}

// The result is copied into the task, and it is judged only on the front end's thread, in
// OnSetNetworkResult.
void CCameraSession::PostSetNetworkResult(std::uint16_t result) {
    Dispatch([result](CCameraSession& session) { session.OnSetNetworkResult(result); });
}

// Each timed here, when it happened: the front end's thread may take it in
// later, and a settling search must not take its own delay for a camera's.
void CCameraSession::PostCameraRefresh() {
    Dispatch([at = CSearchSettle::Clock::now()](CCameraSession& session) {
        session.OnCameraRefresh(at);
    });
}

// The records are moved into the task together with the time of the report, and they are merged in
// OnCamerasFound.
void CCameraSession::PostCamerasFound(std::vector<CameraRecord> records) {
    Dispatch([records = std::move(records), at = CSearchSettle::Clock::now()](
                 CCameraSession& session) { session.OnCamerasFound(records, at); });
}

std::vector<std::string> CCameraSession::SameAddress(std::size_t line, std::size_t most) const {
    return m_table.SameAddress(line, most);
}

// The record count is passed as the cap, so every id that shares the address comes back. line must
// index a current record.
ListedCamera CCameraSession::ListedAt(std::size_t line) const {
    return {m_table.Records()[line], m_table.SameAddress(line, m_table.Records().size())};
}

// A camera is found only if it has an answer stamp and is still in the table. The search number
// comes from m_answered and the record from the table; a dropped camera whose stamp has not yet
// been pruned gives nullopt.
std::optional<CCameraSession::Answer> CCameraSession::Find(std::string_view id) const {
    const auto answered = m_answered.find(std::string(id));
    if (answered == m_answered.end()) {
        return std::nullopt;
    }
    for (const CameraRecord& record : m_table.Records()) {
        if (FieldText(record.id) == id) {
            return Answer{record, answered->second};
        }
    }
    return std::nullopt;
}

// With no worker, as before Start or after Stop, the request is dropped.
void CCameraSession::SearchNow() {
    if (m_worker) {
        m_worker->PostSearchNow();
    }
}

// Emplacing replaces any wait already under way with a fresh one.
void CCameraSession::SettleSearch() {
    m_settle.emplace();
    // A search already made may have been answered before this wait began.
    if (m_searches > 0) {
        SearchNow();
    }
}

// Returns false when no wait has begun. A Search step asks the worker for one more search and
// still reports not settled. Only Settled gives true, and the wait stays until StopSettling clears
// it.
bool CCameraSession::SearchSettled(CSearchSettle::Clock::time_point now) {
    if (!m_settle) {
        return false;
    }
    switch (m_settle->Next(now)) {
        case CSearchSettle::Step::Wait:
            return false;
        case CSearchSettle::Step::Search:
            SearchNow();
            return false;
        case CSearchSettle::Step::Settled:
            return true;
    }
    return false;
}

// With no wait, the farthest time point is returned, so a caller sleeping until then is woken only
// by a report.
CSearchSettle::Clock::time_point CCameraSession::SettleWakeAt() const {
    return m_settle ? m_settle->WakeAt() : CSearchSettle::Clock::time_point::max();
}

// Ignored with no worker. The change records the search count at sending so that it can count the
// searches since then. Clearing m_statusRestart gives the status line back to this change from a
// restart that held it. The extra count stands for the search the worker sends after the request.
void CCameraSession::ChangeNetwork(const CameraRecord& before, const CameraRecord& asked) {
    if (!m_worker) {
        return;
    }
    m_change.emplace(before, asked, m_searches);
    m_changeName = NameOf(before);
    m_statusRestart.clear();
    m_worker->PostSetNetwork(asked);
    ++m_searchesAfterRequests;
    ShowChange();
}

// Each request is a change's after record with the password stored in it. m_planSent stamps the
// search count: replies count toward the plan only from the next search on, and OnCameraRefresh
// finishes the plan once SETTLE_SEARCHES more searches have passed.
void CCameraSession::ApplyPlan(const std::vector<PlanChange>& changes, std::string_view password) {
    if (!m_worker) {
        return;
    }
    std::vector<CameraRecord> requests;
    requests.reserve(changes.size());
    for (const PlanChange& change : changes) {
        requests.push_back(change.after);
        (void)StorePassword(requests.back(), password);
    }
    m_plan.emplace(changes);
    m_planSent = m_searches;
    m_worker->PostSetNetworks(std::move(requests));
    ++m_searchesAfterRequests;
}

// Does nothing with no worker. The asking object's callback hands the watch the holders of the
// addresses it asked about, and a reply without holders changes nothing. The cameras already
// listed go to SendArrivals at once, as if they had just answered.
void CCameraSession::WatchPlan(CPlanWatch watch, std::string_view password) {
    if (!m_worker) {
        return;
    }
    m_watch.emplace(std::move(watch));
    m_watchPassword = std::string(password);
    m_watchAsking = std::make_unique<CAddressAsking>(
        m_dispatcher, m_config.neighbours,
        [this](const std::vector<std::uint32_t>&,
               const std::optional<std::vector<AddressHolder>>& holders) {
            if (m_watch && holders) {
                m_watch->Held(*holders);
            }
        });
    SendArrivals(m_table.Records());
}

// Needs m_watch set. The watch picks, from the replies, the plan changes now due, given the whole
// table and the search count. These go out in one batch with the watch's password, and the search
// that follows them is counted. The status line is updated even when nothing is sent.
void CCameraSession::SendArrivals(const std::vector<CameraRecord>& replies) {
    std::vector<CameraRecord> requests;
    for (const PlanChange& change : m_watch->Arrived(replies, m_table.Records(), m_searches)) {
        requests.push_back(change.after);
        (void)StorePassword(requests.back(), m_watchPassword);
    }
    if (!requests.empty()) {
        m_worker->PostSetNetworks(std::move(requests));
        ++m_searchesAfterRequests;
    }
    TellWatch();
}

// Takes the status line back from any restart shown there. WatchStatusText gets false here and
// true in StopWatching.
void CCameraSession::TellWatch() {
    m_statusRestart.clear();
    ShowStatus(WatchStatusText(m_watch->Result(), false));
    m_observer.PlanWatchChanged();
}

// Does nothing once the watch has ended by itself. The result is copied before the watch is reset
// so that the last status line can still report it.
void CCameraSession::StopWatching() {
    if (!Watching()) {
        return;
    }
    const CPlanRollout result = m_watch->Result();
    m_watchAsking.reset();
    m_watch.reset();
    ShowStatus(WatchStatusText(result, true));
    m_observer.PlanWatchChanged();
}

// insert_or_assign replaces an earlier watch on the same id, so a camera upgraded again is
// followed afresh. The status line turns to this camera, and network changes and plans stay off it
// while m_statusRestart is set.
void CCameraSession::WatchRestart(const CameraRecord& before, ImageKind kind, Delivery delivery,
                                  CRestartWatch::Clock::duration wait) {
    const std::string id(FieldText(before.id));
    m_restarts.insert_or_assign(
        id, Followed{CRestartWatch(before, kind, CRestartWatch::Clock::now(), wait, delivery),
                     NameOf(before)});
    m_statusRestart = id;
    ShowStatus(m_restarts.at(id).name + ": " + m_restarts.at(id).watch.Text());
}

// Null for an id that was never followed; a watch that has ended is still returned.
const CRestartWatch* CCameraSession::Restart(std::string_view id) const {
    const auto followed = m_restarts.find(id);
    return followed == m_restarts.end() ? nullptr : &followed->second.watch;
}

// Replaces any earlier run. With no followRestarts the canary becomes 0 and counts as decided at
// once. StageUploads runs between Start and Open, so cameras already on the brought version are
// skipped before Open admits the canary count; for example, 1 of 20 cameras, or SIZE_MAX once
// decided. A missing mostFailures becomes SIZE_MAX.
void CCameraSession::Upgrade(std::vector<CameraRecord> cameras, std::string image, ImageKind kind,
                             unsigned atOnce,
                             std::optional<CRestartWatch::Clock::duration> followRestarts,
                             UpgradeStages stages) {
    m_uploadKind = kind;
    m_followRestarts = followRestarts;
    m_stages = stages;
    if (!followRestarts) {
        m_stages.canary = 0;  // nothing would say whether the first came back
    }
    m_canaryDecided = m_stages.canary == 0;
    m_broughtVersion = m_stages.brought;
    m_uploads = std::make_unique<CUploadRun>(m_dispatcher, [this] { OnUploadsChanged(); });
    m_uploads->Start(std::move(cameras), std::move(image), kind, atOnce,
                     m_stages.mostFailures.value_or(SIZE_MAX));
    // What is known done is skipped before any job can begin.
    (void)StageUploads();
    m_uploads->Open(m_canaryDecided ? SIZE_MAX : m_stages.canary);
}

// Makes three passes: it learns the brought version from a job that is Back, skips waiting jobs
// already on that version, then settles the canary stage and checks the failure limit. It returns
// true when any Skip or Hold reports a change.
bool CCameraSession::StageUploads() {
    using State = UploadJob::State;
    const std::vector<UploadJob>& jobs = m_uploads->Jobs();
    bool changed = false;
    for (const UploadJob& job : jobs) {
        // Only the first Back job that has a restart watch sets the version; later ones do not
        // overwrite it.
        if (job.state == State::Back && !m_broughtVersion) {
            if (const CRestartWatch* watch = Restart(FieldText(job.camera.id))) {
                m_broughtVersion = FirmwareVersion(watch->Latest(), m_uploadKind);
            }
        }
    }
    // A camera that already runs what the image brought needs no upload.
    for (std::size_t job = 0; m_broughtVersion && job < jobs.size(); ++job) {
        if (jobs[job].state != State::Waiting) {
            continue;
        }
        const std::optional<Answer> now = Find(FieldText(jobs[job].camera.id));
        if (FirmwareVersion(now ? now->record : jobs[job].camera, m_uploadKind) ==
            *m_broughtVersion) {
            changed |=
                m_uploads->Skip(job, "already on " + std::string(FirmwareName(m_uploadKind)) + " " +
                                         DottedQuad(*m_broughtVersion));
        }
    }
    // The canary is clamped to the job count, so a canary of 3 with 2 cameras waits for both. With
    // a canary of 0, m_canaryDecided is already true and this block is passed over.
    const std::size_t canary = std::min(m_stages.canary, jobs.size());
    if (!m_canaryDecided &&
        std::all_of(jobs.begin(), jobs.begin() + static_cast<std::ptrdiff_t>(canary),
                    [](const UploadJob& job) { return Ended(job.state); })) {
        m_canaryDecided = true;
        // One that already runs what the image brings is as good as back.
        if (std::all_of(jobs.begin(), jobs.begin() + static_cast<std::ptrdiff_t>(canary),
                        [](const UploadJob& job) {
                            return job.state == State::Back || job.state == State::Skipped;
                        })) {
            m_uploads->Open(SIZE_MAX);
        } else {
            // At least one canary ended in a state other than Back or Skipped, so the rest are
            // held with this reason.
            changed |= m_uploads->Hold("the first cameras did not come back upgraded");
        }
    }
    // Failed, BackUnchanged and NotBack jobs count across the whole run. With mostFailures of 2,
    // the second one holds the run with "stopped after 2 failures". Hold is asked again on every
    // later call; only its return marks a change.
    if (m_stages.mostFailures) {
        const auto failures = static_cast<std::size_t>(
            std::count_if(jobs.begin(), jobs.end(), [](const UploadJob& job) {
                return job.state == State::Failed || job.state == State::BackUnchanged ||
                       job.state == State::NotBack;
            }));
        if (failures >= *m_stages.mostFailures) {
            changed |= m_uploads->Hold("stopped after " + std::to_string(failures) +
                                       (failures == 1 ? " failure" : " failures"));
        }
    }
    return changed;
}

// Before any Upgrade a static empty list is returned, so the reference stays valid.
const std::vector<UploadJob>& CCameraSession::Uploads() const {
    static const std::vector<UploadJob> none;
    return m_uploads ? m_uploads->Jobs() : none;
}

void CCameraSession::StartNoMoreUploads() {
    if (m_uploads) {
        m_uploads->StartNoMore();
    }
}

void CCameraSession::BreakOffUploads() {
    if (m_uploads) {
        m_uploads->BreakOff();
    }
}

std::size_t CCameraSession::UploadsInFlight() const {
    return m_uploads ? m_uploads->InFlight() : 0;
}

// True before any Upgrade, which is why the presenter also checks that it started a run.
bool CCameraSession::UploadsOver() const {
    return !m_uploads || m_uploads->Over();
}

// Beyond UploadsOver, no job may still be Restarting; only FollowUploadRestarts moves a job out of
// that state, on a search.
bool CCameraSession::UploadsEnded() const {
    const std::vector<UploadJob>& jobs = Uploads();
    return UploadsOver() && std::none_of(jobs.begin(), jobs.end(), [](const UploadJob& job) {
               return job.state == UploadJob::State::Restarting;
           });
}

// A camera that got its whole image restarts to take it: only its return
// with the new version ends its job.
void CCameraSession::OnUploadsChanged() {
    // With no followRestarts the loop does nothing and jobs keep the states the run gave them.
    // Otherwise each job whose state maps to a delivery gets a restart watch and becomes
    // Restarting.
    for (std::size_t job = 0; m_followRestarts && job < m_uploads->Jobs().size(); ++job) {
        UploadJob& upload = m_uploads->Job(job);
        if (const std::optional<Delivery> delivery = DeliveryOf(upload.state)) {
            WatchRestart(upload.camera, m_uploadKind, *delivery, *m_followRestarts);
            upload.state = UploadJob::State::Restarting;
            // WatchRestart has just inserted this id, so Restart is not null here.
            upload.restart = Restart(FieldText(upload.camera.id))->Text();
        }
    }
    (void)StageUploads();
    m_observer.UploadsChanged();
}

// Runs on each search. For every Restarting job it copies the watch's text and maps the outcome,
// with NeverLeft treated as NotBack. The job's seconds are filled in once the watch has ended. The
// observer hears of it whenever any job was followed or staging changed something.
void CCameraSession::FollowUploadRestarts() {
    if (!m_uploads) {
        return;
    }
    bool followed = false;
    for (std::size_t job = 0; job < m_uploads->Jobs().size(); ++job) {
        UploadJob& upload = m_uploads->Job(job);
        if (upload.state != UploadJob::State::Restarting) {
            continue;
        }
        // Only OnUploadsChanged sets Restarting, right after WatchRestart, so a watch exists for
        // this id.
        const CRestartWatch& watch = *Restart(FieldText(upload.camera.id));
        upload.restart = watch.Text();
        switch (watch.Result()) {
            case CRestartWatch::Outcome::Waiting:
                break;
            case CRestartWatch::Outcome::Back:
                upload.state = UploadJob::State::Back;
                break;
            case CRestartWatch::Outcome::BackUnchanged:
                upload.state = UploadJob::State::BackUnchanged;
                break;
            case CRestartWatch::Outcome::NotBack:
            case CRestartWatch::Outcome::NeverLeft:
                upload.state = UploadJob::State::NotBack;
                break;
        }
        if (watch.Ended()) {
            upload.seconds = m_uploads->SecondsOf(job);
        }
        followed = true;
    }
    if (StageUploads() || followed) {
        m_observer.UploadsChanged();
    }
}

// Searching is marked off, but the worker is kept; the observer decides what follows.
void CCameraSession::OnSocketError() {
    m_searching = false;
    m_observer.SocketFailed();
}

// Replies are not matched to requests, so one refusal is counted against each open request: the
// unfinished single change, the plan and the watch each take one, and then the observer is told.
// Other results are ignored.
void CCameraSession::OnSetNetworkResult(std::uint16_t result) {
    if (!IsPasswordRefusal(result)) {
        return;
    }
    if (m_change && !m_change->Ended()) {
        m_change->Refused();
        ShowChange();
    }
    if (m_plan) {
        m_plan->Refused(1);
        TellPlan();
    }
    if (Watching()) {
        m_watch->Refused(1);
        TellWatch();
    }
    m_observer.PasswordRefused();
}

// Each refresh is one more search. It advances every follower in turn, namely the settling wait,
// restarts, the network change, upload restarts, the plan's time limit and the watch. It then
// drops unseen cameras and finally updates the empty-list text and reports the count.
void CCameraSession::OnCameraRefresh(CSearchSettle::Clock::time_point at) {
    ++m_searches;
    // afterRequest marks the search the worker sends right after a request; the counter never goes
    // below zero.
    const bool afterRequest = m_searchesAfterRequests > 0;
    m_searchesAfterRequests -= afterRequest ? 1 : 0;
    if (m_settle) {
        m_settle->Searched(at);
    }
    for (auto& [id, followed] : m_restarts) {
        if (!followed.watch.Ended()) {
            // Restart watches take the time now rather than the reported at, unlike the settling
            // wait.
            followed.watch.Searched(CRestartWatch::Clock::now());
            if (id == m_statusRestart) {
                ShowStatus(followed.name + ": " + followed.watch.Text());
            }
        }
    }
    if (m_change && !m_change->Ended()) {
        m_change->Searched(m_searches);
        ShowChange();
    }
    FollowUploadRestarts();
    // The plan is ended by force once the search count passes m_planSent plus SETTLE_SEARCHES. If
    // that limit were 3 and the plan went out at search 10, it would finish at search 14.
    if (m_plan && m_searches > m_planSent + SETTLE_SEARCHES) {
        FinishPlan();
    }
    if (Watching()) {
        m_watch->Searched(afterRequest);
        // On every WATCH_ASKING_SEARCHES-th search (5, 10 and so on), the link is asked about the
        // watch's addresses, unless the last ask is still busy or there is nothing to ask.
        if (m_searches % WATCH_ASKING_SEARCHES == 0 && !m_watchAsking->Busy()) {
            if (std::vector<std::uint32_t> ask = m_watch->AddressesToAsk(); !ask.empty()) {
                m_watchAsking->Ask(std::move(ask));
            }
        }
        TellWatch();
    }
    // With keepEveryCamera set, the table is never pruned here, and m_answered and m_full stay as
    // they are.
    if (!m_config.keepEveryCamera) {
        CCameraTable::Refresh refresh = m_table.DropUnseen();
        const bool refused = refresh.refused;
        if (!refresh.dropped.empty() || !refresh.changed.empty()) {
            m_observer.ListChanged(
                ListEdit{std::move(refresh.dropped), std::move(refresh.changed), 0});
        }
        // The ids of cameras that went would otherwise pile up in a flood.
        if (m_answered.size() > 2 * m_table.Records().size() + 1024) {
            // Only the listed ids keep their stamps. For example, with 10 cameras listed the limit
            // is 2 × 10 + 1024 = 1044, so 1045 entries shrink to 10.
            std::unordered_map<std::string, std::uint64_t> kept;
            for (const CameraRecord& record : m_table.Records()) {
                const std::string id(FieldText(record.id));
                // operator[] gives 0 for a listed id with no stamp.
                kept.emplace(id, m_answered[id]);
            }
            m_answered = std::move(kept);
        }
        // The full flag follows the table's latest pruning, so it can clear here as cameras drop;
        // OnCamerasFound only ever sets it.
        if (refused != m_full) {
            m_full = refused;
            m_observer.ListFullChanged(m_full);
        }
    }
    // Counts refreshes while the list stays empty; any listed camera brings it back to 0.
    m_quietTicks = m_table.Records().empty() ? m_quietTicks + 1 : 0;
    UpdateEmptyText();
    m_observer.Searched(m_searches);
}

// Each reply goes, in order, to the settling wait, to its restart watch, to the pending network
// change when the ids match, and to the plan once a search after sending has gone out. Only then
// is it merged into the table.
void CCameraSession::OnCamerasFound(const std::vector<CameraRecord>& records,
                                    CSearchSettle::Clock::time_point at) {
    std::size_t added = 0;
    bool refused = false;
    bool planMoved = false;
    for (const CameraRecord& record : records) {
        const std::string id(FieldText(record.id));
        if (m_settle) {
            m_settle->Answered(at, id);
        }
        if (const auto followed = m_restarts.find(id); followed != m_restarts.end()) {
            followed->second.watch.Answered(record);
        }
        if (m_change && FieldText(m_change->Asked().id) == id) {
            m_change->Answered(record, m_searches);
            ShowChange();
        }
        if (m_plan && m_searches > m_planSent) {
            m_plan->Answered(record);
            planMoved = true;
        }
        // Added and Updated both stamp the current search count. A Refused reply is not recorded
        // and only raises the full flag.
        switch (m_table.Take(record)) {
            case CCameraTable::Merge::Added:
                ++added;
                m_answered[id] = m_searches;
                break;
            case CCameraTable::Merge::Updated:
                m_answered[id] = m_searches;
                break;  // its line changes at the next refresh
            case CCameraTable::Merge::Refused:
                refused = true;
                break;
        }
    }
    // Only additions are reported here; changed lines and drops wait for the next refresh.
    if (added > 0) {
        m_observer.ListChanged(ListEdit{{}, {}, added});
        m_quietTicks = 0;
        UpdateEmptyText();
    }
    if (refused && !m_full) {
        m_full = true;
        m_observer.ListFullChanged(true);
    }
    if (planMoved) {
        TellPlan();
    }
    // SendArrivals posts through the worker, so it runs only while one exists.
    if (Watching() && m_worker) {
        SendArrivals(records);
    }
}

// Empty while any camera is listed. An interface source that returns nothing is shown as "every
// interface".
std::string CCameraSession::CurrentEmptyText() const {
    if (!m_table.Records().empty()) {
        return {};
    }
    const auto rows = m_config.interfaces();
    const std::vector<std::string> names =
        rows ? SearchedInterfaceNames(*rows) : std::vector<std::string>{"every interface"};
    // The first tick comes with the first search; periods follow it.
    return EmptyListText(names, std::max(0, m_quietTicks - 1));
}

// An interface list that cannot be read becomes an empty one.
std::vector<HostInterface> CCameraSession::HostInterfaces() const {
    return m_config.interfaces().value_or(std::vector<HostInterface>{});
}

// The text is worked out again at once, so the new interfaces show.
void CCameraSession::SetInterfaceSource(InterfaceSource source) {
    m_config.interfaces = std::move(source);
    UpdateEmptyText();
}

// The observer is told only when the text differs from what it last got.
void CCameraSession::UpdateEmptyText() {
    std::string text = CurrentEmptyText();
    if (text != m_emptyText) {
        m_emptyText = std::move(text);
        m_observer.EmptyListTextChanged(m_emptyText);
    }
}

// Repeated text is not passed on, so callers may show the same status on every search.
void CCameraSession::ShowStatus(const std::string& text) {
    if (text != m_status) {
        m_status = text;
        m_observer.StatusLineChanged(m_status);
    }
}

// A restart shown in the status line keeps it; the change shows only when no restart holds the
// line.
void CCameraSession::ShowChange() {
    if (m_statusRestart.empty() && m_change) {
        ShowStatus(m_changeName + ": " + m_change->Text());
    }
}

// The plan is moved out and reset before Finish and the observer call, so Plan() already reads
// empty when the observer receives the finished rollout.
void CCameraSession::FinishPlan() {
    CPlanRollout rollout = std::move(*m_plan);
    m_plan.reset();
    rollout.Finish();
    if (m_statusRestart.empty()) {
        ShowStatus(PlanStatusText(rollout, true));
    }
    m_observer.PlanChanged(rollout, true);
}

// The line under the list counts the plan's cameras as they show up, so
// that closing its dialog loses nothing.
void CCameraSession::TellPlan() {
    // Needs m_plan set. A plan that has settled is finished at once instead of being reported as
    // still open.
    if (m_plan->Settled()) {
        FinishPlan();
        return;
    }
    if (m_statusRestart.empty()) {
        ShowStatus(PlanStatusText(*m_plan, false));
    }
    m_observer.PlanChanged(*m_plan, false);
}

}  // namespace vantrel
