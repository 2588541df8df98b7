#include "skin/web_browser.h"

#include "skin/skin_classes.h"

namespace kelp::skin {

TuWebBrowser::TuWebBrowser(QWidget* parent)
    : QWebEngineView(parent) {
    Store("UserInterfaceOptions", SetValue{{"DontUse3DBorders"}});
    setContextMenuPolicy(Qt::NoContextMenu);
}

const ClassInfo& TuWebBrowser::Class() const {
    return classes::TuWebBrowser();
}

} // namespace kelp::skin
