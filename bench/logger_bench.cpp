// TLogger.AddLog from 4 threads, 1,000,000 lines in all, against spdlog's asynchronous logger
// (its default queue and one worker) writing the same lines with the same prefix. Each run lasts
// until the last line is in its file; reported as a speed ratio (goal: at least 1.0).

#include "base/logger.h"
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kThreads = 4;
constexpr int kLines = 1'000'000;

// Lines like the launcher's own: downloads, sockets, updates.
const std::vector<std::string>& Messages() {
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
    const std::string_view eol = utf16 ? std::string_view("\r\0\n\0", 4) : "\r\n";
    std::size_t lines = 0;
    for (std::size_t at = text.find(eol); at != std::string::npos; at = text.find(eol, at + 1))
        ++lines;
    return lines;
}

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
    for (const auto& entry : fs::directory_iterator(folder))
        lines += LinesIn(entry.path(), true);
    if (lines != kLines)
        state.SkipWithError("lines missing from the log");
    state.SetItemsProcessed(state.iterations() * kLines);
}

void SpdlogAsync(benchmark::State& state) {
    const fs::path file = Folder() / "spdlog" / "bench.log";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(file.parent_path());
        state.ResumeTiming();
        auto pool = std::make_shared<spdlog::details::thread_pool>(
            spdlog::details::default_async_q_size, 1);
        auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(file.string(), true);
        auto logger = std::make_shared<spdlog::async_logger>("bench", sink, pool,
                                                             spdlog::async_overflow_policy::block);
        logger->set_formatter(std::make_unique<spdlog::pattern_formatter>(
            "[%H:%M:%S] %v", spdlog::pattern_time_type::local, "\r\n"));
        Produce([&logger](const std::string& message) { logger->info(message); });
        // The pool drains its queue before its worker ends; the file closes with the sink.
        logger.reset();
        pool.reset();
        sink.reset();
    }
    if (LinesIn(file, false) != kLines)
        state.SkipWithError("lines missing from the log");
    state.SetItemsProcessed(state.iterations() * kLines);
}

BENCHMARK(KelpAddLog)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(7);
BENCHMARK(SpdlogAsync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(7);

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> args = kelp::bench::WithInterleaving(argc, argv);
    int count = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    Messages();
    kelp::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("KelpAddLog", "SpdlogAsync", "speed ratio TLogger.AddLog / spdlog async",
                        1.0);
    fs::remove_all(Folder());
    benchmark::Shutdown();
    return 0;
}
