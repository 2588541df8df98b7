/*
 * Tries the operator's list addresses in turn, or fills in a built-in list, and turns the outcome
 * into a document, game settings and a temporary protected-file list. ServerListJob::Execute gives
 * every address its own FetchListJob inside a FirstSuccessJob and moves the result out of the
 * winner; a job whose result is not taken deletes its temporary file when destroyed.
 * ChooseFastestSite works apart from this: its probe threads share a lock, the best site and the
 * failure texts, and are joined before any of these is read.
 */
#include "launcher/core/server_list_retrieval.h"

#include "base/format_error.h"
#include "base/game_path.h"
#include "format/serverlist/server_list_text.h"
#include "launcher/job/job_compositions.h"
#include "net/http_client.h"
#include "platform/process.h"

#include <mutex>
#include <sstream>
#include <thread>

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

// The callback returns false once a stop is requested, which is how a running transfer learns of
// it. A token that can never be stopped gets no callback.
net::HttpOptions Options(std::stop_token stop, bool noCache, std::size_t maxBody) {
    net::HttpOptions options;
    options.noCache = noCache;
    options.maxBody = maxBody;
    if (stop.stop_possible())
        options.progress = [stop](std::int64_t, std::int64_t) { return !stop.stop_requested(); };
    return options;
}

// One address: the page fetched, its list decoded and the game defaults it sets applied. The
// result is kept only when all of it succeeded.
class FetchListJob : public Job {
public:
    FetchListJob(const ServerListRequest& request, std::string address)
        : Job(kFetchLabel)
        , request_(request)
        , address_(std::move(address)) {}
    ~FetchListJob() override {
        // a protected-file list written for a document that was not kept
        if (!kept_ && !result_.securityListPath.empty()) {
            // The overload with an error code does not throw for a file that cannot be removed; an
            // exception leaving a destructor would end the program.
            std::error_code ec;
            std::filesystem::remove(result_.securityListPath, ec);
        }
    }
    // Moves the result out, so call it once. From here on the temporary file belongs to the caller
    // and the destructor leaves it alone.
    ServerListResult Take() {
        kept_ = true;
        return std::move(result_);
    }

protected:
    // Throws on an empty address, a status outside 200 to 299 or a page without a list. The
    // document is stored last, so a job that failed on the way never carries one.
    void Execute(JobContext& context) override {
        if (address_.empty())
            throw FormatError("no address");
        net::HttpOptions options = Options(context.Stop(), true, kMaxListBytes);
        options.totalTimeoutSeconds = request_.timeoutSeconds;
        const net::HttpResponse response = net::Get(address_, options);
        if (response.status < 200 || response.status > 299)
            throw net::HttpError("HTTP status " + std::to_string(response.status) + " from " +
                                 address_);
        // the list itself is Base64 between markers: the page needs no code-page conversion
        auto doc = std::make_shared<TServerInfo>();
        Apply(response.body, *doc);
        const GamePathResolver game(request_.gameFolder);
        std::filesystem::create_directories(game.Resolve(doc->ResFolder()));
        result_.document = std::move(doc);
    }

private:
    void Apply(const std::string& text, TServerInfo& doc) {
        // a page without a list (a portal, a parking page) is no list: the backups are tried
        if (FindServerListPayload(text).empty())
            throw FormatError("the page holds no server list");
        doc.LoadFromString(text);

        // Later sources override earlier ones: the request's values, then the document's, then the
        // settings file. With 1280x720 in the request, a ds1024 document makes it 1024x768 before
        // the file is read, while a size other than ds1024 or ds800 leaves 1280x720.
        GameSettings settings = request_.settings;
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
        ReadSettingsFile(settings, request_.settingsFile, request_.screenModes);
        result_.settings = settings;

        const std::filesystem::path list = platform::CreateTemporaryFile(".dat");
        // Stored before saving, so that the destructor still finds the file if SaveToFile throws.
        result_.securityListPath = list.string(); // removed with the job unless kept
        doc.SecurityFiles().SaveToFile(list.string());
    }

    // Refers to the request held by ServerListJob, which must outlive this job.
    const ServerListRequest& request_;
    std::string address_;
    ServerListResult result_;
    bool kept_ = false;
};

} // namespace

// Adds its servers to what the document already holds; nothing is cleared first.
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

ServerListJob::ServerListJob(ServerListRequest request)
    : Job("服务器列表")
    , request_(std::move(request)) {}

