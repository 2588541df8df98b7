// The resource service under 30 simulated micro clients that each ask for all 2,000 parts of
// 20 image libraries in their own random order, against nginx's raw rate for the same part
// files fetched by curl with as many parallel transfers as the service has workers. Ours is the
// time from the clients' first request to the last library update announced (every part
// merged and confirmed by every client); curl's is its whole run. Reported as a throughput
// ratio (goal: at least 0.7 of curl's), beside what bounds that ratio on this machine: the
// merges alone, the confirmation rounds alone, and the clients' own processor time, which
// shares the cores with the service. Then the service's CPU time while 30 clients stay
// connected and idle for 10 s (goal: at most 1 % of one core).

#include "base/game_path.h"
#include "base/read_stream.h"
#include "format/resources/image_merge.h"
#include "format/resources/mini_res_package.h"
#include "format/resources/mini_site.h"
#include "format/resources/mini_site_builder.h"
#include "image_library_fixture.h"
#include "nginx_server.h"
#include "ratio_reporter.h"
#include "run_program.h"
#include "temp_folder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <random>
#include <regex>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kLibraries = 20;
constexpr int kPartsPerLibrary = 100;
constexpr int kImagesPerPart = 10;
// KELP_BENCH_CLIENTS names another number, to see what the clients' confirmations cost.
const int kClients =
    std::getenv("KELP_BENCH_CLIENTS") ? std::atoi(std::getenv("KELP_BENCH_CLIENTS")) : 30;
constexpr int kWorkers = 16; // 12 normal and 4 important
constexpr const char* kPassword = "bench";

std::string LibraryName(int i) {
    return "Data\\Lib" + std::to_string(i) + ".wzl";
}

struct Site {
    Site() {
        std::vector<kelp::MiniSiteInput> inputs;
        for (int i = 0; i < kLibraries; ++i) {
            const fs::path file =
                folder.Path() / "original" / "Data" / ("Lib" + std::to_string(i) + ".wzl");
            kelp::test::WriteCompleteWzl(
                file, kelp::test::RandomImages(kPartsPerLibrary * kImagesPerPart,
                                               static_cast<std::uint32_t>(i), 4000));
            inputs.push_back({LibraryName(i), file});
        }
        kelp::BuildMiniSite(inputs, server.Root(), kPassword, kImagesPerPart);
        std::ofstream config(folder.Path() / "curl.txt");
        for (int i = 0; i < kLibraries; ++i)
            for (int part = 0; part < kPartsPerLibrary; ++part) {
                std::string path = kelp::SitePartPath(LibraryName(i), part);
                std::replace(path.begin(), path.end(), '\\', '/');
                config << "url = \"" << server.Url("/" + path) << "\"\noutput = \"/dev/null\"\n";
            }
    }
    kelp::test::NginxServer server;
    kelp::test::TempFolder folder{"kelp-microclient-bench-"};
};

Site& TheSite() {
    static Site site;
    return site;
}

