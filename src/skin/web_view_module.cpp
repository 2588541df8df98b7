/*
 * Loads a shared library at most once per process, on a worker thread, and hands the factory
 * function it exports to everyone who asked. Requests that come before the outcome is known wait
 * in a list; Finish stores the outcome and posts each waiting callback to a mailbox owned by its
 * context. Later requests get the stored result directly, in the caller's thread. A failed load is
 * an outcome too: the factory stays null and no second attempt is made.
 */
#include "skin/web_view_module.h"

#include "base/logger.h"
#include "platform/code_trust.h"
#include "skin/gui_mailbox.h"
#include "skin/prepare_application.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibrary>
#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace fs = std::filesystem;

namespace kelp::skin {
namespace {

struct Waiter {
    QObject* context;    // alive while listed: it cancels before it goes
    GuiMailbox* mailbox; // the context's child, for the hand-over from the loading thread
    std::function<void(CreateWebViewFunction)> ready;
};

// The context's mailbox for the module, made on the context's thread.
GuiMailbox& MailboxOf(QObject& context) {
    // The name tells this box from other mailboxes the context may have, and the search stops at
    // direct children, so a nested object's box is not taken by mistake.
    static const QString kName = QStringLiteral("kelp_webview_ready");
    if (auto* box = context.findChild<GuiMailbox*>(kName, Qt::FindDirectChildrenOnly))
        return *box;
    auto* box = new GuiMailbox(&context); // owned by the context
    box->setObjectName(kName);
    return *box;
}

class Loader {
public:
    static Loader& Instance() {
        static Loader loader;
        return loader;
    }

    ~Loader() { Join(); }

    // Needs mutex held through lock, and may release it and take it again before returning.
    void Start(std::unique_lock<std::mutex>& lock);
    void Finish(CreateWebViewFunction create);
    void Join();

    // Guards the four fields below, which the worker and the requesting threads share.
    std::mutex mutex;
    bool started = false;
    bool done = false;
    CreateWebViewFunction create = nullptr;
    std::vector<Waiter> waiters;

private:
    // Separate from mutex: Join holds this one while it waits for a worker that still needs mutex
    // to get through Finish.
    std::mutex joining_;
    std::thread worker_;
};

// A variable that is set but empty counts as not set.
const char* Env(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

QString FileName(const fs::path& path) {
    return QFile::decodeName(QByteArray(path.c_str()));
}

// The first candidate to pass every step wins. Each failure appends "; " and its reason to tried,
// then the next file has its turn.
CreateWebViewFunction LoadModule(const std::vector<fs::path>& candidates) {
    std::string tried;
    for (const fs::path& file : candidates) {
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) {
            tried += "; " + file.string() + ": not there";
            continue;
        }
        // code another user could have put there runs as the player: refused. The file checked
        // is the one loaded, links resolved, so no link can be turned elsewhere in between.
        const fs::path real = fs::canonical(file, ec);
        // An empty problem means accepted. When the path cannot be resolved, the error text stands
        // in and the check is not asked about an empty path.
        const std::string problem = ec ? ec.message() : platform::CodeTrustProblem(real);
        if (!problem.empty()) {
            tried += "; " + file.string() + ": refused, " + problem;
            continue;
        }
        // Destroying a QLibrary does not unload it, so the factory outlives this local handle.
        QLibrary library(FileName(real));
        // the engine does not survive being unmapped and mapped again, nor unmapped at exit
        // under views that may still exist
        library.setLoadHints(QLibrary::PreventUnloadHint);
        if (!library.load()) {
            tried += "; " + library.errorString().toStdString();
            continue;
        }
        if (auto create =
                reinterpret_cast<CreateWebViewFunction>(library.resolve(kCreateWebViewSymbol)))
            return create;
        tried += "; " + file.string() + ": no " + kCreateWebViewSymbol + " (another build?)";
    }
    // The substr(2) below drops the leading "; " and would throw on an empty string, hence a text
    // for this case. A single missing /a/x is reported as "/a/x: not there".
    if (candidates.empty())
        tried = "; nowhere to look";
    std::cerr << "kelp: the browser module " << kWebViewModuleFile
              << " could not be loaded, browsers stay blank (" << tried.substr(2) << ")"
              << std::endl;
    TLogger::AddLog("浏览器模块加载失败:" + tried.substr(2), TLogLevel::llError);
    return nullptr;
}

void Loader::Start(std::unique_lock<std::mutex>& lock) {
    if (started)
        return;
    started = true;
    std::vector<fs::path> candidates = WebViewModule::Candidates();
    try {
        std::scoped_lock join(joining_);
        worker_ = std::thread(
            [this, candidates = std::move(candidates)] { Finish(LoadModule(candidates)); });
    } catch (const std::system_error&) {
        // no thread to be had: load here, late rather than never
        lock.unlock();
        // The list is built anew because the first one was moved into the thread's function. The
        // lock is released around this since Finish takes the same mutex.
        Finish(LoadModule(WebViewModule::Candidates()));
        lock.lock();
        return;
    }
    // end the worker with the application, before anything it may touch is torn down
    if (QCoreApplication::instance())
        qAddPostRoutine([] { Instance().Join(); });
}

// Setting done and emptying the list under one lock means a request is either posted here or sees
// done. The lock also holds up Cancel, so a listed mailbox is still alive when posted to.
void Loader::Finish(CreateWebViewFunction loaded) {
    std::scoped_lock lock(mutex);
    create = loaded;
    done = true;
    for (Waiter& waiter : waiters)
        waiter.mailbox->Post([ready = std::move(waiter.ready), loaded] { ready(loaded); });
    waiters.clear();
}

// Can be called repeatedly: once joined, the worker is no longer joinable. The id test keeps the
// worker from waiting for itself.
void Loader::Join() {
    std::scoped_lock lock(joining_);
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id())
        worker_.join();
}

} // namespace

