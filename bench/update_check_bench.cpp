// The first check of a game folder's files by a system update pass (every file hashed, on
// every core, and none fetched) against md5sum reading the same files, and the repeat check
// with the digest cache against the same md5sum; in the same run, repetitions interleaved. The
// folder holds 2 GiB in 4096 files unless KELP_BENCH_MIB names another size. Goals: first
// check at most 1.0 of md5sum's time, repeat check at most 0.05.

#include "base/md5.h"
#include "format/serverlist/server_collections.h"
#include "format/serverlist/server_info.h"
#include "ratio_reporter.h"
#include "run_program.h"
#include "temp_folder.h"
#include "update/digest_cache.h"
#include "update/update_manager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 4096;

std::size_t FolderSize() {
    const char* mib = std::getenv("KELP_BENCH_MIB");
    return static_cast<std::size_t>(mib ? std::atoi(mib) : 2048) << 20;
}

// A generated game folder and the list whose items name every file with its digest.
struct Game {
    Game() {
        std::mt19937_64 random(5);
        const std::size_t each = FolderSize() / kFiles;
        std::vector<std::uint64_t> block(each / 8);
        for (int i = 0; i < kFiles; ++i) {
            const std::string folder = "Data" + std::to_string(i / 256);
            const std::string name = "f" + std::to_string(i) + ".wzl";
            fs::create_directories(folder_.Path() / folder);
            for (auto& word : block)
                word = random();
            const kelp::ByteView bytes(reinterpret_cast<const std::uint8_t*>(block.data()),
                                       block.size() * 8);
            std::ofstream(folder_.Path() / folder / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
            kelp::TUpdateItem& item = info.UpdateItems().Add();
            item.SetFileName(name);
            item.SetPath(folder);
            // never asked: every file matches
            item.SetUrl("http://127.0.0.1:9/" + name);
            std::string code = kelp::Md5Hex(bytes);
            for (char& c : code)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            item.SetCode(code);
            files.push_back((folder_.Path() / folder / name).string());
        }
    }

    fs::path Root() const { return folder_.Path(); }
    fs::path Cache() const { return folder_.Path() / kelp::TDigestCache::kFileName; }

    // One pass; false when any file was found wanting.
    bool Check() const {
        kelp::TUpdateManager manager(info);
        manager.HomePath = Root();
        manager.DigestCacheFile = Cache();
        bool clean = true;
        manager.OnPrint = [&clean](const kelp::TUpdateItem&, const std::string& line) {
            clean = clean && line.starts_with("正在检查：");
        };
        manager.DownloadBy(kelp::TutDownType::dtSystem);
        return clean;
    }

    kelp::test::TempFolder folder_{"kelp-check-bench-"};
    kelp::TServerInfo info;
    std::vector<std::string> files;
};

Game& TheGame() {
    static Game game;
    return game;
}

void FirstCheck(benchmark::State& state) {
    Game& game = TheGame();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(game.Cache());
        state.ResumeTiming();
        if (!game.Check())
            state.SkipWithError("a file did not match");
    }
}

void RepeatCheck(benchmark::State& state) {
    Game& game = TheGame();
    for (auto _ : state) {
        state.PauseTiming();
        if (!fs::exists(game.Cache()))
            game.Check();
        state.ResumeTiming();
        if (!game.Check())
            state.SkipWithError("a file did not match");
    }
}

void Md5sum(benchmark::State& state) {
    Game& game = TheGame();
    for (auto _ : state)
        benchmark::DoNotOptimize(kelp::bench::RunProgram("md5sum", game.files).size());
}

#define KELP_CHECK_BENCH(name)                                                                     \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)

KELP_CHECK_BENCH(FirstCheck);
KELP_CHECK_BENCH(RepeatCheck);
KELP_CHECK_BENCH(Md5sum);

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> args = kelp::bench::WithInterleaving(argc, argv);
    int count = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    std::cout << "game folder: " << kFiles << " files, " << (FolderSize() >> 20) << " MiB\n";
    TheGame();
    kelp::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("FirstCheck", "Md5sum", "time ratio first check / md5sum", 1.0);
    reporter.PrintTimeRatio("RepeatCheck", "Md5sum",
                            "time ratio repeat check with the digest cache / md5sum", 0.05);
    benchmark::Shutdown();
    return 0;
}
