// Envelope encryption of 64 MiB against plain OpenSSL Blowfish-CBC of the same buffer, in the
// same run, reported as a throughput ratio (goal: at least 0.9).

#include "format/envelope.h"

#include <benchmark/benchmark.h>
#include <openssl/blowfish.h>

#include <iostream>
#include <map>

namespace {

constexpr std::size_t kSize = std::size_t{64} << 20;
constexpr std::string_view kPassword = "7C1E4A90-5B2D-4F83-9E61-0D4C8B27A5F3";

const kelp::Bytes& Buffer() {
    static const kelp::Bytes buffer = [] {
        kelp::Bytes b(kSize);
        for (std::size_t i = 0; i < b.size(); ++i)
            b[i] = static_cast<std::uint8_t>(i * 131 + 7);
        return b;
    }();
    return buffer;
}

void Envelope(benchmark::State& state) {
    for (auto _ : state) {
        kelp::Bytes out = kelp::Encipher(Buffer(), kPassword);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void OpenSslBlowfishCbc(benchmark::State& state) {
    const kelp::Bytes key = kelp::EnvelopeKey(kPassword);
    for (auto _ : state) {
        // Same work as the envelope: key schedule, a fresh output buffer, one CBC pass.
        BF_KEY schedule;
        BF_set_key(&schedule, static_cast<int>(key.size()), key.data());
        kelp::Bytes out(kSize);
        unsigned char iv[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        BF_cbc_encrypt(Buffer().data(), out.data(), static_cast<long>(kSize), &schedule, iv,
                       BF_ENCRYPT);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

BENCHMARK(Envelope)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(OpenSslBlowfishCbc)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps each benchmark's best time per iteration so the ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const double perIteration = run.GetAdjustedRealTime();
            auto [it, added] = best_.emplace(run.run_name.function_name, perIteration);
            if (!added)
                it->second = std::min(it->second, perIteration);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    const std::map<std::string, double>& Best() const { return best_; }

private:
    std::map<std::string, double> best_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Buffer();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& best = reporter.Best();
    if (best.contains("Envelope") && best.contains("OpenSslBlowfishCbc")) {
        const double ratio = best.at("OpenSslBlowfishCbc") / best.at("Envelope");
        std::cout << "throughput ratio envelope / OpenSSL Blowfish-CBC: " << ratio
                  << " (goal >= 0.9)\n";
    }
    benchmark::Shutdown();
    return 0;
}
