#pragma once

// The platform's text form of a component stream, the one its designer puts on the clipboard
// and shows for a form:
//
//   object uImage1: TuImage
//     Left = 8
//     Caption = 'Hello'#13#10'x'
//     Font.Style = [fsBold, fsItalic]
//     Picture.Data = {
//       0954506E67...}
//     EmbeddedFiles = <
//       item
//         Path = 'Data'
//       end>
//     Items.Strings = (
//       'a'
//       'b')
//     object Child1: TuLable
//     end
//   end
//
// Binary -> text -> binary gives the same bytes for a stream whose values are in the encodings
// StreamValue's factory functions choose. The text keeps less than the binary in these places:
// - Integers come back at their smallest width (a vaInt32 holding 5 returns as vaInt8), and
//   every string kind as StreamValue::String picks it; text that is not valid UTF-8 returns
//   with U+FFFD in place of the bad bytes.
// - vaExtended is written as the nearest double: the low 11 bits of its 64-bit mantissa, an
//   exponent beyond the double's range and non-canonical encodings are lost. Floats are
//   written in the shortest form that reads back the same double (vaSingle: float), so
//   vaDouble, vaSingle and vaDate keep their bits, except a NaN's payload (its sign stays).
//   Infinities and NaN are "+INF", "-INF", "+NAN", "-NAN".
// - Suffixes: 's' vaSingle, 'd' vaDate, 'f' vaDouble, 'c' vaCurrency; a currency is its raw
//   64-bit count of ten-thousandths ("12500c" is 1.25), exact for every value.
// - The prefix keeps inherited (written as "inherited"), inline ("inline", when not also
//   inherited) and the child position (" [n]" after the class name); a prefix with no flag
//   and the unused flag 0x08 are lost.
// - A collection item's index is written as "item [n]" and read back, though the binary
//   writer drops it.
// What the text cannot hold at all makes WriteComponentText raise a FormatError: names that
// are not identifiers (letters, digits, '_', bytes of non-ASCII characters; dotted for
// property names and identifier values), longer than 255 bytes, a property named like a
// keyword (end, object, inherited, inline), an identifier value True, False or nil, an empty
// class name, a vaNull value, or nesting deeper than kMaxStreamDepth.
// Lines end in "\n"; the reader takes "\r\n" as well. Reading, each collection item counts
// towards kMaxStreamItems besides its values, which the binary reader does not count.

#include "format/stream/component_stream.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kelp {

std::string WriteComponentText(const StreamObject& object);

// One object ("object", "inherited" or "inline", in any case), after any leading blanks.
// consumed receives the number of characters up to and including its closing "end". A
// damaged text is a FormatError naming the line.
StreamObject ReadComponentText(std::string_view text, std::size_t* consumed = nullptr);

// The clipboard's text: objects one after another for as long as the rest, after blanks, tabs
// and line breaks, starts with "object" or "inline" in any case; whatever follows then (a
// closing 0 byte, say) is left unread. Lines are counted across the whole text, and the
// limits of kMaxStreamItems hold for all the objects together.
std::vector<StreamObject> ReadComponentTexts(std::string_view text);

} // namespace kelp
