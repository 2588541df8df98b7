#include "format/stream/component_stream.h"

#include "base/byte_cursor.h"
#include "base/format_error.h"
#include "base/utf.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace kelp {
namespace {

constexpr std::string_view kSignature = "TPF0";

// Indexed by the numeric value of ValueType, so the order must follow the enumeration exactly;
// both name lookups depend on it.
constexpr std::string_view kTypeNames[] = {
    "vaNull",    "vaList",  "vaInt8",       "vaInt16",  "vaInt32",    "vaExtended",
    "vaString",  "vaIdent", "vaFalse",      "vaTrue",   "vaBinary",   "vaSet",
    "vaLString", "vaNil",   "vaCollection", "vaSingle", "vaCurrency", "vaDate",
    "vaWString", "vaInt64", "vaUTF8String", "vaDouble",
};

class Reader : public ByteCursor {
public:
    explicit Reader(ByteView data)
        : ByteCursor(data, "damaged component stream") {}

    // Takes the four bytes a signature needs, or what is left of them.
    bool Signature() {
        // Asking for no more than what remains lets a short input simply compare unequal, so the
        // caller can report a missing signature in its own words.
        return AsChars(Take(std::min(Remaining(), kSignature.size()))) == kSignature;
    }

    std::string ShortString() {
        const std::uint8_t length = Byte();
        return std::string(AsChars(Take(length)));
    }

    // Fills the object in place instead of returning it, so that whatever was read before a
    // failure stays reachable from the root. Property values start at the object's own depth; only
    // children go one level deeper.
    void ReadObject(StreamObject& object, int depth) {
        Enter(depth);
        Spend();
        // A first byte of 0xF0 to 0xFF is the flags byte; anything lower is already the length of
        // the class name. For example, 0xF2 has bit 0x02 set, so a position value follows before
        // the class name.
        if ((Peek() & 0xF0) == 0xF0) {
            object.prefix = Byte();
            if (*object.prefix & 0x02) {
                const StreamValue position = Value(depth);
                if (!position.IsInteger())
                    Fail("child position is not an integer");
                object.childPosition = position.integer;
            }
        }
        object.className = ShortString();
        object.name = ShortString();
        // A property starts with the length of its name, so a zero here can only be the end of the
        // properties. An entry joins the object only once its value is complete.
        while (Peek() != 0) {
            PropertyEntry entry;
            entry.name = ShortString();
            entry.value = Value(depth);
            object.properties.push_back(std::move(entry));
        }
        Byte();
        while (Peek() != 0) {
            // The child is attached before it is read, so a damaged child keeps its readable part
            // in the tree. The reference stays valid because the recursion appends only to the
            // child's own vectors.
            object.children.emplace_back();
            ReadObject(object.children.back(), depth + 1);
        }
        Byte();
    }