void ServerListJob::Execute(JobContext& context) {
    // Set before anything is fetched, so the document is never null when all addresses fail and
    // the server count below can be read.
    result_.document = std::make_shared<TServerInfo>();
    result_.settings = request_.settings;
    const auto& lists = request_.lists;
    // Only the first address decides this; the backups are then ignored. This path reports no
    // status and leaves securityListPath empty.
    if (lists[0].empty() || lists[0] == kLocalList) {
        auto doc = std::make_shared<TServerInfo>();
        LoadBuiltInList(*doc);
        result_.document = std::move(doc);
        ReadSettingsFile(result_.settings, request_.settingsFile, request_.screenModes);
        result_.usable = true;
        return;
    }
    FirstSuccessJob addresses("服务器列表地址");
    addresses.Add(std::make_unique<FetchListJob>(request_, lists[0]), kMainFailed)
        .Add(std::make_unique<FetchListJob>(request_, lists[1]), kBackup1Failed)
        .Add(std::make_unique<FetchListJob>(request_, lists[2]), kAllFailed);
    addresses.Run(context.Stop(), context.Reports());
    // Without this check, a stop that left no winner would go on to be reported as an empty server
    // list.
    if (addresses.State() == JobState::Stopped)
        throw JobStopped();
    if (Job* winner = addresses.Winner())
        result_ = static_cast<FetchListJob&>(*winner).Take(); // every option is one
    // A document that was fetched but lists no servers is kept in the result, yet not usable.
    result_.usable = result_.document->ServerList().Count() > 0;
    if (result_.usable)
        context.Status(TMessageType::mtNormal, kListReady);
    else
        context.Status(TMessageType::mtError, kNoServer);
}

// The job works on its own copy of the request. The returned copy shares the document, and
// removing the temporary file is left to the caller.
ServerListResult RetrieveServerList(const ServerListRequest& request, const StatusPrinter& print,
                                    const LogWriter& log, std::stop_token stop) {
    ServerListJob job(request);
    JobReports reports;
    reports.status = print;
    reports.log = log;
    job.Run(std::move(stop), reports);
    return job.Result();
}

std::string ChooseFastestSite(const std::string& miniUrl, const LogWriter& log,
                              std::stop_token stop, long timeoutSeconds) {
    std::vector<std::string> sites;
    std::istringstream lines(miniUrl);
    for (std::string line; std::getline(lines, line);) {
        // Cuts the end of the line only: "site/a \r" becomes "site/a". A line left empty is
        // skipped and does not count towards the limit.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.empty())
            continue;
        // Checked when a further site turns up, so exactly eight sites log nothing and the ninth
        // ends the reading.
        if (sites.size() == kMaxResourceSites) {
            if (log)
                log("资源站点过多,只测试前" + std::to_string(kMaxResourceSites) + "个");
            break;
        }
        // The ping path is appended directly, so "site/a" has to become "site/a/" first.
        sites.push_back(line.back() == '/' ? line : line + "/");
    }

    // the first answer ends the others; so does the caller's stop
    std::stop_source answered;
    // If stop was requested already, the callback runs right here and the probes start with a
    // stopped token.
    const std::stop_callback forward(stop, [&answered] { answered.request_stop(); });
    std::mutex lock;
    std::string best;
    std::vector<std::string> failures;
    {
        // Leaving this block joins the threads. They hold references to the locals above, and
        // after the join best and failures can be read without the lock.
        std::vector<std::jthread> probes;
        probes.reserve(sites.size());
        for (const std::string& site : sites)
            probes.emplace_back([&, site] {
                net::HttpOptions options = Options(answered.get_token(), false, kMaxPingBytes);
                options.connectTimeoutSeconds = options.totalTimeoutSeconds = timeoutSeconds;
                try {
                    const long status = net::Get(site + "Resources/Ping", options).status;
                    // Testing and requesting the stop under one lock lets only the first answer
                    // set best; a site answering just after it finds the stop requested.
                    const std::scoped_lock hold(lock);
                    if (status != 200 && status != 404)
                        failures.push_back("资源站点无法使用:HTTP " + std::to_string(status) +
                                           " from " + site);
                    else if (!answered.stop_requested()) {
                        best = site;
                        answered.request_stop();
                    }
                } catch (const net::HttpCancelled&) {
                    // another site was faster
                } catch (const std::exception& e) {
                    const std::scoped_lock hold(lock);
                    failures.push_back(std::string("资源站点无法连接:") + e.what());
                }
            });
    }
    // Logged after the join, so log is called on the caller's thread only.
    if (log)
        for (const std::string& failure : failures)
            log(failure);
    // A caller's stop discards even a site that had already answered.
    return stop.stop_requested() ? std::string() : best;
}

} // namespace kelp::launcher
