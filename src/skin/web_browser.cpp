#include "skin/web_browser.h"

#include "skin/skin_classes.h"

#include <QPainter>
#include <QWebEngineView>

namespace kelp::skin {

TuWebBrowser::TuWebBrowser(QWidget* parent)
    : QWidget(parent) {
    Store("UserInterfaceOptions", SetValue{{"DontUse3DBorders"}});
}

TuWebBrowser::~TuWebBrowser() = default;

const ClassInfo& TuWebBrowser::Class() const {
    return classes::TuWebBrowser();
}

QWebEngineView& TuWebBrowser::EnsureView() {
    if (!view_) {
        view_ = new QWebEngineView(this);
        view_->setContextMenuPolicy(Qt::NoContextMenu);
        view_->setGeometry(rect());
        view_->show();
    }
    return *view_;
}

void TuWebBrowser::Navigate(const QUrl& url) {
    EnsureView().load(url);
}

void TuWebBrowser::SetHtml(const QString& html) {
    EnsureView().setHtml(html);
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
        view_->setGeometry(rect());
}

} // namespace kelp::skin
