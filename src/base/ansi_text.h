#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kelp {

// The code page of the texts in game files, server lists and the login protocol, which Windows
// calls the system's ANSI code page: GBK, the players' own, unless the environment variable
// KELP_ANSI_CODEPAGE names another iconv code page. Read once per process.
const std::string& AnsiCodePage();

// Characters the code page lacks become "?". With maxBytes the result is cut to at most that
// many bytes, never inside a double-byte character.
std::string ToAnsi(std::string_view utf8, std::size_t maxBytes = std::string::npos);
// Bytes that are not valid in the code page become U+FFFD.
std::string FromAnsi(std::string_view ansi);

// Short strings of binary records: a length byte and at most N characters of the code page in
// a field of N + 1 bytes, the rest zero.
void WriteShortString(std::span<std::uint8_t> field, std::string_view utf8);
// A length byte beyond the field is taken as the field's capacity.
std::string ReadShortString(std::span<const std::uint8_t> field);

} // namespace kelp
