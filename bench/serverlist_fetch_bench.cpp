// Fetching and applying a 10,000-server list from nginx on loopback, as the launcher does at
// start-up (download, decode, settings, protected-file list, tree and drop-down filled), against
// a plain libcurl fetch of the same page in this process plus our decoder alone (goal: at most
// 1.2 times the baseline).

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
#include <QComboBox>
#include <QHash>
#include <QTreeWidget>
#include <curl/curl.h>

#include <fstream>
#include <memory>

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

std::size_t Append(char* data, std::size_t size, std::size_t count, void* text) {
    static_cast<std::string*>(text)->append(data, size * count);
    return size * count;
}

// The page as libcurl fetches it in process, with nothing of ours on the way.
std::string FetchPage(benchmark::State& state, const std::string& url) {
    std::string text;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &text);
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (code != CURLE_OK)
        state.SkipWithError("libcurl fetch failed");
    return text;
}

// What a program would do with libcurl alone: a fresh easy handle per fetch, the page into
// memory, then our decoder.
void LibcurlAndDecode(benchmark::State& state) {
    const std::string url = web->Url("/list.html");
    for (auto _ : state) {
        TServerInfo info;
        info.LoadFromString(FetchPage(state, url));
        benchmark::DoNotOptimize(info.ServerList().Count());
    }
}

// The same, then the least a program must do to show the list: a plain tree of groups and
// servers and a plain drop-down, texts only. The floor that FetchAndApply's views stand on.
void LibcurlDecodeAndPlainViews(benchmark::State& state) {
    const std::string url = web->Url("/list.html");
    std::unique_ptr<QTreeWidget> tree;
    std::unique_ptr<QComboBox> combo;
    for (auto _ : state) {
        state.PauseTiming();
        tree = std::make_unique<QTreeWidget>();
        combo = std::make_unique<QComboBox>();
        state.ResumeTiming();
        TServerInfo info;
        info.LoadFromString(FetchPage(state, url));
        QHash<QString, QTreeWidgetItem*> groups;
        QList<QTreeWidgetItem*> top;
        QStringList names;
        const TServerList& servers = info.ServerList();
        names.reserve(servers.Count());
        for (int i = 0; i < servers.Count(); ++i) {
            const QString group = QString::fromStdString(servers[i].GroupName());
            QTreeWidgetItem*& node = groups[group];
            if (!node) {
                node = new QTreeWidgetItem(QStringList(group));
                top.append(node);
            }
            names.append(QString::fromStdString(servers[i].DisplayName()));
            new QTreeWidgetItem(node, QStringList(names.back()));
        }
        tree->addTopLevelItems(top);
        tree->expandAll();
        combo->addItems(names);
    }
}

BENCHMARK(FetchAndApply)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(5);
BENCHMARK(FetchOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(5);
BENCHMARK(ShowOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(LibcurlAndDecode)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(5);
BENCHMARK(LibcurlDecodeAndPlainViews)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> args = kelp::bench::WithInterleaving(argc, argv);
    int count = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    curl_global_init(CURL_GLOBAL_DEFAULT);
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
    reporter.PrintTimeRatio("FetchAndApply", "LibcurlAndDecode",
                            "fetch and apply / libcurl fetch and decode, in process", 1.2);
    // the same work on both sides: no views filled
    reporter.PrintTimeRatio("FetchOnly", "LibcurlAndDecode",
                            "fetch alone / libcurl fetch and decode, in process", 1.2);
    reporter.PrintTimeRatio("FetchAndApply", "LibcurlDecodeAndPlainViews",
                            "fetch and apply / libcurl fetch, decode and plain views", 1.2);
    reporter.PrintTimeRatio(
        "LibcurlDecodeAndPlainViews", "LibcurlAndDecode",
        "floor: libcurl fetch, decode and plain views / libcurl fetch and decode");
    benchmark::Shutdown();
    return 0;
}