void WebViewModule::Preload() {
    PrepareBrowsers();
    Loader& loader = Loader::Instance();
    std::unique_lock lock(loader.mutex);
    loader.Start(lock);
}

void WebViewModule::Request(QObject& context, std::function<void(CreateWebViewFunction)> ready) {
    PrepareBrowsers();
    Loader& loader = Loader::Instance();
    std::unique_lock lock(loader.mutex);
    if (!loader.done) {
        // Listed before Start, so that a load done inside Start, for want of a thread, answers
        // this request as well.
        loader.waiters.push_back({&context, &MailboxOf(context), std::move(ready)});
        loader.Start(lock);
        return;
    }
    // Copied and unlocked first, because ready may call back into Request or Cancel, which lock
    // the same mutex.
    const CreateWebViewFunction create = loader.create;
    lock.unlock();
    ready(create);
}

void WebViewModule::Cancel(const QObject& context) {
    Loader& loader = Loader::Instance();
    std::scoped_lock lock(loader.mutex);
    std::erase_if(loader.waiters, [&](const Waiter& w) { return w.context == &context; });
}

std::vector<fs::path> WebViewModule::Candidates() {
    if (const char* file = Env("KELP_WEBVIEW_MODULE"))
        return {fs::path(file)};
    std::vector<fs::path> folders;
    if (const char* folder = Env("KELP_MODULE_DIR"))
        folders.emplace_back(folder);
    std::error_code ec;
    // Read from the system, so it works before an application object exists.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec)
        folders.push_back(self.parent_path());
    else if (QCoreApplication::instance())
        folders.emplace_back(
            QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString());
    // With KELP_MODULE_DIR=/opt/m and the program in /home/p, this gives the file in /opt/m, then
    // the one in /home/p; if both folders are the same, it is listed once.
    std::vector<fs::path> files;
    for (const fs::path& folder : folders) {
        fs::path file = folder / kWebViewModuleFile;
        if (std::find(files.begin(), files.end(), file) == files.end())
            files.push_back(std::move(file));
    }
    return files;
}

} // namespace kelp::skin
