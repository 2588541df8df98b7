#include "launcher/core/server_list_retrieval.h"

#include "base/format_error.h"
#include "base/game_path.h"
#include "format/serverlist/server_list_text.h"
#include "net/http_client.h"
#include "platform/process.h"

#include <chrono>
#include <sstream>

namespace kelp::launcher {
namespace {

// Our own wording of the status and log texts.
constexpr const char* kMainFailed = "获取主服务器列表信息失败,正在尝试获取1号备用列表";
constexpr const char* kBackup1Failed = "获取1号备用服务器列表信息失败,正在尝试获取2号备用列表";
constexpr const char* kAllFailed = "无法获取服务器列表...";
constexpr const char* kNoServer = "服务器列表为空，请稍后再试或联系游戏管理员";
constexpr const char* kListReady = "服务器列表已更新，请选择服务器";
constexpr const char* kFetchLabel = "获取服务器列表";

// A server list is a few hundred KiB at most; a ping page is tiny.
constexpr std::size_t kMaxListBytes = 16 << 20, kMaxPingBytes = 64 << 10;

net::HttpOptions Options(const std::atomic<bool>* stop, bool noCache, std::size_t maxBody) {
    net::HttpOptions options;
    options.noCache = noCache;
    options.maxBody = maxBody;
    if (stop)
        options.progress = [stop](std::int64_t, std::int64_t) { return !stop->load(); };
    return options;
}

// A fresh document from the text, with the game defaults it sets; the caller keeps it only
// when everything here succeeded.
void ApplyDocument(const ServerListRequest& request, const std::string& text, TServerInfo& doc,
                   ServerListResult& result, const LogWriter& log) {
    // a page without a list (a portal, a parking page) is no list: the backups are tried
    if (FindServerListPayload(text).empty())
        throw FormatError("the page holds no server list");
    doc.LoadFromString(text);

    if (doc.EnabledMini() && !doc.MiniURL().empty())
        result.resourceSite = ChooseFastestSite(doc.MiniURL(), log, request.stop);

    GameSettings settings = request.settings;
    settings.fullScreen = doc.FullScreen();
    settings.verticalSync = doc.VBlank();
    settings.acceleration3D = doc.Do3D();
    if (doc.DisplaySize() == TDisplaySize::ds1024) {
        settings.width = 1024;
        settings.height = 768;
    } else if (doc.DisplaySize() == TDisplaySize::ds800) {
        settings.width = 800;
        settings.height = 600;
    }
    ReadSettingsFile(settings, request.settingsFile, request.screenModes);
    result.settings = settings;

    const std::filesystem::path list = platform::CreateTemporaryFile(".dat");
    try {
        doc.SecurityFiles().SaveToFile(list.string());
    } catch (...) {
        std::error_code ec;
        std::filesystem::remove(list, ec);
        throw;
    }
    result.securityListPath = list.string();
}

bool FetchOne(const ServerListRequest& request, const std::string& address,
              ServerListResult& result, const LogWriter& log) {
    if (address.empty())
        return false;
    ServerListResult attempt;
    attempt.document = std::make_unique<TServerInfo>();
    try {
        const net::HttpResponse response =
            net::Get(address, Options(request.stop, true, kMaxListBytes));
        if (response.status < 200 || response.status > 299)
            throw net::HttpError("HTTP status " + std::to_string(response.status) + " from " +
                                 address);
        // the list itself is Base64 between markers: the page needs no code-page conversion
        ApplyDocument(request, response.body, *attempt.document, attempt, log);
        const GamePathResolver game(request.gameFolder);
        std::filesystem::create_directories(game.Resolve(attempt.document->ResFolder()));
        result = std::move(attempt);
        return true;
    } catch (const std::exception& e) {
        if (!attempt.securityListPath.empty()) {
            std::error_code ec;
            std::filesystem::remove(attempt.securityListPath, ec);
        }
        if (log)
            log(std::string(kFetchLabel) + ":" + e.what());
        return false;
    }
}

} // namespace

void LoadBuiltInList(TServerInfo& document) {
    struct BuiltIn {
        const char *group, *name, *host;
    };
    static constexpr BuiltIn kServers[] = {
        {"本机测试", "本机一区", "127.0.0.1"},
        {"本机测试", "本机二区", "127.0.0.1"},
        {"本机测试", "局域网区", "localhost"},
    };
    document.SetResFolder("Resource\\");
    for (const BuiltIn& s : kServers) {
        TServerItem& item = document.ServerList().Add();
        item.SetGroupName(s.group);
        item.SetDisplayName(s.name);
        item.SetHost(s.host);
        item.SetPort(7000);
        item.SetImageIndex(1);
    }
}

ServerListResult RetrieveServerList(const ServerListRequest& request, const StatusPrinter& print,
                                    const LogWriter& log) {
    ServerListResult result;
    result.document = std::make_unique<TServerInfo>();
    result.settings = request.settings;
    const auto& lists = request.lists;
    if (lists[0].empty() || lists[0] == kLocalList) {
        LoadBuiltInList(*result.document);
        ReadSettingsFile(result.settings, request.settingsFile, request.screenModes);
        result.usable = true;
        return result;
    }
    if (!FetchOne(request, lists[0], result, log)) {
        print(TMessageType::mtNormal, kMainFailed);
        if (!FetchOne(request, lists[1], result, log)) {
            print(TMessageType::mtNormal, kBackup1Failed);
            if (!FetchOne(request, lists[2], result, log))
                print(TMessageType::mtNormal, kAllFailed);
        }
    }
    result.usable = result.document->ServerList().Count() > 0;
    if (result.usable)
        print(TMessageType::mtNormal, kListReady);
    else
        print(TMessageType::mtError, kNoServer);
    return result;
}

std::string ChooseFastestSite(const std::string& miniUrl, const LogWriter& log,
                              const std::atomic<bool>* stop) {
    std::istringstream lines(miniUrl);
    std::string line, best;
    long long bestTime = -1;
    while (std::getline(lines, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.empty())
            continue;
        const std::string base = line.back() == '/' ? line : line + "/";
        const auto start = std::chrono::steady_clock::now();
        long long elapsed = -1;
        try {
            const long status =
                net::Get(base + "Resources/Ping", Options(stop, false, kMaxPingBytes)).status;
            if (status == 200 || status == 404)
                elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count();
        } catch (const std::exception& e) {
            if (log)
                log(std::string("资源站点无法连接:") + e.what());
        }
        if (elapsed >= 0 && (bestTime < 0 || elapsed <= bestTime)) {
            bestTime = elapsed;
            best = base;
        }
    }
    return best;
}

} // namespace kelp::launcher