// kelp-resource-service with a fresh stripped game folder, until destroyed.
class Service {
public:
    explicit Service(const fs::path& AGame)
        : game_(AGame) {
        fs::remove_all(AGame);
        for (int i = 0; i < kLibraries; ++i) {
            const std::string name = "Data/Lib" + std::to_string(i) + ".wzl";
            kelp::StripImageLibrary(TheSite().folder.Path() / "original" / name, AGame / name);
        }
        int out[2];
        if (::pipe(out) != 0)
            throw std::runtime_error("pipe failed");
        std::vector<std::string> args{KELP_RESOURCE_SERVICE, "--site",  TheSite().server.Url("/"),
                                      "--password",          kPassword, "--game",
                                      AGame.string(),        "--quiet"};
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        std::string text;
        pollfd p{out[0], POLLIN, 0};
        char buffer[256];
        while (
            spawned == 0 &&
            (text.find("package") == std::string::npos || text.find("port") == std::string::npos) &&
            ::poll(&p, 1, 20000) == 1) {
            const ssize_t got = ::read(out[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            text.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(out[0]);
        std::smatch port;
        if (text.find("package ready") == std::string::npos ||
            !std::regex_search(text, port, std::regex("port (\\d+)")))
            throw std::runtime_error("the service did not start: " + text);
        port_ = port[1];
    }
    ~Service() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // The service's CPU time so far.
    double CpuSeconds() const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        double ticks = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i)
            if (i == 14 || i == 15)
                ticks += std::stod(field);
        return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }

    std::string Simulate(std::vector<std::string> AArgs) const {
        const std::vector<std::string> common{
            "--port",     port_,
            "--package",  (TheSite().server.Root() / "MiniVer.db").string(),
            "--password", kPassword,
            "--game",     game_.string(),
            "--original", (TheSite().folder.Path() / "original").string(),
            "--clients",  std::to_string(kClients)};
        AArgs.insert(AArgs.end(), common.begin(), common.end());
        return kelp::bench::RunProgram(KELP_MICROCLIENT, AArgs);
    }

private:
    fs::path game_;
    pid_t pid_ = -1;
    std::string port_;
};

// The simulated clients' own processor time in each run of MergedParts.
std::vector<double>& ClientsCpu() {
    static std::vector<double> seconds;
    return seconds;
}

void MergedParts(benchmark::State& state) {
    for (auto _ : state) {
        const Service service(TheSite().folder.Path() / "game");
        const std::string summary = service.Simulate({"--random", "--duration", "300"});
        std::smatch last;
        if (!std::regex_search(summary, last, std::regex("last reload at ([0-9.]+) s"))) {
            state.SkipWithError(summary.c_str());
            break;
        }
        state.SetIterationTime(std::stod(last[1]));
        std::smatch cpu;
        if (std::regex_search(summary, cpu, std::regex("clients' CPU ([0-9.]+) s")))
            ClientsCpu().push_back(std::stod(cpu[1]));
    }
    state.counters["parts/s"] = benchmark::Counter(kLibraries * kPartsPerLibrary,
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

void CurlParts(benchmark::State& state) {
    const std::string config = (TheSite().folder.Path() / "curl.txt").string();
    for (auto _ : state) {
        const auto start = Clock::now();
        kelp::bench::RunCurl(
            {"-sS", "--parallel", "--parallel-max", std::to_string(kWorkers), "--config", config});
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["parts/s"] = benchmark::Counter(kLibraries * kPartsPerLibrary,
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

// The merges alone, one after the other as the service's merge thread does them, from parts
// already in memory, in a random order: no network, no clients. The ceiling of the ratio.
void MergesAlone(benchmark::State& state) {
    const fs::path original = TheSite().folder.Path() / "original";
    kelp::TMiniResFilePackage package;
    package.LoadPackageFromFile(TheSite().server.Root() / "MiniVer.db", kPassword);
    struct Part {
        kelp::TImageFilePartInfo* info;
        std::int32_t part;
        kelp::Bytes data;
    };
    std::vector<Part> parts;
    const kelp::GamePathResolver site(TheSite().server.Root());
    package.EachImage([&](const std::string&, kelp::TImageFilePartInfo& info) {
        for (std::int32_t part = 0; part < info.PartCount(); ++part)
            parts.push_back(
                {&info, part,
                 kelp::ReadWholeFile(site.Resolve(kelp::SitePartPath(info.FileName(), part)))});
    });
    std::mt19937 random(7);
    std::shuffle(parts.begin(), parts.end(), random);
    const fs::path game = TheSite().folder.Path() / "merge-game";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(game);
        for (int i = 0; i < kLibraries; ++i) {
            const std::string name = "Data/Lib" + std::to_string(i) + ".wzl";
            kelp::StripImageLibrary(original / name, game / name);
        }
        const kelp::GamePathResolver resolver(game);
        state.ResumeTiming();
        const auto start = Clock::now();
        for (const Part& part : parts) {
            std::int32_t first = 0, last = 0;
            part.info->GetPartIndex(part.part, first, last);
            kelp::MergeImagePart(resolver, part.info->FileName(), first, last,
                                 part.info->ImageCount(), part.info->Format(), part.data, {});
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["parts/s"] = benchmark::Counter(kLibraries * kPartsPerLibrary,
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

// The time the clients' confirmations take at the least: every part of a library waits until every
// client has said it reloaded the library after the part before, so a library of 100 parts takes
// 100 rounds of announcement and answers, whatever else is fast. Here only those rounds, over
// loopback sockets with one thread serving and one thread a client as in the service and the
// simulator: each round the server sends each client the 20 libraries' announcements (286
// bytes each) and reads every client's 20 answers. No decoding, no merging, no downloads.
void ConfirmRoundsAlone(benchmark::State& state) {
    constexpr std::size_t kFrame = 286;
    const std::size_t batch = kLibraries * kFrame;
    for (auto _ : state) {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        ::listen(listener, kClients);
        const auto exchange = [batch](int fd, bool sendFirst, int rounds) {
            std::string bytes(batch, '#');
            for (int round = 0; round < rounds; ++round) {
                if (sendFirst && ::send(fd, bytes.data(), batch, MSG_NOSIGNAL) <= 0)
                    return;
                for (std::size_t got = 0; got < batch;) {
                    const ssize_t n = ::recv(fd, bytes.data(), batch - got, 0);
                    if (n <= 0)
                        return;
                    got += static_cast<std::size_t>(n);
                }
                if (!sendFirst && ::send(fd, bytes.data(), batch, MSG_NOSIGNAL) <= 0)
                    return;
            }
        };
        std::vector<std::jthread> clients;
        for (int i = 0; i < kClients; ++i)
            clients.emplace_back([&] {
                const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
                const int one = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
                exchange(fd, false, kPartsPerLibrary);
                ::close(fd);
            });
        std::vector<int> accepted;
        for (int i = 0; i < kClients; ++i)
            accepted.push_back(::accept(listener, nullptr, nullptr));
        std::string bytes(batch, '#');
        const auto start = Clock::now();
        for (int round = 0; round < kPartsPerLibrary; ++round) {
            for (const int fd : accepted)
                ::send(fd, bytes.data(), batch, MSG_NOSIGNAL);
            for (const int fd : accepted)
                for (std::size_t got = 0; got < batch;) {
                    const ssize_t n = ::recv(fd, bytes.data(), batch - got, 0);
                    if (n <= 0)
                        break;
                    got += static_cast<std::size_t>(n);
                }
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        clients.clear();
        for (const int fd : accepted)
            ::close(fd);
        ::close(listener);
    }
    state.counters["parts/s"] = benchmark::Counter(kLibraries * kPartsPerLibrary,
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

#define KELP_MICROCLIENT_BENCH(name)                                                               \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5)

KELP_MICROCLIENT_BENCH(MergedParts);
KELP_MICROCLIENT_BENCH(CurlParts);
KELP_MICROCLIENT_BENCH(MergesAlone);
KELP_MICROCLIENT_BENCH(ConfirmRoundsAlone);

void IdleCpu() {
    const Service service(TheSite().folder.Path() / "idle-game");
    const double before = service.CpuSeconds();
    const auto start = Clock::now();
    service.Simulate({"--idle", "10"});
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = service.CpuSeconds() - before;
    std::cout << "idle service with " << kClients << " clients connected for " << seconds
              << " s: " << cpu * 1000 << " ms of CPU = " << 100 * cpu / seconds
              << " % of one core (goal: at most 1 %)\n";
}

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> args = kelp::bench::WithInterleaving(argc, argv);
    int count = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    TheSite();
    kelp::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("MergedParts", "CurlParts",
                        "throughput ratio parts merged for " + std::to_string(kClients) +
                            " clients / curl fetching them",
                        0.7);
    reporter.PrintRatio("MergesAlone", "CurlParts",
                        "ceiling: throughput ratio merges alone, one after the other / curl");
    reporter.PrintRatio("ConfirmRoundsAlone", "CurlParts",
                        "ceiling: throughput ratio confirmation rounds alone / curl");
    // The clients run on the same cores: their own work (reading every announcement, answering
    // it) bounds how soon the service can finish, even were it to cost nothing.
    if (const std::optional<double> curl = reporter.MedianTime("CurlParts");
        curl && !ClientsCpu().empty()) {
        std::vector<double> cpu = ClientsCpu();
        std::sort(cpu.begin(), cpu.end());
        const double cores = std::thread::hardware_concurrency();
        const double floor = 1000 * cpu[cpu.size() / 2] / cores; // ms
        std::cout << "floor: the " << kClients << " clients' own CPU time " << cpu[cpu.size() / 2]
                  << " s (median) over " << cores << " cores = " << floor
                  << " ms a run at the least; ceiling of the ratio " << *curl / floor << "\n";
    }
    IdleCpu();
    benchmark::Shutdown();
    return 0;
}