    StreamValue Value(int depth) {
        Enter(depth);
        Spend();
        StreamValue v;
        const std::uint8_t tag = Byte();
        if (tag > kLastValueType)
            Fail("unknown value type " + std::to_string(tag));
        v.type = static_cast<ValueType>(tag);
        switch (v.type) {
        case ValueType::vaNull:
        case ValueType::vaFalse:
        case ValueType::vaTrue:
        case ValueType::vaNil:
            break;
        case ValueType::vaList:
            while (Peek() != 0)
                v.list.push_back(Value(depth + 1));
            Byte();
            break;
        case ValueType::vaInt8:
            v.integer = Little<std::int8_t>();
            break;
        case ValueType::vaInt16:
            v.integer = Little<std::int16_t>();
            break;
        case ValueType::vaInt32:
            v.integer = Little<std::int32_t>();
            break;
        case ValueType::vaInt64:
        case ValueType::vaCurrency:
            v.integer = Little<std::int64_t>();
            break;
        case ValueType::vaExtended: {
            const ByteView b = Take(10);
            std::copy(b.begin(), b.end(), v.extended.begin());
            v.real = ExtendedToDouble(v.extended);
            break;
        }
        case ValueType::vaSingle:
            v.real = std::bit_cast<float>(Little<std::uint32_t>());
            break;
        case ValueType::vaDate:
        case ValueType::vaDouble:
            v.real = std::bit_cast<double>(Little<std::uint64_t>());
            break;
        case ValueType::vaString:
        case ValueType::vaIdent:
            v.text = ShortString();
            break;
        case ValueType::vaLString:
        case ValueType::vaUTF8String:
            v.text = AsChars(Take(StringLength(Little<std::uint32_t>())));
            break;
        case ValueType::vaWString: {
            const ByteView b = Take(std::uint64_t{StringLength(Little<std::uint32_t>())} * 2);
            v.text = Utf8FromUtf16Le(b);
            if (v.text.size() > kMaxStreamString)
                Fail(TooLong());
            break;
        }
        case ValueType::vaBinary: {
            const ByteView b = Take(Little<std::uint32_t>());
            v.binary.assign(b.begin(), b.end());
            break;
        }
        case ValueType::vaSet:
            for (std::string member = ShortString(); !member.empty(); member = ShortString()) {
                Spend();
                v.set.push_back(std::move(member));
            }
            break;
        case ValueType::vaCollection:
            while (Peek() != 0) {
                CollectionItem item;
                const auto next = static_cast<ValueType>(Peek());
                if (next == ValueType::vaInt8 || next == ValueType::vaInt16 ||
                    next == ValueType::vaInt32)
                    item.index = Value(depth + 1).integer;
                if (Byte() != static_cast<std::uint8_t>(ValueType::vaList))
                    Fail("collection item does not start a list");
                while (Peek() != 0) {
                    PropertyEntry entry;
                    entry.name = ShortString();
                    entry.value = Value(depth + 1);
                    item.properties.push_back(std::move(entry));
                }
                Byte();
                v.items.push_back(std::move(item));
            }
            Byte();
            break;
        }
        return v;
    }

private:
    void Enter(int depth) const {
        if (depth > kMaxStreamDepth)
            Fail("nested deeper than " + std::to_string(kMaxStreamDepth) + " levels");
    }
    void Spend() {
        if (++items_ > kMaxStreamItems)
            Fail("more than " + std::to_string(kMaxStreamItems) + " objects and values");
    }
    std::uint32_t StringLength(std::uint32_t length) const {
        if (length > kMaxStreamString)
            Fail(TooLong());
        return length;
    }
    static std::string TooLong() {
        return "a string longer than " + std::to_string(kMaxStreamString) + " bytes";
    }

    std::size_t items_ = 0;
};

// Appends to one growing buffer and throws FormatError for what the layout cannot hold. The public
// functions keep the writer local, so a failure hands no partial output to the caller.
class Writer {
public:
    Bytes out;

    void Byte(std::uint8_t b) { out.push_back(b); }
    void Raw(ByteView b) { out.insert(out.end(), b.begin(), b.end()); }
    void Raw(std::string_view s) { Raw(AsBytes(s)); }

    template <typename T> void Little(T value) { AppendLe(out, value); }

    // The length is a single byte, hence the limit of 255. It counts UTF-8 bytes, not characters.
    void ShortString(std::string_view s) {
        if (s.size() > 255)
            throw FormatError("name longer than 255 bytes cannot be stored: " +
                              std::string(s.substr(0, 40)) + "...");
        Byte(static_cast<std::uint8_t>(s.size()));
        Raw(s);
    }

    // Writes a 32-bit count but stops at the signed maximum, 2147483647, although Reader takes the
    // count as unsigned. For wide strings the count is in units, for other kinds in bytes.
    void Length(std::size_t n) {
        if (n > std::numeric_limits<std::int32_t>::max())
            throw FormatError("value too large for the component stream");
        Little(static_cast<std::uint32_t>(n));
    }

    // Serves both objects and collection items. Names must not be empty: a zero length byte would
    // read back as the end of the entries.
    void Entries(const std::vector<PropertyEntry>& entries) {
        for (const PropertyEntry& e : entries) {
            ShortString(e.name);
            Value(e.value);
        }
        Byte(0);
    }

