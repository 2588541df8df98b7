#pragma once

// The binary component stream ("TPF0" + one object): the layout skin documents and the
// designer's clipboard share. A value model plus a bounded reader and a writer; which value
// kind a property gets is decided by the layer that knows the property (see StreamValue's
// factory functions for the encoding rules).

#include "base/bytes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelp {

enum class ValueType : std::uint8_t {
    vaNull = 0,
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaExtended = 5,
    vaString = 6,
    vaIdent = 7,
    vaFalse = 8,
    vaTrue = 9,
    vaBinary = 10,
    vaSet = 11,
    vaLString = 12,
    vaNil = 13,
    vaCollection = 14,
    vaSingle = 15,
    vaCurrency = 16,
    vaDate = 17,
    vaWString = 18,
    vaInt64 = 19,
    vaUTF8String = 20,
    vaDouble = 21,
};
inline constexpr std::uint8_t kLastValueType = 21;

std::string_view ValueTypeName(ValueType type);
std::optional<ValueType> ValueTypeFromName(std::string_view name);

struct CollectionItem;

struct StreamValue {
    ValueType type = ValueType::vaNull;
    std::int64_t integer = 0;                // vaInt8..vaInt32, vaInt64, vaCurrency (raw)
    double real = 0;                         // vaSingle, vaDouble, vaDate, vaExtended
    std::array<std::uint8_t, 10> extended{}; // vaExtended as stored, written back unchanged
    std::string text;                        // string kinds (UTF-8), vaIdent
    Bytes binary;                            // vaBinary
    std::vector<std::string> set;            // vaSet members
    std::vector<StreamValue> list;           // vaList
    std::vector<CollectionItem> items;       // vaCollection

    bool IsInteger() const;
    bool IsString() const;

    // The encodings the writer chooses for typed values.
    static StreamValue Integer(std::int64_t v); // Int8/16/32, Int64 outside 32 bits
    static StreamValue String(std::string_view utf8);
    static StreamValue Boolean(bool v);
    static StreamValue Ident(std::string_view name);
    static StreamValue Set(std::vector<std::string> members);
    static StreamValue Binary(Bytes data);
    static StreamValue Extended(double v);
    static StreamValue Collection(std::vector<CollectionItem> items);
};

struct PropertyEntry {
    std::string name; // dotted for nested objects: "Font.Name", "Picture.Data"
    StreamValue value;
};

struct CollectionItem {
    std::optional<std::int64_t> index; // read when present; never written
    std::vector<PropertyEntry> properties;
};

struct StreamObject {
    std::optional<std::uint8_t> prefix; // filer flags byte 0xF0..0xFF, when present
    std::optional<std::int64_t> childPosition;
    std::string className;
    std::string name;
    std::vector<PropertyEntry> properties;
    std::vector<StreamObject> children;

    void Add(std::string name, StreamValue value);
};

// Limits that keep a hostile stream from exhausting the stack or memory.
inline constexpr int kMaxStreamDepth = 64;
// Objects, properties, values and set members in one stream: a skin of hundreds of components
// holds tens of thousands. Each costs far more memory than its byte in the stream, so a
// stream of a billion empty values stops here.
inline constexpr std::size_t kMaxStreamItems = std::size_t{1} << 18;
// Bytes of one string value in UTF-8. A caption of hundreds of MiB overflows the sizes of the
// text layout that shows it; no caption or list line of a skin comes near this.
inline constexpr std::size_t kMaxStreamString = std::size_t{1} << 20;

// Reads "TPF0" and the root object into root. On a damaged stream a FormatError names the
// offset; what was read before it stays in root, as the skin loader relies on.
void ReadComponentStream(ByteView stream, StreamObject& root);
StreamObject ReadComponentStream(ByteView stream);

Bytes WriteComponentStream(const StreamObject& root);

// The designer clipboard's list: each object as "TPF0" + the object, then one 0x00 byte.
Bytes WriteComponentList(std::span<const StreamObject> objects);
// All or nothing: a missing end byte, bytes after it, a bad signature or a damaged object is a
// FormatError naming the offset.
std::vector<StreamObject> ReadComponentList(ByteView bytes);

// x87 80-bit extended floats, the platform's native float in streams.
double ExtendedToDouble(const std::array<std::uint8_t, 10>& bytes);
std::array<std::uint8_t, 10> DoubleToExtended(double value);

} // namespace kelp
