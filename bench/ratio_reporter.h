#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kelp::bench {

// Keeps every run's time per iteration, so one program can print how it compares with its
// baseline from the same run: best against best, and median against median.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times_[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
        ConsoleReporter::ReportRuns(runs);
    }

    // baseline time / ours: above 1 means ours is faster.
    // Without a goal, for a ceiling the goal is measured against.
    void PrintRatio(const std::string& ours, const std::string& baseline, const std::string& what,
                    std::optional<double> goal = {}) const {
        if (!Has(ours, baseline))
            return;
        std::cout << what << ": " << Best(baseline) / Best(ours) << " best, "
                  << Median(baseline) / Median(ours) << " median";
        if (goal)
            std::cout << " (goal >= " << *goal << ")";
        std::cout << "\n";
    }

    // our time / baseline: below 1 means ours is faster.
    // Without a goal, for a floor the goal is measured against.
    void PrintTimeRatio(const std::string& ours, const std::string& baseline,
                        const std::string& what, std::optional<double> goal = {}) const {
        if (!Has(ours, baseline))
            return;
        std::cout << what << ": " << Best(ours) / Best(baseline) << " best, "
                  << Median(ours) / Median(baseline) << " median";
        if (goal)
            std::cout << " (goal <= " << *goal << ")";
        std::cout << "\n";
    }

    // The median time of a benchmark's runs in its unit; nullopt when it did not run.
    std::optional<double> MedianTime(const std::string& name) const {
        if (!times_.contains(name))
            return std::nullopt;
        return Median(name);
    }

private:
    bool Has(const std::string& a, const std::string& b) const {
        return times_.contains(a) && times_.contains(b);
    }
    double Best(const std::string& name) const {
        const auto& t = times_.at(name);
        return *std::min_element(t.begin(), t.end());
    }
    double Median(const std::string& name) const {
        std::vector<double> t = times_.at(name);
        std::sort(t.begin(), t.end());
        return t.size() % 2 ? t[t.size() / 2] : (t[t.size() / 2 - 1] + t[t.size() / 2]) / 2;
    }

    std::map<std::string, std::vector<double>> times_;
};

// The shared machines are noisy: run the repetitions of all benchmarks in random order, so a
// busy moment falls on both sides alike. A flag given on the command line still wins.
inline std::vector<char*> WithInterleaving(int argc, char** argv) {
    static char flag[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args(argv, argv + argc);
    args.insert(args.begin() + 1, flag);
    args.push_back(nullptr);
    return args;
}

} // namespace kelp::bench
