// Envelope encryption of 64 MiB against plain OpenSSL Blowfish-CBC of the same buffer, in the
// same run, reported as a throughput ratio (goal: at least 0.9).

#include "format/cipher/envelope.h"
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <openssl/blowfish.h>

namespace {

// 64 << 20 is 67,108,864 bytes, a multiple of Blowfish's 8-byte block, so the raw CBC pass needs
// no padding.
constexpr std::size_t kSize = std::size_t{64} << 20;
constexpr std::string_view kPassword = "7C1E4A90-5B2D-4F83-9E61-0D4C8B27A5F3";

// Filled on the first call and shared by both benchmarks; main makes that first call itself, so
// the fill is never timed.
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
    // The key is derived once, ahead of the loop, so the timed part on this side starts at the key
    // schedule.
    const kelp::Bytes key = kelp::EnvelopeKey(kPassword);
    for (auto _ : state) {
        // Same work as the envelope: key schedule, a fresh output buffer, one CBC pass.
        BF_KEY schedule;
        BF_set_key(&schedule, static_cast<int>(key.size()), key.data());
        kelp::Bytes out(kSize);
        // Set again for each pass because BF_cbc_encrypt writes the last cipher block back into
        // iv.
        unsigned char iv[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        BF_cbc_encrypt(Buffer().data(), out.data(), static_cast<long>(kSize), &schedule, iv,
                       BF_ENCRYPT);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

BENCHMARK(Envelope)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);
BENCHMARK(OpenSslBlowfishCbc)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> args = kelp::bench::WithInterleaving(argc, argv);
    int count = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    // Builds the static buffer before the first benchmark runs.
    Buffer();
    kelp::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The first two strings must match the names of the registered functions.
    reporter.PrintRatio("Envelope", "OpenSslBlowfishCbc",
                        "throughput ratio envelope / OpenSSL Blowfish-CBC", 0.9);
    benchmark::Shutdown();
    return 0;
}
