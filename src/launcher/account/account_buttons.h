#pragma once

class QWidget;

namespace kelp::launcher {

// Enables or disables the skin's start, register, change-password and retrieve-password
// buttons of the launcher window: usable only while a login server is connected.
void SetAccountButtonsEnabled(QWidget& launcherWindow, bool enabled);

} // namespace kelp::launcher
