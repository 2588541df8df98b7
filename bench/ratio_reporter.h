#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace kelp::bench {

// Keeps each benchmark's best time per iteration over its runs and repetitions, so one program
// can print how it compares with its baseline from the same run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const double perIteration = run.GetAdjustedRealTime();
            auto [it, added] = best_.emplace(run.run_name.function_name, perIteration);
            if (!added)
                it->second = std::min(it->second, perIteration);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // baseline time / ours: above 1 means ours is faster.
    void PrintRatio(const std::string& ours, const std::string& baseline, const std::string& what,
                    double goal) const {
        if (!best_.contains(ours) || !best_.contains(baseline))
            return;
        const double ratio = best_.at(baseline) / best_.at(ours);
        std::cout << what << ": " << ratio << " (goal >= " << goal << ")\n";
    }

private:
    std::map<std::string, double> best_;
};

} // namespace kelp::bench
