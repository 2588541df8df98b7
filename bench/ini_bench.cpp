// TFastIniFile loading a 50,000-key file and reading 10,000 of its keys, against QSettings in
// INI format doing the same with a UTF-8 copy of the same content. Every run opens a fresh copy
// of the file, so neither side can answer from an earlier run. Reported as a speed ratio (goal:
// at least 2.0).

#include "base/fast_ini_file.h"
#include "base/utf.h"
#include "ratio_reporter.h"

#include <QSettings>
#include <QString>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// 50 sections of 1000 keys make the 50,000 keys of the file.
constexpr int kSections = 50;
constexpr int kKeysPerSection = 1000;
constexpr int kReads = 10'000;

// Named after the process id so that runs at the same time do not share files. main creates the
// directory.
fs::path Folder() {
    static const fs::path folder =
        fs::temp_directory_path() / ("kelp-ini-bench-" + std::to_string(::getpid()));
    return folder;
}

// Content() and Keys() both take their names from here and from KeyName, so a change of format
// reaches the file and the lookups together.
std::string SectionName(int s) {
    return "Server" + std::to_string(s);
}
std::string KeyName(int k) {
    return "Item" + std::to_string(k);
}

// No commas, backslashes or quotes: QSettings would read those as lists and escapes.
std::string Content() {
    // Each value holds two numbers around some text with Chinese characters. Section 1, key 2
    // gives "Item2=7921 窗口 1024x768 2", as 1 * 7919 + 2 is 7921 and 2 % 3 is 2.
    std::string text = "; generated for the benchmark\r\n";
    for (int s = 0; s < kSections; ++s) {
        text += "[" + SectionName(s) + "]\r\n";
        for (int k = 0; k < kKeysPerSection; ++k)
            text += KeyName(k) + "=" + std::to_string(s * 7919 + k) + " 窗口 1024x768 " +
                    std::to_string(k % 3) + "\r\n";
        text += "\r\n";
    }
    return text;
}

// Spread over every section, the same for both sides.
const std::vector<std::pair<std::string, std::string>>& Keys() {
    // A linear congruential generator with a fixed start, so the list is the same on each run. The
    // unsigned product wraps at 2^32 by design.
    static const auto keys = [] {
        std::vector<std::pair<std::string, std::string>> out;
        std::uint32_t x = 12345;
        for (int i = 0; i < kReads; ++i) {
            x = x * 1103515245u + 12345u;
            // The shifts drop the low bits, which repeat after short periods in such a generator.
            // The first x is 3554416254, which gives section 38 and key 236. A pair may come up
            // more than once.
            const int s = static_cast<int>((x >> 8) % kSections);
            const int k = static_cast<int>((x >> 16) % kKeysPerSection);
            out.emplace_back(SectionName(s), KeyName(k));
        }
        return out;
    }();
    return keys;
}

void WriteFile(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Written once, on the first call, and afterwards used as the source for FreshCopy. Folder() must
// exist by then, because an ofstream does not create directories.
const fs::path& Utf16File() {
    static const fs::path file = [] {
        const kelp::Bytes bytes = kelp::Utf16LeBytes(Content());
        const fs::path f = Folder() / "master16.ini";
        WriteFile(f, std::string(bytes.begin(), bytes.end()));
        return f;
    }();
    return file;
}

// The same text as the UTF-16 master, left in UTF-8 for QSettings.
const fs::path& Utf8File() {
    static const fs::path file = [] {
        const fs::path f = Folder() / "master8.ini";
        WriteFile(f, Content());
        return f;
    }();
    return file;
}

// The run number starts at 0 again each time the library calls a benchmark function, so names come
// back; overwrite_existing lets the new copy replace the old one instead of throwing.
fs::path FreshCopy(const fs::path& master, const char* name, std::int64_t run) {
    const fs::path copy = Folder() / (name + std::to_string(run) + ".ini");
    fs::copy_file(master, copy, fs::copy_options::overwrite_existing);
    return copy;
}

void FastIniFile(benchmark::State& state) {
    std::int64_t run = 0;
    // Adds up the lengths of the values. A missing key gives the empty default and adds 0, so a
    // total of 0 means that no lookup found anything.
    std::size_t total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path file = FreshCopy(Utf16File(), "kelp", run++);
        state.ResumeTiming();
        // Opened and destroyed within the timed part, so loading the file counts along with the
        // 10,000 reads.
        kelp::TFastIniFile ini(file);
        for (const auto& [section, key] : Keys())
            total += ini.ReadString(section, key, "").size();
    }
    if (total == 0)
        state.SkipWithError("nothing read");
    benchmark::DoNotOptimize(total);
}

void QSettingsIni(benchmark::State& state) {
    // The QString keys are made ahead of the loop, so converting them is not charged to QSettings.
    // The slash is how QSettings separates the section from the key.
    std::vector<QString> keys;
    for (const auto& [section, key] : Keys())
        keys.push_back(QString::fromStdString(section + "/" + key));
    std::int64_t run = 0;
    qsizetype total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path file = FreshCopy(Utf8File(), "qt", run++);
        state.ResumeTiming();
        QSettings settings(QString::fromStdString(file.string()), QSettings::IniFormat);
        for (const QString& key : keys)
            total += settings.value(key).toString().size();
    }
    if (total == 0)
        state.SkipWithError("nothing read");
    benchmark::DoNotOptimize(total);
}

// Each of the 7 repetitions runs for at least half a second of real time.
BENCHMARK(FastIniFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5)->Repetitions(7);
BENCHMARK(QSettingsIni)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5)->Repetitions(7);

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> args = kelp::bench::WithInterleaving(argc, argv);
    int count = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    // The folder comes first, as both master files are written into it. Calling the three
    // functions here fills their statics, so none of that work falls into a timed loop.
    fs::create_directories(Folder());
    Utf16File();
    Utf8File();
    Keys();
    kelp::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("FastIniFile", "QSettingsIni", "speed ratio TFastIniFile / QSettings INI",
                        2.0);
    // Also removes the numbered copies, which the benchmarks leave behind.
    fs::remove_all(Folder());
    benchmark::Shutdown();
    return 0;
}
