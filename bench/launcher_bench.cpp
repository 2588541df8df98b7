// Generating a launcher with 64 MiB of compressible embedded files, against compressing the same
// bytes with single-threaded zlib at level 9, in the same run (goal: at most the zlib time).

#include "base/zlib_stream.h"
#include "format/launcher/launcher_writer.h"
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 8;
constexpr std::size_t kFileSize = std::size_t{8} << 20;

const fs::path& Folder() {
    static const fs::path folder =
        fs::temp_directory_path() / ("kelp-launcher-bench-" + std::to_string(::getpid()));
    return folder;
}

// Text-like content: words from a small vocabulary with numbers, as maps and scripts look.
kelp::Bytes Content(int seed) {
    static const char* const words[] = {"monster", "npc", "map",  "gate", "item", "drop",
                                        "level",   "exp", "gold", "龙",   "城",   "= ",
                                        "\r\n",    "[0]", "x",    "y"};
    kelp::Bytes out;
    out.reserve(kFileSize);
    std::uint32_t state = 2166136261u + static_cast<std::uint32_t>(seed);
    while (out.size() < kFileSize) {
        state = state * 1664525u + 1013904223u;
        const char* word = words[(state >> 24) % std::size(words)];
        out.insert(out.end(), word, word + std::strlen(word));
        const std::string number = std::to_string((state >> 8) % 1000) + " ";
        out.insert(out.end(), number.begin(), number.end());
    }
    out.resize(kFileSize);
    return out;
}

const std::vector<kelp::EmbeddedSource>& Sources() {
    static const std::vector<kelp::EmbeddedSource> sources = [] {
        fs::create_directories(Folder());
        std::vector<kelp::EmbeddedSource> out;
        for (int i = 0; i < kFiles; ++i) {
            const fs::path file = Folder() / ("map" + std::to_string(i) + ".txt");
            const kelp::Bytes data = Content(i);
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<const char*>(data.data()),
                       static_cast<std::streamsize>(data.size()));
            out.push_back({"Map", file.string(), true, false});
        }
        return out;
    }();
    return sources;
}

void GenerateLauncher(benchmark::State& state) {
    const kelp::Bytes launcherTemplate(1 << 20, 0x90);
    const kelp::Bytes skin(64 << 10, 0x42);
    for (auto _ : state) {
        const auto made = kelp::GenerateLauncher(launcherTemplate, skin, Sources(), "http://a/\n",
                                                 Folder() / "Kelp.exe");
        benchmark::DoNotOptimize(made.fileSize);
    }
}

void ZlibLevel9(benchmark::State& state) {
    for (auto _ : state) {
        for (const auto& source : Sources()) {
            std::ifstream in(source.fileName, std::ios::binary);
            kelp::Bytes data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            const kelp::Bytes packed = kelp::ZlibCompress(data, 9);
            benchmark::DoNotOptimize(packed.data());
        }
    }
}

BENCHMARK(GenerateLauncher)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(ZlibLevel9)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> args = kelp::bench::WithInterleaving(argc, argv);
    int count = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    Sources();
    kelp::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("GenerateLauncher", "ZlibLevel9",
                            "launcher generation / single-thread zlib level 9", 1.0);
    fs::remove_all(Folder());
    benchmark::Shutdown();
    return 0;
}
