/*
 * Finds buttons by their type anywhere below the window, so a skin may hold none or several of a
 * kind. Only buttons that exist at the time of the call are changed.
 */
#include "launcher/account/account_buttons.h"

#include "skin/image_button.h"

#include <QWidget>

namespace kelp::launcher {
namespace {

template <typename Button> void SetEnabled(QWidget& window, bool enabled) {
    for (Button* button : window.findChildren<Button*>())
        button->setEnabled(enabled);
}

} // namespace

void SetAccountButtonsEnabled(QWidget& launcherWindow, bool enabled) {
    SetEnabled<skin::TuStartBtton>(launcherWindow, enabled);
    SetEnabled<skin::TuRegisterButton>(launcherWindow, enabled);
    SetEnabled<skin::TuChangePassButton>(launcherWindow, enabled);
    SetEnabled<skin::TuGetBackPassButton>(launcherWindow, enabled);
}

} // namespace kelp::launcher
