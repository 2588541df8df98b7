#pragma once

// Long work of the launcher as jobs. A job runs to its end on the thread that runs it (a
// worker, never the GUI thread), says what it is doing and how far it is, fails with a reason,
// and ends early once its stop token is set. Compositions string jobs together: in sequence,
// or the first that succeeds.

#include "launcher/core/message_type.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <stop_token>
#include <string>

namespace kelp::launcher {

enum class JobState { Waiting, Running, Succeeded, Failed, Stopped };

// Where a running job reports, on its own thread; empty members are skipped. A caller on the
// GUI thread posts from here.
struct JobReports {
    std::function<void(TMessageType, const std::string&)> status;        // the information labels
    std::function<void(std::int64_t done, std::int64_t total)> progress; // the current step
    std::function<void(std::size_t done, std::size_t total)> steps;      // the whole pass
    std::function<void(const std::string&)> log;
};

// Thrown inside a job when its stop token is set; Run reports Stopped.
struct JobStopped : std::runtime_error {
    JobStopped()
        : std::runtime_error("stopped") {}
};

class Job;

// What a running job sees of its run.
class JobContext {
public:
    JobContext(Job& job, std::stop_token stop, const JobReports& reports)
        : job_(job)
        , stop_(std::move(stop))
        , reports_(reports) {}

    const std::stop_token& Stop() const { return stop_; }
    bool StopRequested() const { return stop_.stop_requested(); }
    void ThrowIfStopped() const {
        if (stop_.stop_requested())
            throw JobStopped();
    }
    const JobReports& Reports() const { return reports_; }

    void Status(TMessageType type, const std::string& text) const;
    void Progress(std::int64_t done, std::int64_t total) const;
    void Log(const std::string& line) const;
    // Nothing after this job needs to run: a sequence holding it ends here, successfully.
    void EndSequence();

private:
    Job& job_;
    std::stop_token stop_;
    const JobReports& reports_;
};

class Job {
public:
    explicit Job(std::string name)
        : name_(std::move(name)) {}
    virtual ~Job() = default;
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // Runs the job to its end; a job runs once. An exception from the work fails the job with
    // its text; none leaves here.
    JobState Run(std::stop_token stop, const JobReports& reports);

    const std::string& Name() const { return name_; }
    JobState State() const { return state_; }
    // Why the job failed; empty otherwise.
    const std::string& Error() const { return error_; }
    bool EndsSequence() const { return endsSequence_; }

protected:
    virtual void Execute(JobContext& context) = 0;

private:
    friend class JobContext;
    std::string name_;
    JobState state_ = JobState::Waiting;
    std::string error_;
    bool endsSequence_ = false;
};

// A job of a few lines.
class FunctionJob : public Job {
public:
    FunctionJob(std::string name, std::function<void(JobContext&)> work)
        : Job(std::move(name))
        , work_(std::move(work)) {}

protected:
    void Execute(JobContext& context) override { work_(context); }

private:
    std::function<void(JobContext&)> work_;
};

} // namespace kelp::launcher
