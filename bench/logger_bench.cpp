// TLogger.AddLog from 4 threads, 1,000,000 lines in all, against spdlog's plain synchronous file
// logger writing the same lines with the same prefix. Each run lasts until the last line is in
// its file; reported as a speed ratio (goal: at least 1.0). Then the peak memory a burst of those
// lines adds to a fresh process, for each logger: TLogger writes a queue early once it passes
// TLoggerThread::kEarlyWriteBytes and holds producers back at kMaxQueuedBytes, and this shows
// what that bound comes to.

#include "base/logger.h"
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <spawn.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Passed to posix_spawn in BurstGrowthKiB, so that the child gets this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// kLines must divide evenly by kThreads. Here each thread writes 250,000 lines; a remainder would
// be dropped by the integer division in Produce, and the line counts would then report missing
// lines.
constexpr int kThreads = 4;
constexpr int kLines = 1'000'000;

// Lines like the launcher's own: downloads, sockets, updates.
const std::vector<std::string>& Messages() {
    // 1000 messages of four kinds in turn, two with Chinese text and two in plain ASCII, so both
    // loggers also handle characters outside ASCII.
    static const std::vector<std::string> messages = [] {
        std::vector<std::string> out;
        for (int i = 0; i < 1000; ++i) {
            switch (i % 4) {
            case 0:
                out.push_back("下载失败: http://res.example.com/Data/Prguse.wzl" +
                              std::to_string(i) + " 错误 10060");
                break;
            case 1:
                out.push_back("socket error " + std::to_string(10000 + i) + " on client " +
                              std::to_string(i % 7));
                break;
            case 2:
                out.push_back("update item " + std::to_string(i) + " done, 2048576 bytes");
                break;
            default:
                out.push_back("服务器列表读取成功 (" + std::to_string(i) + ")");
            }
        }
        return out;
    }();
    return messages;
}

fs::path Folder() {
    static const fs::path folder =
        fs::temp_directory_path() / ("kelp-logger-bench-" + std::to_string(::getpid()));
    return folder;
}

template <typename Log> void Produce(Log log) {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &log] {
            const auto& messages = Messages();
            for (int i = t * (kLines / kThreads); i < (t + 1) * (kLines / kThreads); ++i)
                log(messages[static_cast<std::size_t>(i) % messages.size()]);
        });
    for (auto& thread : threads)
        thread.join();
}

// Counts CR LF pairs, in UTF-16LE or in 8-bit text.
std::size_t LinesIn(const fs::path& file, bool utf16) {
    std::ifstream in(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The length of 4 is given because the pattern contains zero bytes; built from the literal
    // alone, the view would end after "\r".
    const std::string_view eol = utf16 ? std::string_view("\r\0\n\0", 4) : "\r\n";
    std::size_t lines = 0;
    for (std::size_t at = text.find(eol); at != std::string::npos; at = text.find(eol, at + 1))
        ++lines;
    return lines;
}

// Each pass starts with no log folder, so the files left after the loop come from the last pass
// alone and must hold exactly kLines lines. Stop() is inside the timed part, so the time covers
// the writing of lines still queued.
void KelpAddLog(benchmark::State& state) {
    const fs::path folder = Folder() / "kelp";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(folder);
        state.ResumeTiming();
        kelp::TLoggerThread::Start(folder);
        Produce([](const std::string& message) { kelp::TLogger::AddLog(message); });
        kelp::TLoggerThread::Stop();
    }
    std::size_t lines = 0;
    // Adds up the files found in the folder, so the check does not depend on their names or
    // number.
    for (const auto& entry : fs::directory_iterator(folder))
        lines += LinesIn(entry.path(), true);
    if (lines != kLines)
        state.SkipWithError("lines missing from the log");
    state.SetItemsProcessed(state.iterations() * kLines);
}

// The logger is registered under the name "bench", and spdlog throws if a name is registered
// twice, so callers must drop it before asking for another. The mt sink has a lock, which the four
// producer threads need. The line end is set to CR LF because LinesIn counts those pairs.
std::shared_ptr<spdlog::logger> SpdlogSync(const fs::path& file) {
    auto logger = spdlog::basic_logger_mt("bench", file.string(), true);
    logger->set_formatter(std::make_unique<spdlog::pattern_formatter>(
        "[%H:%M:%S] %v", spdlog::pattern_time_type::local, "\r\n"));
    return logger;
}

