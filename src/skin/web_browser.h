#pragma once

#include "skin/component.h"
#include "skin/webview/web_view.h"

#include <QUrl>
#include <QWidget>

#include <variant>

class QWebEngineView;

namespace kelp::skin {

// The operator's news page inside the launcher. The browser engine is a module loaded on first
// use, off the GUI thread (see WebViewModule): until it is up the component is a blank page, and
// without the module it stays one.
class TuWebBrowser : public QWidget, public TuComponent {
    Q_OBJECT
public:
    explicit TuWebBrowser(QWidget* parent = nullptr);
    ~TuWebBrowser() override;
    const ClassInfo& Class() const override;

    // Shown as soon as the engine is up; of the requests made before that, the last one counts.
    void Navigate(const QUrl& url);
    void SetHtml(const QString& html);
    // nullptr until the engine is up for a page.
    QWebEngineView* View() const;
    // The shown page's title; empty before.
    QString Title() const;

    QSize InsertSize() const override { return {320, 200}; }

signals:
    void LoadFinished(bool ok);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void StartEngine();
    void EngineReady(CreateWebViewFunction create);
    void Show(const QUrl& url) { view_->Load(url); }
    void Show(const QString& html) { view_->SetHtml(html); }

    WebView* view_ = nullptr; // a child widget, owned by this one
    bool engineRequested_ = false;
    std::variant<std::monostate, QUrl, QString> pending_;
};

} // namespace kelp::skin
