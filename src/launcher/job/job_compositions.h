#pragma once

// Jobs made of jobs.

#include "launcher/job/job.h"

#include <memory>
#include <vector>

namespace kelp::launcher {

// Runs its steps in order and fails with the first step that fails. The steps report on the
// whole pass's bar as they go; a step may end the sequence early (JobContext::EndSequence).
class SequentialJob : public Job {
public:
    using Job::Job;
    SequentialJob& Add(std::unique_ptr<Job> step);
    std::size_t Count() const { return steps_.size(); }
    // A step ended the sequence before its last one.
    bool EndedEarly() const { return endedEarly_; }

protected:
    void Execute(JobContext& context) override;

private:
    std::vector<std::unique_ptr<Job>> steps_;
    bool endedEarly_ = false;
};

// Tries its options in order until one succeeds (the main list address, then the backups).
// Each failure is logged with its reason and announces what comes next.
class FirstSuccessJob : public Job {
public:
    using Job::Job;
    // whenFailed: the status shown when this option fails; empty for none.
    FirstSuccessJob& Add(std::unique_ptr<Job> option, std::string whenFailed = {});
    // The option that succeeded; nullptr before or when none did.
    Job* Winner() const { return winner_; }

protected:
    void Execute(JobContext& context) override;

private:
    struct Option {
        std::unique_ptr<Job> job;
        std::string whenFailed;
    };
    std::vector<Option> options_;
    Job* winner_ = nullptr;
};

// A step whose job can only be made when the step is reached, from what earlier steps left.
class DeferredJob : public Job {
public:
    using Factory = std::function<std::unique_ptr<Job>()>;
    DeferredJob(std::string name, Factory make)
        : Job(std::move(name))
        , make_(std::move(make)) {}

protected:
    void Execute(JobContext& context) override;

private:
    Factory make_;
};

} // namespace kelp::launcher
