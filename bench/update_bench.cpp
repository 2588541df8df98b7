// An update download (fetch, digest taken as the bytes arrive, temporary file) against the curl
// command line writing the same file from nginx on loopback, in the same run, repetitions
// interleaved. curl's side is the time curl itself reports (-w %{time_total}). Reported as a
// throughput ratio (goal: at least 0.9 of curl's). The file is 512 MiB unless KELP_BENCH_MIB
// names another size. The MD5 of the file alone shows the ceiling of that ratio.

#include "base/md5.h"
#include "nginx_server.h"
#include "ratio_reporter.h"
#include "run_program.h"
#include "temp_folder.h"
#include "update/http_update_tool.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::size_t Size() {
    const char* mib = std::getenv("KELP_BENCH_MIB");
    return static_cast<std::size_t>(mib ? std::atoi(mib) : 512) << 20;
}

struct Site {
    Site() {
        std::mt19937_64 random(21);
        std::ofstream out(server.Root() / "patch.rar", std::ios::binary);
        kelp::Md5 md5;
        std::vector<std::uint64_t> block(1 << 17);
        for (std::size_t done = 0; done < Size(); done += block.size() * 8) {
            for (auto& word : block)
                word = random();
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(block.data());
            out.write(reinterpret_cast<const char*>(bytes),
                      static_cast<std::streamsize>(block.size() * 8));
            md5.Update(kelp::ByteView(bytes, block.size() * 8));
        }
        code = kelp::UpperHex(md5.Final());
    }
    kelp::test::NginxServer server;
    kelp::test::TempFolder folder{"kelp-update-bench-"};
    std::string url = server.Url("/patch.rar");
    std::string code;
};

Site& TheSite() {
    static Site site;
    return site;
}

void UpdateDownload(benchmark::State& state) {
    Site& site = TheSite();
    kelp::TUpdateItem item;
    item.SetUrl(site.url);
    item.SetCode(site.code);
    item.SetFileName("patch.rar");
    for (auto _ : state) {
        kelp::THttpUpdateTool tool(item);
        const auto start = Clock::now();
        const bool ok = tool.DoDownload() && tool.DownloadMatches();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!ok)
            state.SkipWithError(tool.LastError().c_str());
    }
}

void CurlToFile(benchmark::State& state) {
    Site& site = TheSite();
    const std::string output = (site.folder.Path() / "curl.rar").string();
    for (auto _ : state) {
        fs::remove(output);
        state.SetIterationTime(std::stod(
            kelp::bench::RunCurl({"-sS", "-o", output, "-w", "%{time_total}", site.url})));
    }
}

// The digest alone, of the same file read from the page cache: MD5 cannot be split over cores,
// so no download that takes it can be faster. The ceiling of the ratio above.
void Md5Alone(benchmark::State& state) {
    Site& site = TheSite();
    for (auto _ : state) {
        const auto start = Clock::now();
        const std::string digest = kelp::Md5HexOfFile(site.server.Root() / "patch.rar");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (digest != site.code)
            state.SkipWithError("the digest differs");
    }
}

#define KELP_UPDATE_BENCH(name)                                                                    \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5)

KELP_UPDATE_BENCH(UpdateDownload);
KELP_UPDATE_BENCH(CurlToFile);
KELP_UPDATE_BENCH(Md5Alone);

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> args = kelp::bench::WithInterleaving(argc, argv);
    int count = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    TheSite();
    kelp::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("UpdateDownload", "CurlToFile",
                        "throughput ratio update download with digest / curl -o file", 0.9);
    reporter.PrintRatio("Md5Alone", "CurlToFile",
                        "ceiling: throughput ratio MD5 alone of the file / curl -o file");
    benchmark::Shutdown();
    return 0;
}
