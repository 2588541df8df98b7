/*
 * Runs a job and then its finished callback on a jthread that owns both. Start first stops and
 * joins an earlier run, so at most one job is under way.
 */
#include "launcher/job/job_thread.h"

namespace kelp::launcher {

void JobThread::Start(std::unique_ptr<Job> job, JobReports reports,
                      std::function<void(Job&)> finished) {
    Stop();
    thread_ = std::jthread([job = std::move(job), reports = std::move(reports),
                            finished = std::move(finished)](std::stop_token stop) {
        job->Run(stop, reports);
        if (finished)
            finished(*job);
    });
}

void JobThread::Stop() {
    if (!thread_.joinable())
        return;
    thread_.request_stop();
    thread_.join();
}

} // namespace kelp::launcher
