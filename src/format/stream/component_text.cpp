#include "format/stream/component_text.h"

#include "base/format_error.h"
#include "base/utf.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kelp {
namespace {

// Filer flags in the prefix byte.
constexpr std::uint8_t kInherited = 0x01;
constexpr std::uint8_t kChildPos = 0x02;
constexpr std::uint8_t kInline = 0x04;

// The platform breaks strings after this many characters and binary after 32 bytes a line.
constexpr std::size_t kStringLine = 64;
// Counted in bytes, so a full line of binary holds 64 hex digits.
constexpr std::size_t kBinaryLine = 32;
// Names are short strings in the binary form.
constexpr std::size_t kMaxName = 255;

// "item" is left out on purpose of parsing: it has a meaning only directly inside < >, where
// Collection looks for it, so a property may be called Item.
constexpr std::string_view kKeywords[] = {"end", "object", "inherited", "inline"};

// The parameter is unsigned so that a plain char from a string arrives as 0 to 255; with a signed
// char the c >= 0x80 test in IsNameStart could not match.
bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
// Bytes of non-ASCII characters count as letters: the platform takes Unicode identifiers.
bool IsNameStart(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}
bool IsNameChar(unsigned char c) {
    return IsNameStart(c) || IsDigit(c);
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Returns -1 for anything that is not a hex digit, which callers use to find the end of a run of
// digits.
int HexValue(unsigned char c) {
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Ignores case for ASCII letters only; bytes of non-ASCII characters must match exactly.
bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

// A plain prefix test: "objects" starts with "object" here. TextReader::AtWord adds the check that
// the word ends there.
bool StartsWithWord(std::string_view text, std::string_view word) {
    return text.size() >= word.size() && SameWord(text.substr(0, word.size()), word);
}

bool IsNamePart(std::string_view s) {
    if (s.empty() || !IsNameStart(s[0]))
        return false;
    for (const char c : s)
        if (!IsNameChar(c))
            return false;
    return true;
}

bool IsName(std::string_view s) {
    return s.size() <= kMaxName && IsNamePart(s);
}

bool IsDottedName(std::string_view s) {
    if (s.size() > kMaxName)
        return false;
    // For "Font.Style" the first pass tests "Font" and moves start to 5; the second finds no dot,
    // so substr runs to the end and tests "Style". An empty part fails IsNamePart, which refuses
    // ".a", "a..b" and "a.".
    for (std::size_t start = 0;;) {
        const std::size_t dot = s.find('.', start);
        if (!IsNamePart(s.substr(start, dot - start)))
            return false;
        if (dot == std::string_view::npos)
            return true;
        start = dot + 1;
    }
}

bool IsKeyword(std::string_view word) {
    for (const std::string_view keyword : kKeywords)
        if (SameWord(word, keyword))
            return true;
    return false;
}

// Tabs, line breaks and 0x7F fall outside the range, so the writer emits them as #codes and a
// quoted run stays on one line.
bool IsPrintable(char16_t unit) {
    return unit >= 0x20 && unit < 0x7F;
}

// Quotes at most 40 bytes of the value, with "..." after a longer one, to keep the message short.
[[noreturn]] void Refuse(const char* what, std::string_view value) {
    throw FormatError(std::string("cannot be written as text: ") + what + " '" +
                      std::string(value.substr(0, 40)) + (value.size() > 40 ? "...'" : "'"));
}

// Two numbers travel through the recursion: level is the indentation in steps of two spaces, depth
// is the nesting that is checked against the limit. They differ inside collections, where an
// item's properties sit two levels further in but only one depth down.
class TextWriter {
public:
    std::string out;

    void Object(const StreamObject& o, int depth) {
        Deeper(depth);
        if (!IsName(o.className))
            Refuse("class name", o.className);
        // An empty name is allowed and leaves out the "name: " part; the reader tells the two
        // forms apart by the colon.
        if (!o.name.empty() && !IsName(o.name))
            Refuse("object name", o.name);
        Indent(depth);
        // Inherited wins when both it and inline are set, because the text has room for one
        // leading word.
        const std::uint8_t flags = o.prefix.value_or(0);
        out += (flags & kInherited) ? "inherited " : (flags & kInline) ? "inline " : "object ";
        if (!o.name.empty()) {
            out += o.name;
            out += ": ";
        }
        out += o.className;
        // The flag decides, not the field: a position without the flag is not written, and the
        // flag without a position gives [0].
        if (flags & kChildPos) {
            out += " [";
            out += std::to_string(o.childPosition.value_or(0));
            out += ']';
        }
        out += '\n';
        // Properties must come before the children, since TextReader::Object refuses a property
        // once it has read a child.
        for (const PropertyEntry& p : o.properties)
            Property(p, depth + 1, depth);
        for (const StreamObject& child : o.children)
            Object(child, depth + 1);
        Indent(depth);
        out += "end\n";
    }

private:
    // Depth equal to kMaxStreamDepth still passes, the same bound as in TextReader::Enter.
    // Checking on the way down also limits the recursion itself.
    void Deeper(int depth) const {
        if (depth > kMaxStreamDepth)
            throw FormatError("cannot be written as text: nested deeper than " +
                              std::to_string(kMaxStreamDepth) + " levels");
    }

    void Indent(int level) { out.append(2 * static_cast<std::size_t>(level), ' '); }
    void NewLine(int level) {
        out += '\n';
        Indent(level);
    }

    // Only the part before the first dot can clash with a keyword, because the reader stops a word
    // at a dot: "End.Size" would be taken for "end", while "Size.End" reads back as a property.
    void Property(const PropertyEntry& p, int level, int depth) {
        // A keyword would end the object or start a child when read back.
        if (!IsDottedName(p.name) || IsKeyword(p.name.substr(0, p.name.find('.'))))
            Refuse("property name", p.name);
        Indent(level);
        out += p.name;
        // Strings are handled here because their layout depends on their length. They bypass
        // Value, so the depth check it would have made is made here.
        if (p.value.IsString()) {
            Deeper(depth);
            // Length is measured in UTF-16 units, as in String: 64 units stay on the property's
            // line, 65 move to the next one.
            const std::u16string units = Utf8ToUtf16(p.value.text);
            // a long string starts on a line of its own, as the platform writes it
            if (units.size() > kStringLine) {
                out += " =";
                NewLine(level + 1);
                // Passing level + 1 lines up the continuation lines with the first line of the
                // string.
                String(units, level + 1);
            } else {
                out += " = ";
                String(units, level);
            }
        } else {
            out += " = ";
            Value(p.value, level, depth);
        }
        out += '\n';
    }

    void Value(const StreamValue& v, int level, int depth) {
        Deeper(depth);
        switch (v.type) {
        case ValueType::vaNull:
            throw FormatError("cannot be written as text: a null value");
        // Each item gets a line of its own and the bracket closes directly after the last, so an
        // empty list is "()". Items are separated by blanks alone.
        case ValueType::vaList:
            out += '(';
            for (const StreamValue& item : v.list) {
                NewLine(level + 1);
                Value(item, level + 1, depth + 1);
            }
            out += ')';
            break;
        // the width the binary writer stores, so both forms hold the same number
        case ValueType::vaInt8:
            // The cast keeps the low 8 bits, so an integer of 200 typed vaInt8 is written as -56.
            out += std::to_string(static_cast<std::int8_t>(v.integer));
            break;
        case ValueType::vaInt16:
            out += std::to_string(static_cast<std::int16_t>(v.integer));
            break;
        case ValueType::vaInt32:
            out += std::to_string(static_cast<std::int32_t>(v.integer));
            break;
        case ValueType::vaInt64:
            out += std::to_string(v.integer);
            break;
        case ValueType::vaCurrency:
            // Written as the raw count without a point, which lets the reader take the exact
            // integer path in Number instead of going through a double.
            out += std::to_string(v.integer);
            out += 'c';
            break;
        case ValueType::vaExtended:
            // No suffix: a float without one reads back as vaExtended.
            Float(ExtendedToDouble(v.extended));
            break;
        case ValueType::vaSingle:
            // The cast selects Float<float>, whose shortest form is that of a float. A stored 0.1
            // single comes out as 0.1; formatted as a double it would be 0.10000000149011612.
            Float(static_cast<float>(v.real));
            out += 's';
            break;
        case ValueType::vaDouble:
            Float(v.real);
            out += 'f';
            break;
        case ValueType::vaDate:
            Float(v.real);
            out += 'd';
            break;
        case ValueType::vaString:
        case ValueType::vaLString:
        case ValueType::vaWString:
        case ValueType::vaUTF8String:
            String(Utf8ToUtf16(v.text), level);
            break;
        case ValueType::vaIdent:
            // The reader turns these three words, in any case, into booleans and nil, so an
            // identifier spelled like one would change its type.
            if (!IsDottedName(v.text) || SameWord(v.text, "True") || SameWord(v.text, "False") ||
                SameWord(v.text, "nil"))
                Refuse("identifier", v.text);
            out += v.text;
            break;
        case ValueType::vaFalse:
            out += "False";
            break;
        case ValueType::vaTrue:
            out += "True";
            break;
        case ValueType::vaNil:
            out += "nil";
            break;
        case ValueType::vaBinary:
            out += '{';
            // The break comes before bytes 0, 32, 64 and so on, so the data starts below the
            // brace: 33 bytes take two lines, and an empty value is "{}".
            for (std::size_t i = 0; i < v.binary.size(); ++i) {
                if (i % kBinaryLine == 0)
                    NewLine(level + 1);
                static constexpr char kHex[] = "0123456789ABCDEF";
                // High half first: 0xA5 becomes "A5", the order in which TextReader::Binary joins
                // the digits.
                out += kHex[v.binary[i] >> 4];
                out += kHex[v.binary[i] & 15];
            }
            out += '}';
            break;
        case ValueType::vaSet:
            out += '[';
            for (std::size_t i = 0; i < v.set.size(); ++i) {
                const std::string& member = v.set[i];
                // A run of digits also passes as a member, matching what TextReader::Set accepts;
                // a sign does not.
                const bool number = !member.empty() && member.size() <= kMaxName &&
                                    member.find_first_not_of("0123456789") == std::string::npos;
                if (!number && !IsName(member))
                    Refuse("set member", member);
                if (i != 0)
                    out += ", ";
                out += member;
            }
            out += ']';
            break;
        case ValueType::vaCollection:
            out += '<';
            for (const CollectionItem& item : v.items) {
                NewLine(level + 1);
                out += "item";
                if (item.index) {
                    out += " [";
                    out += std::to_string(*item.index);
                    out += ']';
                }
                out += '\n';
                // Property ends its own line, so the "end" below needs just its indentation and
                // not NewLine.
                for (const PropertyEntry& p : item.properties)
                    Property(p, level + 2, depth + 1);
                Indent(level + 1);
                out += "end";
            }
            out += '>';
            break;
        }
    }

    // Printable ASCII quoted, everything else as #code of its UTF-16 units; continuation
    // lines, at level, after about kStringLine characters.
    void String(const std::u16string& units, int level) {
        if (units.empty()) {
            out += "''";
            return;
        }
        // lineStart is the unit at which the current output line began. A doubled quote or a #code
        // counts as one unit however many characters it takes, so lines can be longer than 64
        // characters.
        std::size_t lineStart = 0;
        for (std::size_t i = 0; i < units.size();) {
            if (IsPrintable(units[i])) {
                out += '\'';
                // The first unit has been tested already, so a do loop fits. With 65 letters it
                // stops at i = 64, the quote closes, " +" and a line break follow, and the last
                // letter opens a new run.
                do {
                    if (units[i] == '\'')
                        out += '\'';
                    out += static_cast<char>(units[i]);
                    ++i;
                } while (i < units.size() && IsPrintable(units[i]) && i - lineStart < kStringLine);
                out += '\'';
            } else {
                out += '#';
                // A character above U+FFFF comes out as two codes: U+1F600 is #55357#56832. The
                // break below may fall between them; the reader joins them again.
                out += std::to_string(units[i]);
                ++i;
            }
            // No break after the last unit, because the reader demands another run or code after a
            // "+".
            if (i - lineStart >= kStringLine && i < units.size()) {
                out += " +";
                NewLine(level);
                lineStart = i;
            }
        }
    }

    // The shortest form that reads back the same value, always with a point so that it reads
    // back as a float.
    template <typename T> void Float(T value) {
        // The sign is needed even for the positive values: the reader takes an unsigned INF or NAN
        // for an identifier. NaN needs signbit, as comparing it with 0 is false either way.
        if (std::isnan(value)) {
            out += std::signbit(value) ? "-NAN" : "+NAN";
            return;
        }
        if (std::isinf(value)) {
            out += value < 0 ? "-INF" : "+INF";
            return;
        }
        char buffer[64];
        // Without a precision, to_chars gives the shortest form that reads back exactly. That is
        // at most 24 characters for a double, so the buffer suffices and the error code is not
        // looked at.
        const char* end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        const std::string_view digits(buffer, static_cast<std::size_t>(end - buffer));
        const std::size_t e = digits.find('e');
        const std::string_view mantissa = digits.substr(0, e);
        // The mantissa gets a point if it has none: 5 becomes "5.0", and "1e+22" becomes
        // "1.0E+22". A bare "5" would read back as an integer. Negative zero gives "-0.0" and
        // keeps its sign.
        out += mantissa;
        if (mantissa.find('.') == std::string_view::npos)
            out += ".0";
        if (e != std::string_view::npos) {
            out += 'E';
            out += digits.substr(e + 1);
        }
    }
};

class TextReader {
public:
    explicit TextReader(std::string_view text)
        : text_(text) {}

    // After Object this is just past the closing "end"; blanks behind it are not included.
    std::size_t Offset() const { return at_; }

    // What the designer's paste asks of the rest before it reads another object.
    bool AnotherObject() {
        // Moves the cursor past the blanks even when the answer is no. The test has no word
        // boundary, so "objects" says yes and Object then throws; "inherited" says no and ends the
        // sequence.
        SkipBlanks();
        const std::string_view rest = text_.substr(at_);
        return StartsWithWord(rest, "object") || StartsWithWord(rest, "inline");
    }

    void Object(StreamObject& o, int depth) {
        Enter(depth);
        Spend();
        SkipBlanks();
        // Taken after the blanks, so an error about a missing "end" names the line of the keyword.
        const std::size_t begun = line_;
        std::uint8_t flags = 0;
        // The number of characters to skip: "object" and "inline" both have 6, "inherited" has 9.
        std::size_t keyword = 6;
        if (AtWord("inherited")) {
            flags = kInherited;
            keyword = 9;
        } else if (AtWord("inline")) {
            flags = kInline;
        } else if (!AtWord("object")) {
            Fail("expected object, inherited or inline" + Found());
        }
        at_ += keyword;
        // Whether this word is the object's name or its class is known once the next character is
        // seen: with a colon it is the name, without one the class.
        std::string first = Name("a name");
        if (Next() == ':') {
            ++at_;
            o.name = std::move(first);
            o.className = Name("a class name");
        } else {
            o.className = std::move(first);
        }
        if (Next() == '[') {
            ++at_;
            Spend();
            o.childPosition = Integer("a child position");
            Expect(']', "]");
            flags |= kChildPos;
        }
        // An inherited object with a position gets 0xF3. A plain "object" leaves the prefix unset.
        if (flags != 0)
            o.prefix = static_cast<std::uint8_t>(0xF0 | flags);
        for (;;) {
            SkipBlanks();
            if (AtEnd())
                Fail("the object begun on line " + std::to_string(begun) + " has no end");
            // Must come before the AtKeyword test, which also matches "end" and would start a
            // child.
            if (AtWord("end")) {
                at_ += 3;
                return;
            }
            if (AtKeyword()) {
                // The reference from back() stays valid through the recursion, because nothing is
                // added to o.children until the call returns.
                o.children.emplace_back();
                Object(o.children.back(), depth + 1);
            } else if (!o.children.empty()) {
                // the binary form has no place for a property after the children
                Fail("a property after the child objects");
            } else {
                o.properties.push_back(Property(depth));
            }
        }
    }

private:
    [[noreturn]] void Fail(const std::string& why) const { FailAt(line_, why); }
    [[noreturn]] static void FailAt(std::size_t line, const std::string& why) {
        throw FormatError("component text, line " + std::to_string(line) + ": " + why);
    }

    void Enter(int depth) const {
        if (depth > kMaxStreamDepth)
            Fail("nested deeper than " + std::to_string(kMaxStreamDepth) + " levels");
    }
    // Counts objects, values, collection items, set members and explicit positions or indexes.
    // Exactly kMaxStreamItems is still allowed.
    void Spend() {
        if (++items_ > kMaxStreamItems)
            Fail("more than " + std::to_string(kMaxStreamItems) + " objects and values");
    }

    bool AtEnd() const { return at_ >= text_.size(); }

    // The text begins with a space so that it can be appended to a message. Blanks, control and
    // non-ASCII bytes are shown in hex, which keeps the message printable.
    std::string Found() const {
        if (AtEnd())
            return " at the end of the text";
        const auto c = static_cast<unsigned char>(text_[at_]);
        if (c > 0x20 && c < 0x7F)
            return std::string(" before '") + static_cast<char>(c) + "'";
        static constexpr char kHex[] = "0123456789ABCDEF";
        return std::string(" before byte 0x") + kHex[c >> 4] + kHex[c & 15];
    }

    void SkipBlanks() {
        for (; !AtEnd() && IsBlank(text_[at_]); ++at_) {
            // "\r\n", "\n" and a lone "\r" each end a line
            if (text_[at_] == '\n' ||
                (text_[at_] == '\r' && (at_ + 1 == text_.size() || text_[at_ + 1] != '\n')))
                ++line_;
        }
    }

    // The next character after blanks; 0 at the end of the text.
    char Next() {
        // Looks without consuming the character. A real 0 byte gives the same result as the end of
        // the text, so callers that must tell them apart also ask AtEnd.
        SkipBlanks();
        return AtEnd() ? '\0' : text_[at_];
    }

    void Expect(char c, const char* what) {
        if (Next() != c || AtEnd())
            Fail(std::string("expected ") + what + Found());
        ++at_;
    }

    // The word at the cursor as a whole, in any case.
    bool AtWord(std::string_view word) const {
        // The name character check keeps "EndColor" from being taken for "end". Blanks are not
        // skipped, so the cursor must already be on the word.
        const std::string_view rest = text_.substr(at_);
        return StartsWithWord(rest, word) &&
               (rest.size() == word.size() || !IsNameChar(rest[word.size()]));
    }
    bool AtKeyword() const {
        for (const std::string_view keyword : kKeywords)
            if (AtWord(keyword))
                return true;
        return false;
    }

    // Does not skip blanks, which is why a dotted name must be written without gaps: "Font. Style"
    // fails at the blank.
    std::string_view NamePart(const char* what) {
        if (AtEnd() || !IsNameStart(text_[at_]))
            Fail(std::string("expected ") + what + Found());
        const std::size_t start = at_;
        while (!AtEnd() && IsNameChar(text_[at_]))
            ++at_;
        return text_.substr(start, at_ - start);
    }

    std::string Name(const char* what) {
        SkipBlanks();
        const std::string_view name = NamePart(what);
        if (name.size() > kMaxName)
            Fail(std::string(what) + " longer than 255 bytes");
        return std::string(name);
    }

    std::string DottedName(const char* what) {
        std::string name = Name(what);
        while (!AtEnd() && text_[at_] == '.') {
            ++at_;
            name += '.';
            name += NamePart(what);
            // The limit holds for the whole name with its dots, as IsDottedName counts it, so it
            // is checked again after each part.
            if (name.size() > kMaxName)
                Fail(std::string(what) + " longer than 255 bytes");
        }
        return name;
    }

    PropertyEntry Property(int depth) {
        PropertyEntry entry;
        entry.name = DottedName("a property name");
        Expect('=', "=");
        // The value has the depth of its owner; lists and collections go one deeper for their
        // contents.
        entry.value = Value(depth);
        return entry;
    }

    // The first character settles the kind of value, so no branch has to back up. Nested values
    // come through here again and are charged for depth and count each time.
    StreamValue Value(int depth) {
        Enter(depth);
        Spend();
        const char c = Next();
        if (AtEnd())
            Fail("expected a value at the end of the text");
        if (c == '\'' || c == '#')
            return String();
        if (c == '-' || c == '+' || c == '$' || IsDigit(c))
            return Number();
        if (c == '(')
            return List(depth);
        if (c == '[')
            return Set();
        if (c == '{')
            return Binary();
        if (c == '<')
            return Collection(depth);
        if (IsNameStart(c)) {
            const std::string word = DottedName("a value");
            if (SameWord(word, "True"))
                return StreamValue::Boolean(true);
            if (SameWord(word, "False"))
                return StreamValue::Boolean(false);
            if (SameWord(word, "nil")) {
                StreamValue nil;
                nil.type = ValueType::vaNil;
                return nil;
            }
            // Keywords are not special in this place: after "=" the word inline is an ordinary
            // identifier.
            return StreamValue::Ident(word);
        }
        Fail("expected a value" + Found());
    }

    std::int64_t Integer(const char* what) {
        // The first character is checked before the call because Number reads it without a bounds
        // check of its own.
        const char c = Next();
        if (AtEnd() || !(c == '-' || c == '+' || c == '$' || IsDigit(c)))
            Fail(std::string("expected ") + what + Found());
        const StreamValue v = Number();
        if (!v.IsInteger())
            Fail(std::string(what) + " must be an integer");
        return v.integer;
    }

    // Returns the count and throws when there is none, which refuses "-", "$" and "1e".
    std::size_t Digits(bool hex) {
        const std::size_t start = at_;
        while (!AtEnd() && (hex ? HexValue(text_[at_]) >= 0 : IsDigit(text_[at_])))
            ++at_;
        if (at_ == start)
            Fail("a number without digits");
        return at_ - start;
    }

    // Integers, "$" hex integers, floats with an optional suffix (s single, d date, f double,
    // c currency) and the signed spellings of infinity and NaN.
    StreamValue Number() {
        // The callers have made sure that the cursor is on a sign, "$" or a digit. The sign is
        // kept apart from the digits, because from_chars does not accept a plus.
        bool negative = false;
        if (text_[at_] == '-' || text_[at_] == '+') {
            negative = text_[at_] == '-';
            ++at_;
        }
        const std::size_t start = at_;
        const std::string_view rest = text_.substr(at_);
        // These words can match only after a sign; unsigned ones go from Value to DottedName.
        const bool nonFinite = StartsWithWord(rest, "INF") || StartsWithWord(rest, "NAN");
        const bool hex = !nonFinite && !AtEnd() && text_[at_] == '$';
        bool fraction = false;
        if (nonFinite) {
            at_ += 3;
        } else if (hex) {
            ++at_;
            Digits(true);
        } else {
            Digits(false);
            // A point counts only with a digit behind it. "1." leaves the point unread and fails
            // below as malformed.
            if (at_ + 1 < text_.size() && text_[at_] == '.' && IsDigit(text_[at_ + 1])) {
                ++at_;
                Digits(false);
                fraction = true;
            }
            if (!AtEnd() && (text_[at_] == 'e' || text_[at_] == 'E')) {
                ++at_;
                if (!AtEnd() && (text_[at_] == '+' || text_[at_] == '-'))
                    ++at_;
                Digits(false);
                fraction = true;
            }
        }
        // Holds the digits without sign or suffix, but with the "$" of a hex number.
        const std::string_view body = text_.substr(start, at_ - start);
        char suffix = 0;
        // Hex numbers take no suffix, since c, d and f are digits there: "$1c" is 28.
        if (!hex && !AtEnd() &&
            std::string_view("sSdDfFcC").find(text_[at_]) != std::string_view::npos)
            suffix = Lower(text_[at_++]);
        // Whatever touches the number must not continue it: "12abc" and "1.2.3" fail here instead
        // of being split in two.
        if (!AtEnd() && (IsNameChar(text_[at_]) || text_[at_] == '.'))
            Fail("a malformed number" + Found());

        if (nonFinite) {
            if (suffix == 'c')
                Fail("a currency must be finite");
            const double magnitude = Lower(body[0]) == 'n'
                                         ? std::numeric_limits<double>::quiet_NaN()
                                         : std::numeric_limits<double>::infinity();
            return Float(std::copysign(magnitude, negative ? -1.0 : 1.0), suffix);
        }
        // Hex may fill all 64 bits, so "$FFFFFFFFFFFFFFFF" is -1, as is "-$1". The negation is
        // done unsigned, where wrapping is well defined.
        if (hex) {
            std::uint64_t magnitude = 0;
            const std::string_view digits = body.substr(1);
            const auto [end, ec] =
                std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, 16);
            if (ec != std::errc() || end != digits.data() + digits.size())
                Fail("an integer out of range");
            return StreamValue::Integer(
                std::bit_cast<std::int64_t>(negative ? 0 - magnitude : magnitude));
        }
        // Whole digits with no suffix or with "c" never pass through a double. "5" is an integer
        // and "12500c" a currency of 12500 units, while "5d" goes on to the float code.
        if (!fraction && (suffix == 0 || suffix == 'c')) {
            StreamValue v = StreamValue::Integer(WholeNumber(body, negative));
            if (suffix == 'c')
                v.type = ValueType::vaCurrency;
            return v;
        }
        // Parsed straight into a float. Going through a double would round twice and could miss
        // the nearest single.
        if (suffix == 's') {
            float single = 0;
            Parse(body, single);
            return Float(negative ? -single : single, suffix);
        }
        double real = 0;
        Parse(body, real);
        // Negating after the parse keeps the sign of "-0.0".
        if (negative)
            real = -real;
        // Reached with a fraction or an exponent, as in "1.5E+4c", which gives 15000 units. The
        // bound lies below 2^63, so the rounded value fits an int64.
        if (suffix == 'c') {
            // the platform's own text rounds a large currency to 15 digits
            if (!(std::fabs(real) < 9.2e18))
                Fail("a currency out of range");
            StreamValue v;
            v.type = ValueType::vaCurrency;
            // Halves round away from zero: "2.5c" becomes 3 units.
            v.integer = std::llround(real);
            return v;
        }
        return Float(real, suffix);
    }

    std::int64_t WholeNumber(std::string_view digits, bool negative) const {
        std::uint64_t magnitude = 0;
        const auto [end, ec] =
            std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
        // The negative side reaches one further. For -9223372036854775808 the magnitude is 2^63,
        // its unsigned negation is again 2^63, and those bits are the smallest int64.
        const std::uint64_t most =
            std::uint64_t{std::numeric_limits<std::int64_t>::max()} + (negative ? 1 : 0);
        if (ec != std::errc() || end != digits.data() + digits.size() || magnitude > most)
            Fail("an integer out of range");
        return std::bit_cast<std::int64_t>(negative ? 0 - magnitude : magnitude);
    }

    template <typename T> void Parse(std::string_view body, T& value) const {
        // The whole body must be consumed, and a value too large for T, such as 1e999, is an error
        // rather than infinity.
        const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
        if (ec != std::errc() || end != body.data() + body.size())
            Fail("a float out of range");
    }

    // Suffix "c" is dealt with in Number before this point, so what is left after s and d is f.
    static StreamValue Float(double value, char suffix) {
        if (suffix == 0)
            return StreamValue::Extended(value);
        StreamValue v;
        v.type = suffix == 's'   ? ValueType::vaSingle
                 : suffix == 'd' ? ValueType::vaDate
                                 : ValueType::vaDouble;
        v.real = value;
        return v;
    }

    // Quoted runs and #codes, joined with "+" across lines; UTF-16 units on the way, so a
    // surrogate pair may be split by a line break as the writer splits it.
    StreamValue String() {
        std::u16string units;
        bool pending = false; // a high surrogate waits for its low half
        std::size_t pendingLine = 0;
        const auto unit = [&](char32_t u) {
            if (u >= 0xDC00 && u <= 0xDFFF) {
                if (!pending)
                    Fail("an unpaired surrogate #" + std::to_string(u));
                pending = false;
            } else {
                if (pending)
                    FailAt(pendingLine, "an unpaired surrogate #" + std::to_string(units.back()));
                if (u >= 0xD800 && u <= 0xDBFF) {
                    pending = true;
                    pendingLine = line_;
                }
            }
            // stopped while it grows: a hostile text is one string of hundreds of MiB
            if (units.size() >= kMaxStreamString)
                Fail("a string longer than " + std::to_string(kMaxStreamString) + " bytes");
            units.push_back(static_cast<char16_t>(u));
        };
        for (;;) {
            bool any = false;
            while (!AtEnd() && (text_[at_] == '\'' || text_[at_] == '#')) {
                any = true;
                if (text_[at_++] == '\'') {
                    std::string run;
                    for (;;) {
                        if (AtEnd() || text_[at_] == '\n' || text_[at_] == '\r')
                            Fail("an unterminated string");
                        const char c = text_[at_++];
                        if (run.size() > kMaxStreamString) // as many bytes at least once read
                            Fail("a string longer than " + std::to_string(kMaxStreamString) +
                                 " bytes");
                        if (c != '\'') {
                            run += c;
                        } else if (!AtEnd() && text_[at_] == '\'') {
                            run += '\'';
                            ++at_;
                        } else {
                            break;
                        }
                    }
                    for (const char16_t u : Utf8ToUtf16(run))
                        unit(u);
                } else {
                    const char32_t code = CharacterCode();
                    if (code > 0xFFFF) {
                        unit(0xD800 + ((code - 0x10000) >> 10));
                        unit(0xDC00 + ((code - 0x10000) & 0x3FF));
                    } else {
                        unit(code);
                    }
                }
            }
            if (!any)
                Fail("expected a string after +" + Found());
            const std::size_t at = at_;
            const std::size_t line = line_;
            if (Next() != '+' || AtEnd()) {
                at_ = at;
                line_ = line;
                break;
            }
            ++at_;
            SkipBlanks();
        }
        if (pending)
            FailAt(pendingLine, "an unpaired surrogate #" + std::to_string(units.back()));
        std::string text = Utf16ToUtf8(units);
        if (text.size() > kMaxStreamString)
            Fail("a string longer than " + std::to_string(kMaxStreamString) + " bytes");
        return StreamValue::String(text);
    }

    char32_t CharacterCode() {
        const bool hex = !AtEnd() && text_[at_] == '$';
        if (hex)
            ++at_;
        const std::size_t start = at_;
        char32_t code = 0;
        for (; !AtEnd(); ++at_) {
            const int digit = hex                   ? HexValue(text_[at_])
                              : IsDigit(text_[at_]) ? text_[at_] - '0'
                                                    : -1;
            if (digit < 0)
                break;
            // The limit is tested after each digit, so code is at most 0x10FFFF before it is
            // multiplied and cannot overflow 32 bits.
            code = code * (hex ? 16 : 10) + static_cast<char32_t>(digit);
            if (code > 0x10FFFF)
                Fail("a character code beyond U+10FFFF");
        }
        if (at_ == start)
            Fail("expected a character code after #" + Found());
        return code;
    }

    // Items are separated by blanks alone. The depth check in Value bounds how far lists can nest.
    StreamValue List(int depth) {
        const std::size_t begun = line_;
        ++at_;
        StreamValue v;
        v.type = ValueType::vaList;
        for (;;) {
            const char c = Next();
            if (AtEnd())
                Fail("the list begun on line " + std::to_string(begun) + " has no )");
            if (c == ')') {
                ++at_;
                return v;
            }
            v.list.push_back(Value(depth + 1));
        }
    }

    StreamValue Set() {
        ++at_;
        StreamValue v;
        v.type = ValueType::vaSet;
        // The empty set is taken here because the loop below demands a member first, which also
        // refuses a trailing comma as in [a,].
        if (Next() == ']' && !AtEnd()) {
            ++at_;
            return v;
        }
        for (;;) {
            Spend();
            // the platform takes numbers in sets of small integers
            if (IsDigit(Next())) {
                const std::size_t start = at_;
                if (Digits(false) > kMaxName)
                    Fail("a set member longer than 255 bytes");
                // Kept as the digits written, so 007 stays 007.
                v.set.emplace_back(text_.substr(start, at_ - start));
            } else {
                v.set.push_back(Name("a set member"));
            }
            if (Next() == ']' && !AtEnd()) {
                ++at_;
                return v;
            }
            Expect(',', ", or ]");
        }
    }

    StreamValue Binary() {
        const std::size_t begun = line_;
        ++at_;
        Bytes data;
        // The first half of a byte, or -1 when none waits. Blanks are skipped before each digit,
        // so a line break may fall inside a byte: A, a break and 5 still give 0xA5.
        int high = -1;
        for (;;) {
            SkipBlanks();
            if (AtEnd())
                Fail("the binary value begun on line " + std::to_string(begun) + " has no }");
            if (text_[at_] == '}')
                break;
            const int digit = HexValue(text_[at_]);
            if (digit < 0)
                Fail("a bad hex digit" + Found());
            ++at_;
            if (high < 0) {
                high = digit;
            } else {
                data.push_back(static_cast<std::uint8_t>(high << 4 | digit));
                high = -1;
            }
        }
        if (high >= 0)
            Fail("an odd number of hex digits");
        ++at_;
        return StreamValue::Binary(std::move(data));
    }

    StreamValue Collection(int depth) {
        const std::size_t begun = line_;
        ++at_;
        StreamValue v;
        v.type = ValueType::vaCollection;
        for (;;) {
            const char c = Next();
            if (AtEnd())
                Fail("the collection begun on line " + std::to_string(begun) + " has no >");
            if (c == '>') {
                ++at_;
                return v;
            }
            if (!AtWord("item"))
                Fail("expected item or >" + Found());
            // Remembered for the error about a missing "end", which is noticed much later.
            const std::size_t itemLine = line_;
            at_ += 4;
            Spend();
            CollectionItem item;
            // The index is charged like a value one level down, so an indexed item spends two of
            // the item count before its properties.
            if (Next() == '[' && !AtEnd()) {
                ++at_;
                Enter(depth + 1);
                Spend();
                item.index = Integer("an item index");
                Expect(']', "]");
            }
            for (;;) {
                SkipBlanks();
                if (AtEnd())
                    Fail("the item begun on line " + std::to_string(itemLine) + " has no end");
                // Tested before AtKeyword, which matches "end" too. The other keywords are refused
                // because an item holds properties and no child objects.
                if (AtWord("end")) {
                    at_ += 3;
                    break;
                }
                if (AtKeyword())
                    Fail("expected a property or end" + Found());
                item.properties.push_back(Property(depth + 1));
            }
            v.items.push_back(std::move(item));
        }
    }

    // A view, not a copy: the caller's text must outlive the reader.
    std::string_view text_;
    // Must not pass text_.size(), since substr(at_) throws beyond it.
    std::size_t at_ = 0;
    std::size_t line_ = 1;
    // Not reset between objects, so one reader used for several applies the limit to their sum.
    std::size_t items_ = 0;
};

} // namespace

std::string WriteComponentText(const StreamObject& object) {
    TextWriter writer;
    writer.Object(object, 0);
    // A member is not moved implicitly on return; without std::move the whole text would be
    // copied.
    return std::move(writer.out);
}

StreamObject ReadComponentText(std::string_view text, std::size_t* consumed) {
    TextReader reader(text);
    StreamObject object;
    reader.Object(object, 0);
    // Set on success only: when Object throws, the caller's variable keeps its value. What follows
    // the object is not examined.
    if (consumed)
        *consumed = reader.Offset();
    return object;
}

std::vector<StreamObject> ReadComponentTexts(std::string_view text) {
    TextReader reader(text);
    std::vector<StreamObject> objects;
    // Each pass consumes at least a keyword or throws, so the loop ends. An error in a later
    // object discards the earlier ones, and text with no object at the start gives an empty
    // vector.
    while (reader.AnotherObject()) {
        objects.emplace_back();
        reader.Object(objects.back(), 0);
    }
    return objects;
}

} // namespace kelp
