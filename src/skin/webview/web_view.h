#pragma once

#include <QString>

#include <functional>

class QUrl;
class QWidget;
class QWebEngineView;

namespace kelp::skin {

// The browser engine as the browser component sees it. The engine lives in a module of its own
// (libkelp_webview.so) that is loaded on first use: linked into the launcher, mapping and
// relocating it cost several times what the rest of the start does, browser or not. This header
// is the whole contract between the two sides, so it names no engine type it would need to see.
class WebView {
public:
    // The view itself: a child of the widget it was made for, owned by that widget.
    virtual QWidget& Widget() = 0;
    virtual QWebEngineView* Engine() = 0;
    virtual void Load(const QUrl& url) = 0;
    virtual void SetHtml(const QString& html) = 0;
    virtual QString Title() const = 0;

protected:
    ~WebView() = default; // never deleted through this interface: its parent widget owns it
};

// Called on the GUI thread, from the view's own signals.
struct WebViewEvents {
    std::function<void(bool ok)> loadFinished;
};

// The module's one entry point. The version is in the name, so a module left over from another
// build is refused instead of called with the wrong layout.
using CreateWebViewFunction = WebView* (*)(QWidget* parent, const WebViewEvents& events);
inline constexpr const char* kCreateWebViewSymbol = "kelp_create_web_view_v1";
inline constexpr const char* kWebViewModuleFile = "libkelp_webview.so";

} // namespace kelp::skin
