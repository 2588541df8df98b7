#pragma once

#include "skin/component.h"

#include <QWebEngineView>

namespace kelp::skin {

// The operator's news page inside the launcher.
class TuWebBrowser : public QWebEngineView, public TuComponent {
    Q_OBJECT
public:
    explicit TuWebBrowser(QWidget* parent = nullptr);
    const ClassInfo& Class() const override;
};

} // namespace kelp::skin
