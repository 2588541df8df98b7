#pragma once

// File-name pieces of Windows-style names, as the game's files and tools write them: the
// extension starts at the last dot of the last step, and backslash, slash and a drive colon all
// end a step.

#include <string>
#include <string_view>

namespace kelp {

// ".wzl" for "Data\Prguse.wzl"; empty when the last step has no dot.
std::string_view ExtractFileExt(std::string_view name);
// Replaces the extension, or appends one to a name without.
std::string ChangeFileExt(std::string_view name, std::string_view extension);
// Only a-z change, whatever the bytes around them.
std::string AsciiUpperCase(std::string_view text);

} // namespace kelp
