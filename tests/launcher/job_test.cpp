/*
 * Runs job classes and compares the exact order of what happened with an expected list. Trace
 * makes both the steps and the report callbacks, and all of them append to one vector, so the
 * order of work relative to its reports is tested too. The trace tests call Run directly; the stop
 * test hands its sequence to a JobThread and meets it through promises.
 */
#include "launcher/job/job_compositions.h"
#include "launcher/job/job_thread.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

using namespace kelp::launcher;

namespace {

// Steps that write what happened to one shared trace.
struct Trace {
    std::vector<std::string> lines;
    // The job keeps a pointer to this Trace, so the Trace must outlive it. The name is recorded
    // before the throw, which is why a failing step still appears in the expected lists.
    std::unique_ptr<Job> Step(std::string name, bool ok = true, bool ends = false) {
        return std::make_unique<FunctionJob>(name, [this, name, ok, ends](JobContext& c) {
            lines.push_back(name);
            if (!ok)
                throw std::runtime_error(name + " broke");
            if (ends)
                c.EndSequence();
        });
    }
    JobReports Reports() {
        JobReports r;
        r.status = [this](TMessageType, const std::string& text) {
            lines.push_back("status " + text);
        };
        r.steps = [this](std::size_t done, std::size_t total) {
            lines.push_back(std::to_string(done) + "/" + std::to_string(total));
        };
        r.log = [this](const std::string& line) { lines.push_back("log " + line); };
        return r;
    }
};

using Lines = std::vector<std::string>;

} // namespace

TEST(Jobs, SequenceRunsInOrderAndStopsAtTheFirstFailureOrAnEnd) {
    // Each success moves the bar on by one, so a gives 1/3. If b fails, the bar stays there and c
    // is not run. If b ends the sequence, the bar jumps from 1/3 to 3/3, because an early end
    // counts as success.
    const struct {
        const char* name;
        bool secondOk, secondEnds;
        JobState state;
        bool endedEarly;
        Lines trace;
    } cases[] = {
        {"all well",
         true,
         false,
         JobState::Succeeded,
         false,
         {"0/3", "a", "1/3", "b", "2/3", "c", "3/3"}},
        {"b fails", false, false, JobState::Failed, false, {"0/3", "a", "1/3", "b"}},
        {"b ends it", true, true, JobState::Succeeded, true, {"0/3", "a", "1/3", "b", "3/3"}},
    };
    for (const auto& c : cases) {
        Trace trace;
        SequentialJob sequence("pass");
        sequence.Add(trace.Step("a"))
            .Add(trace.Step("b", c.secondOk, c.secondEnds))
            .Add(trace.Step("c"));
        EXPECT_EQ(sequence.Run({}, trace.Reports()), c.state) << c.name;
        EXPECT_EQ(trace.lines, c.trace) << c.name;
        EXPECT_EQ(sequence.EndedEarly(), c.endedEarly) << c.name;
        EXPECT_EQ(sequence.Error(), c.secondOk ? "" : "b broke") << c.name;
    }
}

TEST(Jobs, NestedSequencesLeaveTheWholeBarToTheOuterOne) {
    Trace trace;
    auto inner = std::make_unique<SequentialJob>("inner");
    // y succeeds and ends its sequence, so z must not appear. The inner sequence is one step of
    // two for the outer bar, and its own counts out of three are not reported.
    inner->Add(trace.Step("x")).Add(trace.Step("y", true, true)).Add(trace.Step("z"));
    SequentialJob outer("outer");
    outer.Add(std::move(inner)).Add(trace.Step("after"));
    EXPECT_EQ(outer.Run({}, trace.Reports()), JobState::Succeeded);
    // the inner end stops only the inner sequence
    EXPECT_EQ(trace.lines, (Lines{"0/2", "x", "y", "1/2", "after", "2/2"}));
}

