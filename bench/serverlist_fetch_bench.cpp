// Fetching and applying a 10,000-server list from nginx on loopback, as the launcher does at
// start-up (download, decode, settings, protected-file list, tree and drop-down filled), against
// the curl program fetching the same document plus our decoder alone.

#include "demo_skin.h"
#include "format/serverlist/server_info.h"
#include "format/serverlist/server_list_text.h"
#include "launcher/core/server_display.h"
#include "launcher/core/server_list_retrieval.h"
#include "nginx_server.h"
#include "ratio_reporter.h"
#include "skin/prepare_application.h"
#include "skin/server_views.h"
#include "temp_folder.h"

#include <QApplication>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

using namespace kelp;

test::NginxServer* web = nullptr;
test::TempFolder* scratch = nullptr;

std::string BigList() {
    TServerInfo info;
    for (int i = 0; i < 10000; ++i) {
        TServerItem& s = info.ServerList().Add();
        s.SetGroupName("第" + std::to_string(i / 100) + "大区");
        s.SetDisplayName("服务器 " + std::to_string(i));
        s.SetServerName("S" + std::to_string(i));
        s.SetHost("10.0." + std::to_string(i / 256 % 256) + "." + std::to_string(i % 256));
        s.SetPort(7000 + i % 100);
        s.SetKey(std::to_string(i));
    }
    return ServerListPage(EncodeServerList(info));
}

void FetchAndApply(benchmark::State& state) {
    launcher::ServerListRequest request;
    request.lists = {web->Url("/list.html"), "", ""};
    request.gameFolder = scratch->Path();
    request.settingsFile = scratch->Path() / "settings.ini";
    std::unique_ptr<skin::TuTreeView> tree;
    std::unique_ptr<skin::TuServerCombobox> combo;
    for (auto _ : state) {
        // at start-up the views are empty: clearing the last round's is not the launcher's work
        state.PauseTiming();
        tree = std::make_unique<skin::TuTreeView>();
        combo = std::make_unique<skin::TuServerCombobox>();
        state.ResumeTiming();
        launcher::ServerListResult result = launcher::RetrieveServerList(
            request, [](auto, const auto&) {}, nullptr);
        if (!result.usable)
            state.SkipWithError("no list");
        launcher::FillServerTree(*tree, *result.document);
        launcher::FillServerCombobox(*combo, *result.document);
        state.PauseTiming();
        std::filesystem::remove(result.securityListPath);
        state.ResumeTiming();
    }
}

// The two halves of FetchAndApply, to see where its time goes.
void FetchOnly(benchmark::State& state) {
    launcher::ServerListRequest request;
    request.lists = {web->Url("/list.html"), "", ""};
    request.gameFolder = scratch->Path();
    request.settingsFile = scratch->Path() / "settings.ini";
    for (auto _ : state) {
        launcher::ServerListResult result = launcher::RetrieveServerList(
            request, [](auto, const auto&) {}, nullptr);
        std::filesystem::remove(result.securityListPath);
    }
}

void ShowOnly(benchmark::State& state) {
    TServerInfo info;
    info.LoadFromString(BigList());
    skin::TuTreeView tree;
    skin::TuServerCombobox combo;
    for (auto _ : state) {
        launcher::FillServerTree(tree, info);
        launcher::FillServerCombobox(combo, info);
    }
}

void CurlAndDecode(benchmark::State& state) {
    const std::string file = (scratch->Path() / "curl.html").string();
    const std::string command = "curl -s -o '" + file + "' '" + web->Url("/list.html") + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("curl failed");
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        TServerInfo info;
        info.LoadFromString(text.str());
        benchmark::DoNotOptimize(info.ServerList().Count());
    }
}

BENCHMARK(FetchAndApply)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(5);
BENCHMARK(FetchOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(ShowOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(CurlAndDecode)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> args = kelp::bench::WithInterleaving(argc, argv);
    int count = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    kelp::skin::PrepareApplication();
    QApplication app(count, args.data());
    test::NginxServer server;
    test::TempFolder folder;
    web = &server;
    scratch = &folder;
    const std::string page = BigList();
    std::ofstream(server.Root() / "list.html", std::ios::binary) << page;
    std::cout << "server list: 10000 servers, " << page.size() << " bytes\n";
    kelp::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("FetchAndApply", "CurlAndDecode", "fetch and apply / curl and decode",
                            1.2);
    benchmark::Shutdown();
    return 0;
}
