/*
 * Runs child jobs in sequence, as alternatives, or made on demand, each on the caller's thread
 * with the caller's stop token. A child that stopped or failed is turned back into an exception by
 * Rethrow, which makes the composing job's own Run end as Stopped or Failed. That way compositions
 * nest to any depth.
 */
#include "launcher/job/job_compositions.h"

namespace kelp::launcher {
namespace {

// What a step passes up when it did not succeed.
[[noreturn]] void Rethrow(const Job& step) {
    if (step.State() == JobState::Stopped)
        throw JobStopped();
    throw std::runtime_error(step.Error().empty() ? step.Name() + " failed" : step.Error());
}

} // namespace

SequentialJob& SequentialJob::Add(std::unique_ptr<Job> step) {
    steps_.push_back(std::move(step));
    return *this;
}

void SequentialJob::Execute(JobContext& context) {
    // the whole pass's bar is this sequence's; steps within steps keep to the current bar
    JobReports inner = context.Reports();
    inner.steps = nullptr;
    const auto& steps = context.Reports().steps;
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        // The count is of steps finished: three steps report 0, 1 and 2 of 3 here and 3 of 3 after
        // the loop, also when the sequence ends early.
        if (steps)
            steps(i, steps_.size());
        Job& step = *steps_[i];
        if (step.Run(context.Stop(), inner) != JobState::Succeeded)
            Rethrow(step);
        if (step.EndsSequence()) {
            endedEarly_ = i + 1 < steps_.size();
            break;
        }
    }
    if (steps)
        steps(steps_.size(), steps_.size());
}

FirstSuccessJob& FirstSuccessJob::Add(std::unique_ptr<Job> option, std::string whenFailed) {
    options_.push_back({std::move(option), std::move(whenFailed)});
    return *this;
}

void FirstSuccessJob::Execute(JobContext& context) {
    const Job* last = nullptr;
    for (Option& option : options_) {
        Job& job = *option.job;
        if (job.Run(context.Stop(), context.Reports()) == JobState::Succeeded) {
            winner_ = &job;
            return;
        }
        // A stop is no failure of the option, so the next one must not be tried.
        if (job.State() == JobState::Stopped)
            throw JobStopped();
        if (!job.Error().empty())
            context.Log(job.Name() + ":" + job.Error());
        if (!option.whenFailed.empty())
            context.Status(TMessageType::mtNormal, option.whenFailed);
        last = &job;
    }
    if (!last)
        throw std::runtime_error(Name() + ": nothing to try");
    Rethrow(*last);
}

void DeferredJob::Execute(JobContext& context) {
    std::unique_ptr<Job> job = make_ ? make_() : nullptr;
    if (!job)
        return; // nothing to do at this point
    if (job->Run(context.Stop(), context.Reports()) != JobState::Succeeded)
        Rethrow(*job);
    // The outer sequence sees only this job, so the made job's wish to end it must be passed on.
    if (job->EndsSequence())
        context.EndSequence();
}

} // namespace kelp::launcher