void SpdlogSyncFile(benchmark::State& state) {
    const fs::path file = Folder() / "spdlog" / "bench.log";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(file.parent_path());
        state.ResumeTiming();
        auto logger = SpdlogSync(file);
        // The logger has no queue, so when Produce returns each line has already been handed to
        // the sink.
        Produce([&logger](const std::string& message) { logger->info(message); });
        // The file closes with the sink, its buffer written.
        spdlog::drop("bench");
        // drop released the registry's reference; this releases the last one, which destroys the
        // sink and closes the file while the clock still runs.
        logger.reset();
    }
    if (LinesIn(file, false) != kLines)
        state.SkipWithError("lines missing from the log");
    state.SetItemsProcessed(state.iterations() * kLines);
}

// VmHWM of this process, in KiB.
long PeakKiB() {
    // Takes the number after the label: from "VmHWM:  5120 kB", stol skips the blanks, reads 5120
    // and stops at the unit. The result is -1 if the line is not found.
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// One burst in this fresh process: prints how much its peak memory grew.
int Burst(const std::string& which) {
    const fs::path folder = Folder() / ("burst-" + which);
    fs::remove_all(folder);
    // The peak never goes down during a process's life, so the growth is the later reading minus
    // this one. That is also why each burst needs its own process.
    const long before = PeakKiB();
    if (which == "kelp") {
        kelp::TLoggerThread::Start(folder);
        Produce([](const std::string& message) { kelp::TLogger::AddLog(message); });
        kelp::TLoggerThread::Stop();
    } else {
        auto logger = SpdlogSync(folder / "bench.log");
        Produce([&logger](const std::string& message) { logger->info(message); });
        spdlog::drop("bench");
    }
    // The parent reads this number from the child's standard output, so nothing else may be
    // printed there.
    std::cout << PeakKiB() - before << "\n";
    // Folder() contains the child's own process id, so this leaves the parent's files alone.
    fs::remove_all(Folder());
    return 0;
}

// Runs this program again for one burst, so the peak is the burst's alone.
long BurstGrowthKiB(const char* self, const std::string& which) {
    int out[2];
    if (::pipe(out) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These steps run in the child in the order they were added: the pipe's write end becomes
    // standard output, then the read end is closed.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string flag = "--burst=" + which;
    char* argv[] = {const_cast<char*>(self), flag.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char buffer[256];
    // read returns 0 only when no write end is left open. The parent has closed its own above, so
    // the loop ends when the child exits.
    for (ssize_t n; spawned == 0 && (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    // If the spawn failed, the test stops at the first condition and does not wait for a child
    // that never existed. Each failure gives -1, which main prints as "not measured".
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0 || text.empty())
        return -1;
    return std::stol(text);
}

// One pass already writes a million lines, so each repetition is a single pass.
BENCHMARK(KelpAddLog)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(7);
BENCHMARK(SpdlogSyncFile)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(7);

} // namespace

int main(int argc, char** argv) {
    const std::string burstFlag = "--burst=";
    // Handled before the benchmark library sees the arguments, as the flag is meant for this
    // program alone.
    if (argc == 2 && std::string(argv[1]).rfind(burstFlag, 0) == 0) {
        // Built before Burst takes its first reading, so the messages do not count as growth
        // caused by the logger.
        Messages();
        return Burst(std::string(argv[1]).substr(burstFlag.size()));
    }
    std::vector<char*> args = kelp::bench::WithInterleaving(argc, argv);
    int count = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    Messages();
    kelp::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("KelpAddLog", "SpdlogSyncFile",
                        "speed ratio TLogger.AddLog / spdlog synchronous file logger", 1.0);
    // /proc/self/exe names the running program, whatever path it was started by. Each logger gets
    // its own new process, so neither burst raises the peak of the other.
    for (const char* which : {"kelp", "spdlog"}) {
        const long growth = BurstGrowthKiB("/proc/self/exe", which);
        std::cout << "peak memory growth of a burst of " << kLines << " lines, "
                  << (which == std::string("kelp") ? "TLogger" : "spdlog synchronous") << ": "
                  << (growth < 0 ? std::string("not measured") : std::to_string(growth) + " KiB")
                  << "\n";
    }
    fs::remove_all(Folder());
    benchmark::Shutdown();
    return 0;
}
