/*
 * Runs a job once and turns the way it ends into a state, while the context handed to Execute
 * forwards its reports to whichever callbacks are set and carries its wish to end the sequence.
 */
#include "launcher/job/job.h"

namespace kelp::launcher {

void JobContext::Status(TMessageType type, const std::string& text) const {
    if (reports_.status)
        reports_.status(type, text);
}

void JobContext::Progress(std::int64_t done, std::int64_t total) const {
    if (reports_.progress)
        reports_.progress(done, total);
}

void JobContext::Log(const std::string& line) const {
    if (reports_.log)
        reports_.log(line);
}

// Only sets a flag: Execute goes on after the call.
void JobContext::EndSequence() {
    job_.endsSequence_ = true;
}

JobState Job::Run(std::stop_token stop, const JobReports& reports) {
    // Thrown outside the try block, so a second run reaches the caller and leaves the first result
    // unchanged.
    if (state_ != JobState::Waiting)
        throw std::logic_error("job " + name_ + " has run already");
    state_ = JobState::Running;
    JobContext context(*this, stop, reports);
    try {
        context.ThrowIfStopped();
        Execute(context);
        // work cut short by a stop (a transfer aborted by its progress check) is no success
        state_ = stop.stop_requested() ? JobState::Stopped : JobState::Succeeded;
    } catch (const JobStopped&) {
        state_ = JobState::Stopped;
    } catch (const std::exception& e) {
        // An error after a stop request is taken as its consequence, though its text is kept.
        state_ = stop.stop_requested() ? JobState::Stopped : JobState::Failed;
        error_ = e.what();
    }
    return state_;
}

} // namespace kelp::launcher
