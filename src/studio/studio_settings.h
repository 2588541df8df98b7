#pragma once

// SkinStudio's own settings: the three server-list addresses last confirmed, in section
// "Config" of SkinStudio.ini, the skins opened last, in section "Recent", and where the main
// window stood with its panels, in section "Window".

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>

namespace kelp::studio {

using ListAddresses = std::array<QString, 3>;

// $XDG_CONFIG_HOME/kelp/SkinStudio.ini (~/.config when unset), so that an installed program's
// folder need not be writable.
QString SkinStudioSettingsPath();

struct StoredAddresses {
    ListAddresses addresses; // empty where the file has none
    bool damaged = false;    // unreadable or not text: nothing taken from it
};
StoredAddresses ReadListAddresses(const QString& file);

// Replaces the three keys and keeps every other line of the file; written beside the file and
// renamed into place. False, with the reason in error, when the file could not be written.
bool WriteListAddresses(const QString& file, const ListAddresses& addresses,
                        QString* error = nullptr);

inline constexpr int kMaxRecentFiles = 8;

// The skins opened or saved last, newest first.
QStringList ReadRecentFiles(const QString& file);
// Puts skinFile first and answers the list as it now stands.
QStringList RememberRecentFile(const QString& file, const QString& skinFile);
// Takes skinFile off the list (a skin that has gone) and answers the list as it now stands.
QStringList ForgetRecentFile(const QString& file, const QString& skinFile);

// The main window's geometry and dock layout as QMainWindow saves them; empty when not stored.
struct WindowLayout {
    QByteArray geometry;
    QByteArray state;
};
WindowLayout ReadWindowLayout(const QString& file);
// Like the recent skins a convenience: a file that cannot be read or written is left alone.
void WriteWindowLayout(const QString& file, const WindowLayout& layout);

} // namespace kelp::studio