    void Object(const StreamObject& o) {
        if (o.prefix) {
            Byte(*o.prefix);
            // The flag bit alone decides whether a position is written, since a reader expects one
            // exactly when the bit is set; an absent position becomes 0. The value is encoded
            // afresh in the smallest kind, so a 5 read as vaInt32 goes out as vaInt8.
            if (*o.prefix & 0x02)
                Value(StreamValue::Integer(o.childPosition.value_or(0)));
        }
        ShortString(o.className);
        ShortString(o.name);
        Entries(o.properties);
        for (const StreamObject& child : o.children)
            Object(child);
        Byte(0);
    }

    void Value(const StreamValue& v) {
        Byte(static_cast<std::uint8_t>(v.type));
        switch (v.type) {
        case ValueType::vaNull:
        case ValueType::vaFalse:
        case ValueType::vaTrue:
        case ValueType::vaNil:
            break;
        case ValueType::vaList:
            for (const StreamValue& item : v.list)
                Value(item);
            Byte(0);
            break;
        case ValueType::vaInt8:
            // The type fixes the width, so the number must fit it: 300 marked vaInt8 would be
            // stored as 44. StreamValue::Integer picks a kind that fits.
            Little(static_cast<std::int8_t>(v.integer));
            break;
        case ValueType::vaInt16:
            Little(static_cast<std::int16_t>(v.integer));
            break;
        case ValueType::vaInt32:
            Little(static_cast<std::int32_t>(v.integer));
            break;
        case ValueType::vaInt64:
        case ValueType::vaCurrency:
            Little(v.integer);
            break;
        case ValueType::vaExtended:
            // The stored bytes are written, not the double, so changing only the real field of
            // such a value has no effect on the output.
            Raw(v.extended);
            break;
        case ValueType::vaSingle:
            Little(std::bit_cast<std::uint32_t>(static_cast<float>(v.real)));
            break;
        case ValueType::vaDate:
        case ValueType::vaDouble:
            Little(std::bit_cast<std::uint64_t>(v.real));
            break;
        case ValueType::vaString:
        case ValueType::vaIdent:
            ShortString(v.text);
            break;
        case ValueType::vaLString:
        case ValueType::vaUTF8String:
            Length(v.text.size());
            Raw(v.text);
            break;
        case ValueType::vaWString: {
            // The text is held as UTF-8 in the model and converted only here; two bytes make one
            // unit of the stored length.
            const Bytes units = Utf16LeBytes(v.text);
            Length(units.size() / 2);
            Raw(units);
            break;
        }
        case ValueType::vaBinary:
            Length(v.binary.size());
            Raw(v.binary);
            break;
        case ValueType::vaSet:
            for (const std::string& member : v.set) {
                // An empty member would be written as a lone zero byte and cut the set short for
                // the reader.
                if (member.empty())
                    throw FormatError("a set member must have a name");
                ShortString(member);
            }
            Byte(0);
            break;
        case ValueType::vaCollection:
            for (const CollectionItem& item : v.items) {
                // Each item is a vaList tag and its entries with their own end byte; the zero
                // after the loop closes the collection.
                Byte(static_cast<std::uint8_t>(ValueType::vaList));
                Entries(item.properties);
            }
            Byte(0);
            break;
        }
    }
};

} // namespace

// The value must be one of the enumerators, as it indexes the table directly.
std::string_view ValueTypeName(ValueType type) {
    return kTypeNames[static_cast<std::size_t>(type)];
}

// The match is exact, including case, and the position found is the enumeration value.
std::optional<ValueType> ValueTypeFromName(std::string_view name) {
    for (std::size_t i = 0; i < std::size(kTypeNames); ++i)
        if (kTypeNames[i] == name)
            return static_cast<ValueType>(i);
    return std::nullopt;
}

// vaCurrency also uses the integer field but does not count here, so a child position of that kind
// is refused.
bool StreamValue::IsInteger() const {
    return type == ValueType::vaInt8 || type == ValueType::vaInt16 || type == ValueType::vaInt32 ||
           type == ValueType::vaInt64;
}

