#pragma once

// Switches that scripted runs of the launcher set in the environment: the instance test, the
// start benchmark and the demo. A player sets none of them; nothing else reads them.

#include <QString>
#include <QtGlobal>

namespace kelp::launcher::test_hooks {

// The template's refusal goes to standard error only, with no message box to wait on.
inline bool NoDialogs() {
    return qEnvironmentVariableIsSet("KELP_LOGIN_NO_DIALOGS");
}

// "skin applied after N ms" on standard output once the skin is on screen, and "server list
// shown after N ms" once the list is.
inline bool ReportSkin() {
    return qEnvironmentVariableIsSet("KELP_LOGIN_REPORT_SKIN");
}

// Ends the launcher as soon as the skin is on screen.
inline bool ExitAfterSkin() {
    return qEnvironmentVariableIsSet("KELP_LOGIN_EXIT_AFTER_SKIN");
}

// Plays the first server once the start-up pass is done.
inline bool Autoplay() {
    return qEnvironmentVariableIsSet("KELP_LOGIN_AUTOPLAY");
}

// The PNG file a picture of the launcher window goes to, after which the launcher ends; empty
// for none.
inline QString ScreenshotFile() {
    return qEnvironmentVariable("KELP_LOGIN_SCREENSHOT");
}

// The picture is taken as soon as an update pass has both bars part-way, instead of after the
// start-up pass.
inline bool ScreenshotDuringUpdate() {
    return qEnvironmentVariableIsSet("KELP_LOGIN_SCREENSHOT_DURING_UPDATE");
}

} // namespace kelp::launcher::test_hooks
