// The browser module: the only code that sees Qt WebEngine. Loaded by the skin's browser
// component on first use, never linked.

#include "skin/webview/web_view.h"

#include <QWebEngineView>

namespace kelp::skin {
namespace {

class EngineView final : public QWebEngineView, public WebView {
public:
    EngineView(QWidget* parent, const WebViewEvents& events)
        : QWebEngineView(parent) {
        setContextMenuPolicy(Qt::NoContextMenu);
        if (events.loadFinished)
            connect(this, &QWebEngineView::loadFinished, this, events.loadFinished);
    }

    QWidget& Widget() override { return *this; }
    QWebEngineView* Engine() override { return this; }
    void Load(const QUrl& url) override { load(url); }
    void SetHtml(const QString& html) override { setHtml(html); }
    QString Title() const override { return title(); }
};

} // namespace
} // namespace kelp::skin

extern "C" Q_DECL_EXPORT kelp::skin::WebView*
kelp_create_web_view_v1(QWidget* parent, const kelp::skin::WebViewEvents& events) {
    // owned by parent, as every child widget
    return new kelp::skin::EngineView(parent, events);
}