TEST(Jobs, FirstSuccessTriesTheOptionsInOrder) {
    Trace trace;
    FirstSuccessJob addresses("list");
    addresses.Add(trace.Step("main", false), "main failed")
        .Add(trace.Step("backup"), "backup failed")
        .Add(trace.Step("never"));
    EXPECT_EQ(addresses.Run({}, trace.Reports()), JobState::Succeeded);
    ASSERT_NE(addresses.Winner(), nullptr);
    EXPECT_EQ(addresses.Winner()->Name(), "backup");
    // A failing option logs its name and reason before its status text goes out. The winner adds
    // neither, and the option after it is not run.
    EXPECT_EQ(trace.lines, (Lines{"main", "log main:main broke", "status main failed", "backup"}));

    Trace none;
    FirstSuccessJob all("list");
    all.Add(none.Step("one", false), "one failed").Add(none.Step("two", false), "none left");
    EXPECT_EQ(all.Run({}, none.Reports()), JobState::Failed);
    // With no winner, the error is that of the last option tried.
    EXPECT_EQ(all.Error(), "two broke");
    EXPECT_EQ(all.Winner(), nullptr);
    EXPECT_EQ(none.lines, (Lines{"one", "log one:one broke", "status one failed", "two",
                                 "log two:two broke", "status none left"}));
}

TEST(Jobs, DeferredStepsAreMadeWhenReached) {
    Trace trace;
    int made = 0;
    SequentialJob sequence("pass");
    // A factory that returns null leaves its place empty: the sequence goes on with the next step
    // and does not fail.
    sequence.Add(trace.Step("list"))
        .Add(std::make_unique<DeferredJob>("skipped", [] { return nullptr; }))
        .Add(std::make_unique<DeferredJob>("update",
                                           [&]() -> std::unique_ptr<Job> {
                                               made = static_cast<int>(
                                                   trace.lines.size()); // sees what ran before it
                                               return trace.Step("update", true, true);
                                           }))
        .Add(trace.Step("files"));
    EXPECT_EQ(sequence.Run({}, {}), JobState::Succeeded);
    // Only "list" was in the trace when the factory ran; a factory called as the step was added
    // would have seen 0 lines.
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(sequence.EndedEarly()); // the made step's end reaches the sequence
    EXPECT_EQ(trace.lines, (Lines{"list", "update"}));
}

TEST(Jobs, StoppingEndsTheRunningStepAndSkipsTheRest) {
    std::promise<void> started;
    bool laterRan = false;
    std::mutex m;
    std::condition_variable_any wake;
    auto sequence = std::make_unique<SequentialJob>("pass");
    sequence->Add(std::make_unique<FunctionJob>("wait", [&](JobContext& c) {
        started.set_value();
        std::unique_lock lock(m);
        // The predicate stays false, so only a stop request ends this wait. The overload that
        // takes a stop token is the reason for condition_variable_any.
        wake.wait(lock, c.Stop(), [] { return false; });
        // a transfer aborted by its stop check fails with its own reason: still a stop
        throw std::runtime_error("aborted by callback");
    }));
    sequence->Add(std::make_unique<FunctionJob>("later", [&](JobContext&) { laterRan = true; }));
    std::promise<JobState> end;
    // Declared after the locals that the jobs reach by reference, so it is destroyed before them.
    JobThread thread;
    thread.Start(std::move(sequence), {}, [&](Job& job) { end.set_value(job.State()); });
    // A stop sent before the step has begun would take another path, so the test first waits until
    // the step is running.
    started.get_future().wait();
    thread.Stop();
    EXPECT_EQ(end.get_future().get(), JobState::Stopped);
    EXPECT_FALSE(laterRan);
}

TEST(Jobs, AJobRunsOnce) {
    FunctionJob job("once", [](JobContext&) {});
    EXPECT_EQ(job.Run({}, {}), JobState::Succeeded);
    EXPECT_THROW(job.Run({}, {}), std::logic_error);
}
