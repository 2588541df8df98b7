#pragma once

#include "skin/webview/web_view.h"

#include <filesystem>
#include <functional>
#include <vector>

class QObject;

namespace kelp::skin {

// Finds and loads the browser module once per process. Loading maps the whole browser engine,
// a few hundred milliseconds of work, so it runs on a worker thread and never on the GUI
// thread; views are made by the caller, on the GUI thread, once it is done.
class WebViewModule {
public:
    // Starts loading, when it has not started yet, and returns at once.
    static void Preload();

    // Calls ready on context's thread with the module's factory, or with nullptr when no module
    // could be loaded (logged once per process). When the module is already loaded (or known to
    // be missing) ready runs before Request returns; otherwise later, through context's event
    // loop. A context that is destroyed must call Cancel first.
    static void Request(QObject& context, std::function<void(CreateWebViewFunction)> ready);
    static void Cancel(const QObject& context);

    // The files tried, in order: the file named by KELP_WEBVIEW_MODULE alone when it is set (to
    // use one module and no other, or none); otherwise libkelp_webview.so in KELP_MODULE_DIR,
    // then next to the running program. A generated launcher is copied anywhere, so the last
    // place is the one players rely on. A file that another user could have written is
    // refused when loading.
    static std::vector<std::filesystem::path> Candidates();
};

} // namespace kelp::skin
