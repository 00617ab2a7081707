// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/upload_run.h"

#include <algorithm>
#include <fstream>

#include "cameras/upgrade_session.h"

namespace vantrel {

using State = UploadJob::State;

// What one upload session reports on its thread, carried to the job on the
// front end's thread; progress only when the percent changes.
class CUploadRun::CJobRelay final : public IUpgradeView {
  public:
    // One relay per job, living on the upload thread for the length of that job's session.
    CJobRelay(CUploadRun& run, std::size_t job) : m_run(run), m_job(job) {}

    void UploadStarted() override {
        // Reset to 0 along with the posted percent, so a first progress report of 0 posts nothing
        // more.
        m_percent = 0;
        Tell([](UploadJob& job) {
            job.state = State::Uploading;
            job.percent = 0;
            job.imageBegun = true;
        });
    }
    void UploadProgress(int percent) override {
        // m_percent starts at -1, so a first report arriving without UploadStarted is still
        // posted.
        if (percent != m_percent) {
            m_percent = percent;
            Tell([percent](UploadJob& job) { job.percent = percent; });
        }
    }
    void UploadFailed(int messageId, const std::string& reason) override {
        // Counted here, so that the thread takes no new job past the most.
        ++m_run.m_failures;
        // The reason is captured by value, since the posted change runs later on the other thread.
        Tell([messageId, reason](UploadJob& job) {
            job.state = State::Failed;
            job.messageId = messageId;
            job.reason = reason;
        });
    }
    void UploadFinished(Delivery delivery) override {
        Tell([delivery](UploadJob& job) {
            // Anything but a confirmed delivery is recorded as unconfirmed.
            job.state = delivery == Delivery::Confirmed ? State::Delivered : State::Unconfirmed;
        });
    }
    void Tell(std::function<void(UploadJob&)> change) {
        // No change is made to m_jobs here: each is posted by job index to the front end's thread,
        // which applies it and calls the changed callback.
        m_run.Post([job = m_job, change = std::move(change)](CUploadRun& run) {
            change(run.m_jobs[job]);
            run.m_changed();
        });
    }

