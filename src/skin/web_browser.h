#pragma once

#include "skin/component.h"

#include <QWidget>

class QUrl;
class QWebEngineView;

namespace kelp::skin {

// The operator's news page inside the launcher. The browser engine starts with the first page
// shown, not with the skin: bringing it up costs more than everything else a launcher does
// before its window appears.
class TuWebBrowser : public QWidget, public TuComponent {
    Q_OBJECT
public:
    explicit TuWebBrowser(QWidget* parent = nullptr);
    ~TuWebBrowser() override;
    const ClassInfo& Class() const override;

    void Navigate(const QUrl& url);
    void SetHtml(const QString& html);
    // nullptr until a page has been shown.
    QWebEngineView* View() const { return view_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWebEngineView& EnsureView();

    QWebEngineView* view_ = nullptr; // a child widget, owned by this one
};

} // namespace kelp::skin
