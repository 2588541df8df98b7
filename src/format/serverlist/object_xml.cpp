/*
 * Reads and writes objects as XML, driven by the property table each object returns from
 * StoredProperties. Reading matches child elements to properties by name and converts their text
 * by property kind; a collection property creates its items and reads each one through ReadObject
 * again. Writing walks the same table in order and calls WriteObject for each collection item.
 * CheckObjectXmlSize works on the raw text and belongs before the parse, since the other functions
 * take nodes that are already parsed.
 */
#include "format/serverlist/object_xml.h"

#include "base/ansi_text.h"
#include "base/format_error.h"
#include "base/text_compare.h"
#include "format/serverlist/collection.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>

namespace kelp {
namespace {

// A NUL-terminated element name against a property name, letter case ignored.
bool NameIs(const char* name, std::string_view property) {
    // A shorter name stops the loop at its NUL, which differs from the property's letter there, so
    // nothing past the end is read. The final test rejects longer names, such as "Names" against
    // "Name".
    for (std::size_t i = 0; i < property.size(); ++i)
        if (name[i] != property[i] && AsciiLower(name[i]) != AsciiLower(property[i]))
            return false;
    return name[property.size()] == '\0';
}

// How often a byte occurs, eight bytes at a time: the count runs over every list before it is
// parsed, so it should cost a small part of the parse.
std::size_t CountByte(std::string_view text, char wanted) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    const std::uint64_t pattern = 0x0101010101010101ULL * static_cast<unsigned char>(wanted);
    std::size_t count = 0;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        // Copying the bytes avoids an unaligned read; byte order does not matter to a count.
        std::memcpy(&word, text.data() + i, 8);
        // For a byte of x, 0x00 gives 0x7F after the addition and ORs, and inverts to 0x80. 0x01
        // gives 0x80 | 0x01 | 0x7F = 0xFF and 0x80 gives 0xFF too, so both invert to 0. Masking to
        // seven bits first keeps the sum at 0xFE or less, which is why no byte carries into its
        // neighbour.
        const std::uint64_t x = word ^ pattern; // zero bytes where the byte was wanted
        // a byte's high bit ends up set exactly when the byte is zero, with no carries between
        const std::uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);
        // one bit a byte at the most: gather them in the top byte
        count += static_cast<std::size_t>(((zero >> 7) * 0x0101010101010101ULL) >> 56);
    }
    // The last zero to seven bytes, which do not fill a word.
    for (; i < text.size(); ++i)
        count += text[i] == wanted;
    return count;
}

// The position in the list is the ordinal; the first match wins.
std::optional<std::int64_t> FindIdentifier(std::span<const std::string_view> identifiers,
                                           std::string_view text) {
    for (std::size_t i = 0; i < identifiers.size(); ++i)
        if (SameText(identifiers[i], text))
            return static_cast<std::int64_t>(i);
    return std::nullopt;
}