  private:
    CUploadRun& m_run;
    const std::size_t m_job;
    int m_percent = -1;
};

CUploadRun::CUploadRun(ISessionDispatcher& dispatcher, std::function<void()> changed)
    : m_dispatcher(dispatcher), m_changed(std::move(changed)) {}

CUploadRun::~CUploadRun() {
    // Set before the join, so every thread's next TakeNext returns nothing and each thread ends
    // after its current upload.
    m_startNoMore = true;
    m_threads.clear();  // waits for the uploads in flight
}

void CUploadRun::Post(std::function<void(CUploadRun&)> task) {
    // The task holds only a weak handle to m_self, so a task that runs after the run is gone finds
    // nothing to lock and is dropped.
    m_dispatcher.Dispatch([self = std::weak_ptr<CUploadRun*>(m_self), task = std::move(task)] {
        // On the front end's thread, the one that ends the run.
        if (const auto run = self.lock()) {
            task(**run);
        }
    });
}

void CUploadRun::Start(std::vector<CameraRecord> cameras, std::string image, ImageKind kind,
                       unsigned atOnce, std::size_t mostFailures) {
    m_cameras = std::move(cameras);
    m_image = std::move(image);
    m_kind = kind;
    // An atOnce of 0 becomes 1, and anything above MOST_AT_ONCE becomes MOST_AT_ONCE.
    m_atOnce = std::clamp(atOnce, 1u, MOST_AT_ONCE);
    m_jobs.assign(m_cameras.size(), UploadJob{});
    for (std::size_t job = 0; job < m_jobs.size(); ++job) {
        m_jobs[job].camera = m_cameras[job];
    }
    m_began.assign(m_jobs.size(), {});
    // Atomics can be neither copied nor assigned, so the claims vector is built afresh at the
    // jobs' size.
    m_claims = std::vector<std::atomic<Claim>>(m_jobs.size());
    // Nothing runs until Open raises the limit.
    m_limit = 0;
    m_mostFailures = mostFailures;
}

void CUploadRun::Open(std::size_t upTo) {
    // The limit only grows and never passes the job count.
    upTo = std::min(upTo, m_jobs.size());
    if (upTo > m_limit) {
        // exchange returns the old limit, so threads start for the newly opened jobs only. Going
        // from 2 to 10 with atOnce 4 opens 8 jobs and starts 4 threads.
        StartThreads(upTo - m_limit.exchange(upTo));
    }
}

void CUploadRun::StartThreads(std::size_t jobs) {
    const std::size_t threads = std::min<std::size_t>(m_atOnce, jobs);
    // Counted before the threads start, so Over cannot see zero while one is still to run.
    m_threadsLeft += threads;
    for (std::size_t thread = 0; thread < threads; ++thread) {
        m_threads.emplace_back([this] {
            for (std::optional<std::size_t> job = TakeNext(); job; job = TakeNext()) {
                Upload(*job);
            }
            // A thread that finds no more work posts its own end, so the decrement happens on the
            // front end's thread.
            Post([](CUploadRun& run) {
                --run.m_threadsLeft;
                run.m_changed();
            });
        });
    }
}

// On an upload thread: the next job below the limit that was not passed over.
std::optional<std::size_t> CUploadRun::TakeNext() {
    for (;;) {
        // A failed compare_exchange reloads job with m_next's current value, and the limit, stop
        // and failure checks run again on it.
        std::size_t job = m_next;
        do {
            if (job >= m_limit || m_startNoMore || m_failures >= m_mostFailures) {
                return std::nullopt;
            }
        } while (!m_next.compare_exchange_weak(job, job + 1));
        Claim free = Claim::Free;
        // Reserving the index is not enough: a job already passed over by Skip or Hold keeps its
        // claim, and the loop moves on to the next index.
        if (m_claims[job].compare_exchange_strong(free, Claim::Taken)) {
            return job;
        }
    }
}

bool CUploadRun::PassOver(std::size_t job, UploadJob::State state, std::string reason) {
    Claim free = Claim::Free;
    // Only a free claim can be passed over. A job a thread has taken, or an index past the end,
    // gives false and is left as it is.
    if (job >= m_jobs.size() || !m_claims[job].compare_exchange_strong(free, Claim::Passed)) {
        return false;
    }
    m_jobs[job].state = state;
    m_jobs[job].reason = std::move(reason);
    return true;
}

bool CUploadRun::Skip(std::size_t job, std::string reason) {
    return PassOver(job, State::Skipped, std::move(reason));
}

bool CUploadRun::Hold(const std::string& reason) {
    bool held = false;
    for (std::size_t job = 0; job < m_jobs.size(); ++job) {
        // Every still-free job becomes NotStarted with the same reason; the result is true when at
        // least one did.
        held |= PassOver(job, State::NotStarted, reason);
    }
    return held;
}

// On an upload thread.
void CUploadRun::Upload(std::size_t job) {
    CJobRelay relay(*this, job);
    // Connecting and the start time are posted before the image is opened, so the start is set
    // before anything else happens to the job.
    Post([job](CUploadRun& run) {
        run.m_began[job] = std::chrono::steady_clock::now();
        run.m_jobs[job].state = State::Connecting;
        run.m_changed();
    });
    std::ifstream image;
    // Each upload opens its own stream on the image file. A failure to open goes through the
    // relay, so it counts toward the most failures like any other failure.
    if (const int message = OpenImage(m_image, m_kind, image)) {
        relay.UploadFailed(message, {});
        return;
    }
    // Every session shares the run's stop token.
    RunUpgradeSession(std::move(image), m_kind, m_cameras[job], relay, m_stop.get_token());
    Post([job](CUploadRun& run) {
        UploadJob& done = run.m_jobs[job];
        // A session that returns with nothing more to say was stopped.
        if (IsInFlight(done.state)) {
            done.state = State::Stopped;
        }
        // Restarting is not ended, so a job still restarting gets no seconds here; Delivered and
        // Unconfirmed do.
        if (Ended(done.state)) {
            done.seconds = run.SecondsOf(job);
        }
        run.m_changed();
    });
}

bool CUploadRun::Over() const {
    // The run is over only when every thread has ended and no free job waits beyond the limit for
    // Open.
    return m_threadsLeft == 0 && !Gated();
}

bool CUploadRun::Gated() const {
    // After a stop, nothing waits on the limit.
    if (m_startNoMore) {
        return false;
    }
    for (std::size_t job = m_limit; job < m_claims.size(); ++job) {
        // With 10 jobs and a limit of 3, a free job 5 keeps the run gated; passed-over jobs do
        // not.
        if (m_claims[job] == Claim::Free) {
            return true;
        }
    }
    return false;
}

std::size_t CUploadRun::InFlight() const {
    // Counted from m_jobs, so it follows the posted states rather than the threads.
    return static_cast<std::size_t>(std::count_if(
        m_jobs.begin(), m_jobs.end(), [](const UploadJob& job) { return IsInFlight(job.state); }));
}

long long CUploadRun::SecondsOf(std::size_t job) const {
    // Measured from the Connecting post and truncated to whole seconds.
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() -
                                                            m_began[job])
        .count();
}

}  // namespace vantrel
