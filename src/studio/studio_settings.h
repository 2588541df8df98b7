#pragma once

// SkinStudio's own settings: the three server-list addresses last confirmed, in section
// "Config" of SkinStudio.ini.

#include <QString>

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

} // namespace kelp::studio
