// Our downloader against the curl command line, fetching the same 20 MiB file from nginx on
// loopback in the same run, repetitions interleaved. curl's side is the time curl itself
// reports (-w %{time_total}), so its process start does not count against it; the series
// CurlWholeRun shows curl's whole run for scale. Reported as time ratios (goal: at most 1.1).

#include "net/http_client.h"
#include "nginx_server.h"
#include "ratio_reporter.h"
#include "run_program.h"
#include "temp_folder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kSize = 20 << 20;

struct Site {
    Site() {
        std::mt19937 random(20);
        std::string bytes(kSize, '\0');
        for (char& byte : bytes)
            byte = static_cast<char>(random());
        std::ofstream(server.Root() / "Prguse.wzl", std::ios::binary) << bytes;
    }
    kelp::test::NginxServer server;
    kelp::test::TempFolder folder{"kelp-http-bench-"};
    std::string url = server.Url("/Prguse.wzl");
};

Site& TheSite() {
    static Site site;
    return site;
}

double Seconds(Clock::duration elapsed) {
    return std::chrono::duration<double>(elapsed).count();
}

void KelpGet(benchmark::State& state) {
    Site& site = TheSite();
    for (auto _ : state) {
        const auto start = Clock::now();
        const kelp::net::HttpResponse response = kelp::net::Get(site.url);
        state.SetIterationTime(Seconds(Clock::now() - start));
        if (response.body.size() != kSize)
            state.SkipWithError("short body");
    }
}

void KelpGetToFile(benchmark::State& state) {
    Site& site = TheSite();
    const fs::path target = site.folder.Path() / "kelp.wzl";
    for (auto _ : state) {
        // A new file on both sides: replacing one costs the file system more than the
        // download (ext4 allocates the new file's blocks at the rename), and curl pays that at
        // its close, after its clock stops.
        fs::remove(target);
        const auto start = Clock::now();
        kelp::net::GetToFile(site.url, target);
        state.SetIterationTime(Seconds(Clock::now() - start));
    }
    if (fs::file_size(target) != kSize)
        state.SkipWithError("short file");
}

// curl's own measure of the transfer, written to output.
void CurlTransfer(benchmark::State& state, const std::string& output) {
    Site& site = TheSite();
    for (auto _ : state) {
        if (output != "/dev/null")
            fs::remove(output);
        state.SetIterationTime(std::stod(
            kelp::bench::RunCurl({"-sS", "-o", output, "-w", "%{time_total}", site.url})));
    }
}

void CurlToNull(benchmark::State& state) {
    CurlTransfer(state, "/dev/null");
}

void CurlToFile(benchmark::State& state) {
    CurlTransfer(state, (TheSite().folder.Path() / "curl.wzl").string());
}

void CurlWholeRun(benchmark::State& state) {
    Site& site = TheSite();
    for (auto _ : state) {
        const auto start = Clock::now();
        kelp::bench::RunCurl({"-sS", "-o", "/dev/null", site.url});
        state.SetIterationTime(Seconds(Clock::now() - start));
    }
}

#define KELP_HTTP_BENCH(name)                                                                      \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5)->Repetitions(9)

KELP_HTTP_BENCH(KelpGet);
KELP_HTTP_BENCH(CurlToNull);
KELP_HTTP_BENCH(KelpGetToFile);
KELP_HTTP_BENCH(CurlToFile);
KELP_HTTP_BENCH(CurlWholeRun);

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> args = kelp::bench::WithInterleaving(argc, argv);
    int count = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    TheSite();
    kelp::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("KelpGet", "CurlToNull", "time ratio Get / curl -o /dev/null", 1.1);
    reporter.PrintTimeRatio("KelpGetToFile", "CurlToFile", "time ratio GetToFile / curl -o file",
                            1.1);
    benchmark::Shutdown();
    return 0;
}
