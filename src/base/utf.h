#pragma once

#include "base/bytes.h"

#include <string>
#include <string_view>

namespace kelp {

// Malformed input becomes U+FFFD; conversions never fail.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
// Utf8ToUtf16 onto the end of out, for callers that build a line from pieces.
void AppendUtf16(std::u16string& out, std::string_view utf8);
// utf8 as UTF-16LE bytes at out, which has room for 2 bytes per byte of utf8 (no UTF-8 sequence
// makes more UTF-16 units than it has bytes). Returns the end of what was written.
char* PutUtf16Le(std::string_view utf8, char* out);
// units as UTF-16LE bytes at out, 2 per unit. Returns the end of what was written.
char* PutUtf16Le(std::u16string_view units, char* out);

// The byte form the envelope keys and texts are made of.
Bytes Utf16LeBytes(std::string_view utf8);
// A trailing odd byte is dropped.
std::string Utf8FromUtf16Le(ByteView bytes);

// Length in bytes of the UTF-8 sequence starting with lead, 1 for a byte that cannot start one.
std::size_t Utf8SequenceLength(unsigned char lead);

// Cut to at most max bytes, never inside a UTF-8 sequence.
std::string CutUtf8(std::string text, std::size_t max);

// C0 controls, DEL and the C1 controls U+0080..U+009F: what a terminal may take as a command.
bool HasControlCharacter(std::string_view utf8);
// For a terminal or a log: every byte of a control character or of a malformed sequence as
// \xNN ("\x1b", "\xc2\x9b"); everything else as it is.
std::string EscapeControls(std::string_view text);

} // namespace kelp
