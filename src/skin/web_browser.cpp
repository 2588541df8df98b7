#include "skin/web_browser.h"

#include "skin/skin_classes.h"
#include "skin/web_view_module.h"

#include <QPainter>

#include <type_traits>
#include <utility>

namespace kelp::skin {

TuWebBrowser::TuWebBrowser(QWidget* parent)
    : QWidget(parent) {
    Store("UserInterfaceOptions", SetValue{{"DontUse3DBorders"}});
}

TuWebBrowser::~TuWebBrowser() {
    if (engineRequested_)
        WebViewModule::Cancel(*this);
    // gone while this is still a browser, so nothing the view sends on its way out reaches a
    // half-destroyed one
    if (view_)
        delete &view_->Widget();
}

const ClassInfo& TuWebBrowser::Class() const {
    return classes::TuWebBrowser();
}

QWebEngineView* TuWebBrowser::View() const {
    return view_ ? view_->Engine() : nullptr;
}

QString TuWebBrowser::Title() const {
    return view_ ? view_->Title() : QString();
}

void TuWebBrowser::Navigate(const QUrl& url) {
    if (view_)
        return Show(url);
    pending_ = url;
    StartEngine();
}

void TuWebBrowser::SetHtml(const QString& html) {
    if (view_)
        return Show(html);
    pending_ = html;
    StartEngine();
}

void TuWebBrowser::StartEngine() {
    if (engineRequested_)
        return;
    engineRequested_ = true;
    WebViewModule::Request(*this, [this](CreateWebViewFunction create) { EngineReady(create); });
}

void TuWebBrowser::EngineReady(CreateWebViewFunction create) {
    if (view_ || !create)
        return; // without the module the blank page stays; the loader said why
    view_ = create(this, WebViewEvents{[this](bool ok) { emit LoadFinished(ok); }});
    QWidget& widget = view_->Widget();
    widget.setGeometry(rect());
    widget.show();
    std::visit(
        [this](const auto& request) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(request)>, std::monostate>)
                Show(request);
        },
        std::exchange(pending_, {}));
}

void TuWebBrowser::paintEvent(QPaintEvent*) {
    if (view_)
        return;
    // a blank page until the first one is shown; the designer also names the component
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (Designing()) {
        painter.setPen(Qt::gray);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("浏览器组件"));
    }
}

void TuWebBrowser::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (view_)
        view_->Widget().setGeometry(rect());
}

} // namespace kelp::skin