// An optional sign and decimal digits, nothing else.
std::optional<std::int64_t> ParseDecimal(std::string_view text) {
    // from_chars takes a minus sign but no plus, so the plus is removed by hand. The second test
    // keeps "+-5" from then passing as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end test rejects trailing characters, as in "12 " or "12x", and ec covers a missing
    // digit, a leading space and a value beyond 64 bits.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool IsAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

std::string_view TrimXmlSpace(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::string ClassText(const TuCollection& collection) {
    return "(" + std::string(collection.ClassName()) + ")";
}

void ReadCollection(const pugi::xml_node& element, const PropertyInfo& property,
                    TuCollection& collection) {
    // Only the parenthesised class name opens a collection; anything else leaves it alone.
    // White space around the name is a writer's indentation, not part of the text.
    if (TrimXmlSpace(element.child_value()) != ClassText(collection))
        return;
    // Reached only when the class name matched, so the stored items replace the old ones instead
    // of being added to them.
    collection.Clear();
    int index = 0;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        // Tested before Add, so a collection of exactly kMaxCollectionItems is accepted and the
        // next element fails.
        if (index == kMaxCollectionItems)
            throw FormatError(std::string(property.name) + " holds more than " +
                              std::to_string(kMaxCollectionItems) + " items");
        // The child's element name is not looked at: the collection decides the item class. The
        // item joins the collection before it is read, so after an error the items read so far,
        // and the one that failed, remain.
        TuCollectionItem& item = collection.Add();
        try {
            ReadObject(child, item);
        } catch (const FormatError& e) {
            // Each nesting level puts its own property name and zero-based index in front, so the
            // final message reads as a path from the outer collection to the faulty value.
            throw FormatError(std::string(property.name) + " item " + std::to_string(index) + ": " +
                              e.what());
        }
        ++index;
    }
}

void ReadProperty(const pugi::xml_node& element, const PropertyInfo& property,
                  TPersistent& object) {
    // The element's first text, or an empty string if it has none. An empty element therefore sets
    // a string property to "", but is an error for an integer.
    const char* text = element.child_value();
    switch (property.kind) {
    case PropertyKind::String:
        property.setString(object, text);
        break;
    case PropertyKind::AnsiString:
        // Plain ASCII skips the conversion; other text is stored as the trip through ANSI and back
        // returns it.
        if (IsAscii(text))
            property.setString(object, text);
        else
            property.setString(object, FromAnsi(ToAnsi(text)));
        break;
    case PropertyKind::Boolean:
    case PropertyKind::Enumeration:
        // An unknown identifier is skipped; loading goes on.
        if (const auto ordinal = FindIdentifier(property.identifiers, text))
            property.setOrdinal(object, *ordinal);
        break;
    case PropertyKind::Integer: {
        const auto value = ParseDecimal(text);
        if (!value)
            throw FormatError("'" + std::string(text) + "' is not a valid integer value for " +
                              std::string(property.name));
        // Checked on the 64-bit value, before the setter receives it.
        if (*value < property.minimum || *value > property.maximum)
            throw FormatError("'" + std::string(text) + "' is out of range for " +
                              std::string(property.name) + " (" + std::to_string(property.minimum) +
                              " to " + std::to_string(property.maximum) + ")");
        property.setOrdinal(object, *value);
        break;
    }
    case PropertyKind::Collection:
        ReadCollection(element, property, property.collection(object));
        break;
    }
}

// Markup characters as entities, and control characters as character references: a raw CR
// would come back as a line feed, and XML readers refuse the others raw.
void AppendEscaped(std::string& out, std::string_view text, std::string_view name) {
    // Start of the run not yet copied. For "a<b" the '<' flushes "a", appends its entity and moves
    // this to 2; the last flush copies "b". Bytes from 0x80 up stay in the run, so UTF-8 sequences
    // pass through whole.
    std::size_t plain = 0;
    auto flush = [&](std::size_t upTo) { out.append(text.substr(plain, upTo - plain)); };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const char* entity = nullptr;
        if (c == '&')
            entity = "&amp;";
        else if (c == '<')
            entity = "&lt;";
        else if (c == '>')
            entity = "&gt;";
        else if (c >= 0x20 || c == '\t' || c == '\n')
            continue;
        flush(i);
        plain = i + 1;
        if (entity) {
            out += entity;
        } else if (c == 0) {
            // XML 1.0 forbids even a character reference to NUL, so writing fails rather than
            // losing the character.
            throw FormatError(std::string(name) + " holds a NUL character, which XML cannot store");
        } else {
            out += "&#" + std::to_string(c) + ";";
        }
    }
    flush(text.size());
}

void AppendIndent(std::string& out, bool indent, int depth) {
    if (indent)
        out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

void AppendLeaf(std::string& out, std::string_view name, std::string_view text, bool indent,
                int depth) {
    AppendIndent(out, indent, depth);
    out += '<';
    out += name;
    // Reads back as an empty string, the same as an open and close tag with nothing between.
    if (text.empty()) {
        out += "/>";
    } else {
        out += '>';
        AppendEscaped(out, text, name);
        out += "</";
        out += name;
        out += '>';
    }
    if (indent)
        out += '\n';
}

} // namespace

// Closing tags and comments also contain the counted character, so the count is an upper bound on
// the elements: "<a></a>" counts as two. The cheap length test goes first and bounds the scan.
void CheckObjectXmlSize(std::string_view xml, const char* what) {
    if (xml.size() > kMaxObjectXmlBytes)
        throw FormatError(std::string(what) + " is larger than " +
                          std::to_string(kMaxObjectXmlBytes >> 20) + " MiB");
    // every element starts with one; counted before pugixml spends memory on them
    if (CountByte(xml, '<') > kMaxObjectXmlElements)
        throw FormatError(std::string(what) + " holds more than " +
                          std::to_string(kMaxObjectXmlElements) + " elements");
}