// vaIdent shares the text field but names an identifier, so it is not a string.
bool StreamValue::IsString() const {
    return type == ValueType::vaString || type == ValueType::vaLString ||
           type == ValueType::vaWString || type == ValueType::vaUTF8String;
}

// Picks the narrowest kind that holds the number: 127 becomes vaInt8, 128 vaInt16, -32769 vaInt32
// and 2147483648 vaInt64.
StreamValue StreamValue::Integer(std::int64_t v) {
    StreamValue out;
    out.integer = v;
    if (v >= -128 && v <= 127)
        out.type = ValueType::vaInt8;
    else if (v >= -32768 && v <= 32767)
        out.type = ValueType::vaInt16;
    else if (v >= std::numeric_limits<std::int32_t>::min() &&
             v <= std::numeric_limits<std::int32_t>::max())
        out.type = ValueType::vaInt32;
    else
        out.type = ValueType::vaInt64;
    return out;
}

// Compares the UTF-8 size with the UTF-16 size in bytes and takes wide text unless UTF-8 is
// strictly smaller. Two Chinese characters need 6 bytes against 4, so they go wide; "a" followed
// by "é" needs 3 against 4 and becomes vaUTF8String. ASCII text is vaString up to 255 bytes and
// vaLString from 256. The text field holds UTF-8 in every case.
StreamValue StreamValue::String(std::string_view utf8) {
    StreamValue out;
    out.text = utf8;
    const std::size_t units = Utf8ToUtf16(utf8).size();
    if (utf8.size() < 2 * units) {
        const bool ascii = std::all_of(utf8.begin(), utf8.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (!ascii)
            out.type = ValueType::vaUTF8String;
        else
            out.type = utf8.size() <= 255 ? ValueType::vaString : ValueType::vaLString;
    } else {
        // the empty string and text of mostly Chinese characters
        out.type = ValueType::vaWString;
    }
    return out;
}

StreamValue StreamValue::Boolean(bool v) {
    StreamValue out;
    out.type = v ? ValueType::vaTrue : ValueType::vaFalse;
    return out;
}

StreamValue StreamValue::Ident(std::string_view name) {
    StreamValue out;
    out.type = ValueType::vaIdent;
    out.text = name;
    return out;
}

StreamValue StreamValue::Set(std::vector<std::string> members) {
    StreamValue out;
    out.type = ValueType::vaSet;
    out.set = std::move(members);
    return out;
}

StreamValue StreamValue::Binary(Bytes data) {
    StreamValue out;
    out.type = ValueType::vaBinary;
    out.binary = std::move(data);
    return out;
}

// Sets the double and the ten bytes together so that they agree; the writer uses the bytes.
StreamValue StreamValue::Extended(double v) {
    StreamValue out;
    out.type = ValueType::vaExtended;
    out.real = v;
    out.extended = DoubleToExtended(v);
    return out;
}

StreamValue StreamValue::Collection(std::vector<CollectionItem> items) {
    StreamValue out;
    out.type = ValueType::vaCollection;
    out.items = std::move(items);
    return out;
}

// Call order is stream order, and a name added twice is stored twice.
void StreamObject::Add(std::string propertyName, StreamValue value) {
    properties.push_back({std::move(propertyName), std::move(value)});
}

// Pass an empty root, because properties and children are appended to what it already holds.
// Without a signature root is left untouched. Reading stops after the root object's last end byte.
void ReadComponentStream(ByteView stream, StreamObject& root) {
    Reader reader(stream);
    if (!reader.Signature())
        throw FormatError("not a component stream (no TPF0 signature)");
    reader.ReadObject(root, 0);
}

// Here a failure loses the partial tree, since root is local; use the other overload to keep it.
StreamObject ReadComponentStream(ByteView stream) {
    StreamObject root;
    ReadComponentStream(stream, root);
    return root;
}

Bytes WriteComponentStream(const StreamObject& root) {
    Writer writer;
    writer.Raw(kSignature);
    writer.Object(root);
    return std::move(writer.out);
}

// An empty span gives just the end byte.
Bytes WriteComponentList(std::span<const StreamObject> objects) {
    Writer writer;
    for (const StreamObject& object : objects) {
        writer.Raw(kSignature);
        writer.Object(object);
    }
    writer.Byte(0);
    return std::move(writer.out);
}

std::vector<StreamObject> ReadComponentList(ByteView bytes) {
    // The smallest entry is the signature, two empty names and two end bytes.
    constexpr std::size_t kSmallestObject = kSignature.size() + 4;
    // Caps the object count by what the input could contain: 25 bytes allow at most 3 objects of 8
    // bytes.
    const std::size_t most = std::min(bytes.size() / kSmallestObject, kMaxStreamItems);
    // One reader for the whole list, so its budget of values covers every object.
    Reader reader(bytes);
    std::vector<StreamObject> objects;
    for (;;) {
        if (reader.Remaining() == 0)
            reader.Fail("the list has no end byte");
        if (reader.Peek() == 0)
            break;
        if (objects.size() >= most)
            reader.Fail("more objects than the list can hold");
        // Taken before the signature is consumed, so the message points at the start of the
        // object.
        const std::size_t start = reader.Offset();
        if (!reader.Signature())
            throw FormatError("damaged component stream at offset " + std::to_string(start) +
                              ": object " + std::to_string(objects.size() + 1) +
                              " has no TPF0 signature");
        objects.emplace_back();
        reader.ReadObject(objects.back(), 0);
    }
    reader.Byte();
    if (reader.Remaining() != 0)
        reader.Fail(std::to_string(reader.Remaining()) + " bytes after the end of the list");
    return objects;
}

// The value is the 64-bit mantissa times 2 to the power exponent - 16383 - 63. For 1.0 the
// mantissa is 2^63 and the exponent 16383, which gives 2^63 * 2^-63. Unlike a double, the format
// stores the leading 1 bit, so the shift by one drops it before telling infinity from NaN.
// Rounding to 53 bits may lose precision, and values beyond a double's range become infinity or
// zero.
double ExtendedToDouble(const std::array<std::uint8_t, 10>& b) {
    const auto mantissa = LoadLe<std::uint64_t>(b.data());
    const int top = LoadLe<std::uint16_t>(b.data() + 8);
    const bool negative = (top & 0x8000) != 0;
    const int exponent = top & 0x7FFF;
    double value;
    if (exponent == 0 && mantissa == 0)
        value = 0.0;
    else if (exponent == 0x7FFF)
        value = (mantissa << 1) == 0 ? std::numeric_limits<double>::infinity()
                                     : std::numeric_limits<double>::quiet_NaN();
    else
        value = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
    return negative ? -value : value;
}

// Widening is exact for finite values. The hidden leading bit becomes explicit as bit 63, and the
// 52 fraction bits move up by 11 to sit below it. For 1.5 the fraction is 2^51, so the mantissa is
// 0xC000000000000000 with exponent 16383.
std::array<std::uint8_t, 10> DoubleToExtended(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    std::uint64_t mantissa = 0;
    int extendedExponent = 0;
    if (exponent == 0x7FF) {
        extendedExponent = 0x7FFF;
        mantissa = (std::uint64_t{1} << 63) | (fraction << 11);
    } else if (exponent != 0) {
        extendedExponent = exponent - 1023 + 16383;
        mantissa = (std::uint64_t{1} << 63) | (fraction << 11);
    } else if (fraction != 0) {
        // Subnormal doubles have no hidden bit, but the wider exponent range lets them be
        // normalized: the highest set bit moves to bit 63. The smallest, 2^-1074, has fraction 1,
        // so highest is 0 and the exponent becomes 15309.
        const int highest = 63 - std::countl_zero(fraction);
        mantissa = fraction << (63 - highest);
        extendedExponent = highest - 1074 + 16383;
    }
    std::array<std::uint8_t, 10> out{};
    StoreLe(out.data(), mantissa);
    // The sign shares the top 16 bits with the exponent. Zero reaches this point with both parts
    // 0, so negative zero keeps its sign.
    StoreLe(out.data() + 8, static_cast<std::uint16_t>(extendedExponent | (negative ? 0x8000 : 0)));
    return out;
}

} // namespace kelp
