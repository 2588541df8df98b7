// Merging every part of a 256 MiB .data library into its stripped copy, reading each part from
// the site as it goes, against cp copying the complete library in the same run: the ratio of
// throughputs (goal: at least 0.7 of cp's).

#include "base/bytes.h"
#include "base/game_path.h"
#include "format/resources/image_library.h"
#include "format/resources/image_merge.h"
#include "format/resources/mini_res_package.h"
#include "format/resources/mini_site.h"
#include "format/resources/mini_site_builder.h"
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// 268,435,456 bytes, which keeps each record offset and the index offset within the int32 fields
// they are cast to.
constexpr std::uint64_t kLibrarySize = std::uint64_t{256} << 20;
constexpr std::string_view kName = "Data\\Big.data";

// The process id in the name keeps two runs at the same time apart. This only forms the path;
// State() creates the directories.
const fs::path& Folder() {
    static const fs::path folder =
        fs::temp_directory_path() / ("kelp-merge-bench-" + std::to_string(::getpid()));
    return folder;
}

// header | records of 1 byte to 16 KiB (every 16th slot empty) | index, 256 MiB in all.
void WriteLibrary(const fs::path& file) {
    // The fixed seed makes the library the same on each run, so results can be compared.
    std::mt19937_64 random(42);
    std::uniform_int_distribution<std::size_t> size(1, 16 << 10);
    std::ofstream out(file, std::ios::binary);
    // Zeros hold the header's place: the image count and the index offset are known only after the
    // records are written.
    out.write(std::string(kelp::kDataHeaderSize, '\0').data(), kelp::kDataHeaderSize);
    std::vector<std::int32_t> entries;
    std::vector<std::uint64_t> record;
    std::uint64_t at = kelp::kDataHeaderSize;
    // Goes on only while the largest record (16 KiB) and an index with one more 4-byte entry would
    // still fit, so the finished file stays below kLibrarySize, short of it by at most about 16
    // KiB.
    while (at + 4 * (entries.size() + 1) + (16 << 10) < kLibrarySize) {
        // Slots 15, 31, 47 and so on get offset 0 and no record, which marks them as empty.
        if (entries.size() % 16 == 15) {
            entries.push_back(0);
            continue;
        }
        // The drawn size is rounded up to whole 8-byte words: 1 gives 8 bytes, 9 gives 16, and
        // 16,384 stays as it is, so the room kept by the loop condition is enough.
        record.resize((size(random) + 7) / 8);
        for (auto& word : record)
            word = random();
        const std::size_t bytes = record.size() * 8;
        entries.push_back(static_cast<std::int32_t>(at));
        out.write(reinterpret_cast<const char*>(record.data()),
                  static_cast<std::streamsize>(bytes));
        at += bytes;
    }
    kelp::TPackDataHeader header;
    // The count includes the empty slots, since each has its own index entry.
    header.ImageCount = static_cast<std::int32_t>(entries.size());
    header.IndexOffSet = static_cast<std::int32_t>(at);
    out.write(reinterpret_cast<const char*>(entries.data()),
              static_cast<std::streamsize>(entries.size() * 4));
    const auto sealed = kelp::TWMPackageImages::SealHeader(header);
    // Back to the start, to put the sealed header over the zeros.
    out.seekp(0);
    out.write(reinterpret_cast<const char*>(sealed.data()), sealed.size());
}

// Paths and loaded package data shared by both benchmarks. info stays null until State() has
// looked the library up in the package.
struct Setup {
    fs::path library = Folder() / "full/Data/Big.data";
    fs::path stripped = Folder() / "stripped.data";
    fs::path site = Folder() / "site";
    fs::path game = Folder() / "game";
    kelp::TMiniResFilePackage package;
    kelp::TImageFilePartInfo* info = nullptr;
};

// Built once, on the first call, and kept until the process ends. The order matters: the library
// must exist before the site is built from it and the stripped copy is made, and MiniVer.db is
// read from the site just built. A failed lookup aborts, because MergeEveryPart uses info without
// checking it.
Setup& State() {
    static Setup* setup = [] {
        auto* s = new Setup;
        fs::create_directories(s->library.parent_path());
        WriteLibrary(s->library);
        const kelp::MiniSiteInput inputs[] = {{std::string(kName), s->library}};
        kelp::BuildMiniSite(inputs, s->site, "");
        kelp::StripImageLibrary(s->library, s->stripped);
        s->package.LoadPackageFromFile(s->site / "MiniVer.db", "");
        if (!s->package.TryGetImagePartInfo(kName, s->info))
            std::abort();
        return s;
    }();
    return *setup;
}

// Takes the size from the end position, then reads the whole file in one call. It runs inside the
// timed part of the merge, so reading the parts counts.
kelp::Bytes ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    in.seekg(0, std::ios::end);
    kelp::Bytes data(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return data;
}

void MergeEveryPart(benchmark::State& state) {
    Setup& s = State();
    const kelp::GamePathResolver site(s.site);
    for (auto _ : state) {
        // Each pass needs a new stripped copy, since a part merged earlier would count as present
        // and fail the check below. Making that copy is not timed.
        state.PauseTiming();
        fs::remove_all(s.game);
        fs::create_directories(s.game / "Data");
        fs::copy_file(s.stripped, s.game / "Data/Big.data");
        const kelp::GamePathResolver game(s.game);
        state.ResumeTiming();
        for (std::int32_t p = 0; p < s.info->PartCount(); ++p) {
            std::int32_t first = 0, last = 0;
            s.info->GetPartIndex(p, first, last);
            const kelp::Bytes part = ReadFile(site.Resolve(kelp::SitePartPath(kName, p)));
            if (!kelp::MergeImagePart(game, kName, first, last, s.info->ImageCount(),
                                      s.info->Format(), part, s.info->DataHeader()))
                state.SkipWithError("a part was present already");
        }
    }
    // Both benchmarks count kLibrarySize per pass, so the throughput ratio is simply cp's time
    // divided by the merge's time.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLibrarySize));
}

// The timed part is the whole command, with the start of the shell and of cp. The old copy is
// removed off the clock, so cp creates a new file on each pass.
void CpSameBytes(benchmark::State& state) {
    Setup& s = State();
    const fs::path copy = Folder() / "copy.data";
    const std::string command = "cp '" + s.library.string() + "' '" + copy.string() + "'";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(copy);
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("cp failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLibrarySize));
}

// One merge per repetition. Real time is used because cp works in a child process, whose CPU time
// this process's own clock would miss.
BENCHMARK(MergeEveryPart)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK(CpSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> args = kelp::bench::WithInterleaving(argc, argv);
    int count = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    const fs::space_info space = fs::space(fs::temp_directory_path());
    // 6 x 256 MiB is 1.5 GiB. The check comes before State(), so when it fails nothing has been
    // written and there is nothing to remove.
    if (space.available < 6 * kLibrarySize) {
        std::cerr << "image_merge_bench needs 1.5 GiB free in " << fs::temp_directory_path()
                  << "\n";
        return 1;
    }
    // Writes the library, site and stripped copy now, so that the first benchmark does not pay for
    // them.
    State();
    kelp::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("MergeEveryPart", "CpSameBytes",
                        "merging every part of a 256 MiB .data library / cp of the library "
                        "(throughput)",
                        0.7);
    fs::remove_all(Folder());
    benchmark::Shutdown();
    return 0;
}
