// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "cameras/firmware_image.h"
#include "session/session_dispatcher.h"
#include "session/upload_job.h"

namespace vantrel {

// Uploads one image to cameras, up to a number at a time, each on a thread
// of its own so that the front end keeps answering its desktop. What each
// job does reaches the front end's thread through its dispatcher, where the
// jobs live. A camera left with part of an image may not start again, so
// nothing here cuts an upload short but BreakOff, and ending a run waits
// for the uploads in flight.
class CUploadRun {
  public:
    // Each upload holds a thread and a connection, and all of them share the
    // computer's link: past a few dozen, more at once only slows each one.
    static constexpr unsigned MOST_AT_ONCE = 64;
    // What the windows suggest: a laptop's link kept busy, and a bad image
    // found on a few cameras rather than on many.
    static constexpr unsigned SUGGESTED_AT_ONCE = 4;

    // changed() runs on the front end's thread after each change of a job,
    // and once all are over.
    CUploadRun(ISessionDispatcher& dispatcher, std::function<void()> changed);
    ~CUploadRun();
    CUploadRun(const CUploadRun&) = delete;
    CUploadRun& operator=(const CUploadRun&) = delete;

    // One job per camera, in order; each camera record carries its password.
    // atOnce is taken between 1 and MOST_AT_ONCE. No job begins before
    // Open; none once `mostFailures` uploads have failed.
    void Start(std::vector<CameraRecord> cameras, std::string image, ImageKind kind,
               unsigned atOnce, std::size_t mostFailures = SIZE_MAX);
    // The jobs below upTo may begin, atOnce at a time.
    void Open(std::size_t upTo);
    // A job not yet begun never will be: it is Skipped, or NotStarted, for
    // the reason given. False when it had begun already.
    bool Skip(std::size_t job, std::string reason);
    // Every job not yet begun is NotStarted, for the reason given; false
    // when there was none.
    bool Hold(const std::string& reason);
    // The uploads in flight finish; no more start.
    void StartNoMore() { m_startNoMore = true; }
    // The uploads in flight end before their next chunk.
    void BreakOff() { m_stop.request_stop(); }

    [[nodiscard]] const std::vector<UploadJob>& Jobs() const { return m_jobs; }
    [[nodiscard]] UploadJob& Job(std::size_t job) { return m_jobs[job]; }
    [[nodiscard]] std::size_t InFlight() const;
    // Every upload thread has ended and told all it had to tell, and no job
    // waits behind the limit for the next stage to open.
    [[nodiscard]] bool Over() const;
    // Jobs wait behind the limit: neither opened, held, nor left by StartNoMore.
    [[nodiscard]] bool Gated() const;
    // Seconds since the job began connecting.
    [[nodiscard]] long long SecondsOf(std::size_t job) const;

  private:
    class CJobRelay;
    // Whether a job is still free to begin, taken by a thread, or passed over.
    enum class Claim { Free, Taken, Passed };
    void StartThreads(std::size_t count);
    // The next job an upload thread may take, if any is left below the limit.
    [[nodiscard]] std::optional<std::size_t> TakeNext();
    bool PassOver(std::size_t job, UploadJob::State state, std::string reason);
    void Upload(std::size_t job);
    void Post(std::function<void(CUploadRun&)> task);

    ISessionDispatcher& m_dispatcher;
    const std::function<void()> m_changed;
    std::vector<UploadJob> m_jobs;                               // the front end's thread only
    std::vector<std::chrono::steady_clock::time_point> m_began;  // beside m_jobs
    std::size_t m_threadsLeft = 0;
    // What the upload threads read.
    std::vector<CameraRecord> m_cameras;
    std::string m_image;
    ImageKind m_kind = ImageKind::System;
    unsigned m_atOnce = 1;
    std::vector<std::atomic<Claim>> m_claims;  // beside m_jobs, for every thread
    std::atomic<std::size_t> m_next{0};
    std::atomic<std::size_t> m_limit{0};  // the jobs below it may begin
    std::size_t m_mostFailures = SIZE_MAX;
    std::atomic<std::size_t> m_failures{0};  // told by the upload threads
    std::atomic<bool> m_startNoMore{false};
    std::stop_source m_stop;
    // Tasks still queued when the run goes find it gone.
    std::shared_ptr<CUploadRun*> m_self = std::make_shared<CUploadRun*>(this);
    std::vector<std::jthread> m_threads;  // last: joined before the rest goes
};

}  // namespace vantrel
