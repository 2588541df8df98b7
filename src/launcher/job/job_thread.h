#pragma once

// One job on a thread of its own. Stopping asks the job to end and waits for it, so nothing
// the job uses may go before the JobThread does.

#include "launcher/job/job.h"

#include <functional>
#include <memory>
#include <thread>

namespace kelp::launcher {

class JobThread {
public:
    JobThread() = default;
    ~JobThread() { Stop(); }
    JobThread(const JobThread&) = delete;
    JobThread& operator=(const JobThread&) = delete;

    bool Started() const { return thread_.joinable(); }
    // Runs job with reports; then, still on the job's thread, finished with the job's end.
    void Start(std::unique_ptr<Job> job, JobReports reports,
               std::function<void(Job&)> finished = {});
    // Asks the job to end without waiting for it.
    void RequestStop() { thread_.request_stop(); }
    // Asks the job to end and waits for it.
    void Stop();

private:
    std::jthread thread_;
};

} // namespace kelp::launcher
