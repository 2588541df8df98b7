#include "launcher/core/window_transparency.h"

#include "platform/display.h"

#include <QGuiApplication>
#include <QScreen>

namespace kelp::launcher {

bool TranslucentWindows() {
    const QString platform = QGuiApplication::platformName();
    // X11 reports 24 bits on a true-colour display; alpha needs a compositing manager
    if (platform == QLatin1String("xcb"))
        return platform::X11CompositingActive();
    if (platform.startsWith(QLatin1String("wayland")))
        return true;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen && screen->depth() >= 32;
}

} // namespace kelp::launcher