// Properties without an element keep the value the object already has, and elements that match no
// property are ignored.
void ReadObject(const pugi::xml_node& element, TPersistent& object) {
    const std::span<const PropertyInfo> properties = object.StoredProperties();
    const std::size_t count = properties.size();
    constexpr std::size_t kMaxProperties = 64;
    // Must come before the fill below, which writes count entries into a fixed array.
    if (count > kMaxProperties)
        throw FormatError("too many stored properties");
    // One pass over the children finds each property's first element; the properties are then
    // read in storage order, so an error stops at the same property whatever the element order.
    std::array<pugi::xml_node_struct*, kMaxProperties> found;
    std::fill_n(found.begin(), count, nullptr);
    std::size_t next = 0;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element || count == 0)
            continue;
        const char* name = child.name();
        // Writers keep storage order, so the property after the last one found is tried first.
        for (std::size_t k = 0; k < count; ++k) {
            // Wraps round the table without a division: with count 3 and next 2, k = 0, 1, 2 tries
            // 2, 0, 1.
            const std::size_t i = next + k < count ? next + k : next + k - count;
            if (NameIs(name, properties[i].name)) {
                // A repeated element is ignored, but the search position still moves on behind it.
                if (!found[i])
                    found[i] = child.internal_object();
                next = i + 1 < count ? i + 1 : 0;
                break;
            }
        }
    }
    for (std::size_t i = 0; i < count; ++i)
        if (found[i])
            ReadProperty(pugi::xml_node(found[i]), properties[i], object);
}

// An exception leaves in out whatever was appended before it.
void WriteObject(std::string& out, std::string_view name, const TPersistent& object, bool indent,
                 int depth) {
    AppendIndent(out, indent, depth);
    out += '<';
    out += name;
    // Remembered so that an object with nothing to store can be cut back to its bare name and
    // closed as an empty element.
    const std::size_t openEnd = out.size();
    out += '>';
    if (indent)
        out += '\n';
    const std::size_t bodyStart = out.size();
    for (const PropertyInfo& property : object.StoredProperties()) {
        switch (property.kind) {
        case PropertyKind::String:
        case PropertyKind::AnsiString: {
            const std::string& value = property.getString(object);
            // Without writeEmpty an empty string leaves no element, so a later read keeps the
            // value the target object starts with.
            if (!value.empty() || property.writeEmpty)
                AppendLeaf(out, property.name, value, indent, depth + 1);
            break;
        }
        case PropertyKind::Boolean:
        case PropertyKind::Enumeration: {
            const std::int64_t ordinal = property.getOrdinal(object);
            // The default is left out as well; reading gets it back only from an object that
            // starts with it.
            if (property.declaredDefault == ordinal)
                break;
            // Guards the table access below against an ordinal outside the identifiers.
            if (ordinal < 0 || ordinal >= static_cast<std::int64_t>(property.identifiers.size()))
                throw FormatError(std::string(property.name) + " has no identifier for " +
                                  std::to_string(ordinal));
            AppendLeaf(out, property.name, property.identifiers[static_cast<std::size_t>(ordinal)],
                       indent, depth + 1);
            break;
        }
        case PropertyKind::Integer:
            AppendLeaf(out, property.name, std::to_string(property.getOrdinal(object)), indent,
                       depth + 1);
            break;
        case PropertyKind::Collection: {
            const TuCollection& collection = property.constCollection(object);
            AppendIndent(out, indent, depth + 1);
            out += '<';
            out += property.name;
            out += '>';
            // Written even for an empty collection: ReadCollection needs this text to accept the
            // element, and then clears the target.
            out += ClassText(collection);
            for (int i = 0; i < collection.Count(); ++i) {
                const TuCollectionItem& item = collection.GetItem(i);
                // Items are written without indentation, so the whole collection stays on one line
                // and no white space joins the class name.
                WriteObject(out, item.ClassName(), item, false);
            }
            out += "</";
            out += property.name;
            out += '>';
            if (indent)
                out += '\n';
            break;
        }
        }
    }
    // Nothing was added since the opening tag. For "Item" at the start of out, openEnd is 5, so
    // the resize drops the '>' and any line feed and the result is "<Item/>".
    if (out.size() == bodyStart) {
        out.resize(openEnd);
        out += "/>";
    } else {
        AppendIndent(out, indent, depth);
        out += "</";
        out += name;
        out += '>';
    }
    if (indent)
        out += '\n';
}

} // namespace kelp
