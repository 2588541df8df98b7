/*
 * Keeps an INI document in memory as line items and serves reads and writes from there. Lookups,
 * listings and edits call Load first, which parses the file once, so later changes on disk are not
 * seen. Edits alter the items and set FModified; UpdateFile, which the destructor also calls, then
 * writes the whole document and clears the flag. Items hold UTF-16 text, converted from and to
 * UTF-8 in the public methods. Inline comments and quotes stay in the stored value and are taken
 * off only when ValueOf reads it.
 */
#include "base/fast_ini_file.h"

#include "base/format_error.h"
#include "base/utf.h"

#include <bit>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelp {
namespace {

// The error number is a parameter because callers close their handle first, which may change
// errno.
[[noreturn]] void FileError(const char* what, const std::filesystem::path& file, int error) {
    throw FormatError(std::string(what) + " " + file.string() + ": " + std::strerror(error));
}

// The file as UTF-16LE code units, an odd last byte dropped. False when there is no such file.
bool ReadUtf16File(const std::filesystem::path& file, std::u16string& text) {
    const int handle = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0) {
        // Only a missing file counts as an empty document. Other failures throw, or the next save
        // would replace a file that merely could not be read.
        if (errno == ENOENT || errno == ENOTDIR)
            return false;
        FileError("cannot open", file, errno);
    }
    struct stat info {};
    // The size is just a first guess, 0 if fstat fails. The extra unit below leaves room for the
    // read that finds the end: a 100-byte file gets 102 bytes of buffer and need not grow.
    const std::size_t expected = ::fstat(handle, &info) == 0 && info.st_size > 0
                                     ? static_cast<std::size_t>(info.st_size)
                                     : 0;
    // Straight into the text's own buffer: no second copy of a large file.
    text.resize(expected / 2 + 1);
    std::size_t bytes = 0;
    for (;;) {
        // A full buffer must grow before the next read, since a read of zero bytes returns 0 and
        // would pass for the end of the file.
        if (bytes == text.size() * 2)
            text.resize(text.size() * 2 + 4096); // the file grew since fstat
        const ssize_t got =
            ::read(handle, reinterpret_cast<char*>(text.data()) + bytes, text.size() * 2 - bytes);
        if (got > 0) {
            bytes += static_cast<std::size_t>(got);
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            const int error = errno;
            ::close(handle);
            FileError("cannot read", file, error);
        }
    }
    ::close(handle);
    // Cuts the unused tail: 101 bytes read leave 50 units.
    text.resize(bytes / 2);
    if constexpr (std::endian::native != std::endian::little)
        for (char16_t& unit : text)
            unit = static_cast<char16_t>(unit << 8 | unit >> 8);
    return true;
}

void WriteWholeFile(const std::filesystem::path& file, std::string_view bytes, bool flush) {
    const int handle = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (handle < 0)
        FileError("cannot create", file, errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take only part of the bytes, so the loop continues from done.
        const ssize_t put = ::write(handle, bytes.data() + done, bytes.size() - done);
        if (put > 0) {
            done += static_cast<std::size_t>(put);
        } else if (put < 0 && errno == EINTR) {
            continue;
        } else {
            // A write that returns 0 sets no errno, so EIO stands in for it.
            const int error = put < 0 ? errno : EIO;
            ::close(handle);
            FileError("cannot write", file, error);
        }
    }
    if (flush && ::fsync(handle) != 0) {
        const int error = errno;
        ::close(handle);
        FileError("cannot write", file, error);
    }
    // Some file systems report a failed write only at close, so its result counts too.
    if (::close(handle) != 0)
        FileError("cannot write", file, errno);
}

void AppendUtf16Le(std::string& bytes, std::u16string_view text) {
    const std::size_t at = bytes.size();
    bytes.resize(at + text.size() * 2);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(bytes.data() + at, text.data(), text.size() * 2);
    } else {
        for (std::size_t i = 0; i < text.size(); ++i) {
            bytes[at + 2 * i] = static_cast<char>(text[i] & 0xFF);
            bytes[at + 2 * i + 1] = static_cast<char>(text[i] >> 8);
        }
    }
}

// Where an inline comment starts: the first ";" outside double quotes.
std::size_t InlineCommentAt(std::u16string_view value) {
    bool quoted = false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // Quotes just toggle the state, so an unclosed one hides every later ";". For "a;b" ;
        // note, with its double quotes, the result is 6, not 2. Single quotes do not count.
        if (value[i] == u'"')
            quoted = !quoted;
        else if (value[i] == u';' && !quoted)
            return i;
    }
    return std::u16string_view::npos;
}

// A line break would split the line on the next load, and a NUL would end the file there.
std::u16string Storable(std::string_view utf8) {
    // The explicit length 3 keeps the NUL in the search set; a plain literal would end before it.
    if (utf8.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        throw FormatError("INI names and values cannot hold line breaks or NUL characters");
    return Utf8ToUtf16(utf8);
}

} // namespace

TFastIniFile::TFastIniFile(std::filesystem::path AFileName)
    : FFileName(std::move(AFileName))
    , FIniItems(std::make_unique<TIniItems>(TIniNameMode::AnsiCaseInsensitive)) {}

TFastIniFile::~TFastIniFile() {
    try {
        UpdateFile();
    } catch (...) {
        // Nowhere to report it from a destructor.
    }
}

// FLoaded is set last, so a read that throws is tried again on the next call. A missing file or an
// empty name also counts as loaded, with no lines.
void TFastIniFile::Load() {
    if (FLoaded)
        return;
    std::u16string text;
    if (!FFileName.empty() && ReadUtf16File(FFileName, text)) {
        // The launcher's own files have no byte-order mark, but a file saved by an editor may.
        FByteOrderMark = !text.empty() && text.front() == u'\xFEFF';
        if (FByteOrderMark)
            text.erase(0, 1);
        FIniItems->LoadFromText(std::move(text));
    }
    FLoaded = true;
}

// FCaseSensitive wins; FUseAnsiCompare matters only while it is false. The constructor's starting
// mode matches the defaults of these two flags.
void TFastIniFile::ApplyNameMode() {
    FIniItems->SetNameMode(FCaseSensitive    ? TIniNameMode::CaseSensitive
                           : FUseAnsiCompare ? TIniNameMode::AnsiCaseInsensitive
                                             : TIniNameMode::AsciiCaseInsensitive);
}

void TFastIniFile::SetCaseSensitive(bool Value) {
    if (Value != FCaseSensitive) {
        FCaseSensitive = Value;
        ApplyNameMode();
    }
}

void TFastIniFile::SetUseAnsiCompare(bool Value) {
    if (Value != FUseAnsiCompare) {
        FUseAnsiCompare = Value;
        ApplyNameMode();
    }
}

bool TFastIniFile::HashAll() {
    Load();
    return FIniItems->HashAll();
}

void TFastIniFile::SetHashAll(bool Value) {
    FIniItems->SetHashAll(Value);
}

TStatistics TFastIniFile::Statistics() {
    Load();
    return FIniItems->Statistics();
}

int TFastIniFile::Count() {
    Load();
    return FIniItems->Count();
}

std::string TFastIniFile::Line(int Index) {
    Load();
    return Utf16ToUtf8(FIniItems->LineText(Index));
}

// The comment goes first and the quotes second, as the closing quote is the last character only
// once the comment is off: "a;b" ; note becomes "a;b" and then a;b.
std::u16string TFastIniFile::ValueOf(const TIniItem& AItem) const {
    std::u16string_view value = AItem.FValueStr;
    if (FInlineCommentsEnabled)
        value = TrimIni(value.substr(0, InlineCommentAt(value)));
    // Takes off one matching pair at most. The size test keeps a lone quote from counting as both
    // ends.
    if (FStripQuotes && value.size() >= 2 && value.front() == value.back() &&
        (value.front() == u'"' || value.front() == u'\''))
        value = value.substr(1, value.size() - 2);
    return std::u16string(value);
}

// Returns the line index, or -1 when the section or the key is missing. The false arguments keep a
// lookup from creating either. ASection may be null; otherwise it is set even when the key is not
// found.
int TFastIniFile::FindIdent(std::string_view Section, std::string_view Ident,
                            TSectionItem** ASection) {
    Load();
    TSectionItem* section = FIniItems->FindSection(Utf8ToUtf16(Section), false);
    if (ASection)
        *ASection = section;
    return section ? FIniItems->FindIdent(section, Utf8ToUtf16(Ident), false) : -1;
}

std::string TFastIniFile::ReadString(std::string_view Section, std::string_view Ident,
                                     std::string_view Default) {
    // Default stands in only for a missing key and is returned as given; a key with an empty value
    // reads as an empty string.
    const int line = FindIdent(Section, Ident, nullptr);
    if (line < 0)
        return std::string(Default);
    return Utf16ToUtf8(ValueOf(FIniItems->Get(line)));
}

void TFastIniFile::WriteString(std::string_view Section, std::string_view Ident,
                               std::string_view Value) {
    if (Ident.empty() && Value.empty()) {
        if (Section.empty())
            UpdateFile();
        else
            EraseSection(Section);
        return;
    }
    // All three texts are checked before anything is created, so a rejected one leaves the
    // document as it was.
    const std::u16string section = Storable(Section);
    const std::u16string ident = Storable(Ident);
    const std::u16string value = Storable(Value);
    Load();

    bool created = false;
    TSectionItem* item = FIniItems->FindSection(section, true, &created);
    bool keyCreated = false;
    TIniItem& line = FIniItems->Get(FIniItems->FindIdent(item, ident, true, &keyCreated));
    // A new key is a change even when its value stays empty.
    FModified = FModified || created || keyCreated;

    // old and comment are views into the line's own value, so the new text must be built
    // completely before SetValueStr replaces it.
    std::u16string_view old = line.FValueStr;
    std::u16string_view comment;
    if (FInlineCommentsEnabled) {
        const std::size_t at = InlineCommentAt(old);
        if (at != std::u16string_view::npos) {
            comment = old.substr(at);
            old = old.substr(0, at);
        }
    }
    // Width of the old value with the spaces before its comment. In "10   ; max" it is 5, so 200
    // is stored as "200  ; max", while a value of five or more characters gets one space.
    const std::size_t column = old.size();
    // Compares the stored text, quotes included: writing a over "a" is a change. An equal value
    // returns early, but FModified may already be set for a new key.
    if (TrimIni(old) == value)
        return;

    // The comment keeps its column when the new value leaves room for it.
    std::u16string replaced = value;
    if (!comment.empty()) {
        replaced.append(value.size() < column ? column - value.size() : 1, u' ');
        replaced += comment;
    }
    line.SetValueStr(std::move(replaced));
    FModified = true;
}

int TFastIniFile::ReadInteger(std::string_view Section, std::string_view Ident, int Default) {
    // A missing key gives empty text, which fails the digits test below and so returns Default.
    const std::string text = ReadString(Section, Ident, "");
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // The sign is already off, so it comes before the prefix: -$10 reads as -16.
    int base = 10;
    if (digits.starts_with('$')) {
        base = 16;
        digits.remove_prefix(1);
    } else if (digits.starts_with("0x") || digits.starts_with("0X")) {
        base = 16;
        digits.remove_prefix(2);
    }
    // An unsigned type makes from_chars refuse a second minus sign and leaves room for 2147483648,
    // the magnitude of the lowest int.
    std::uint32_t magnitude = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
    // The whole text must be a number: 12ab, a bare $ and values above 32 bits give Default.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return Default;
    // Hexadecimal spans the whole 32 bits ($FFFFFFFF is -1); decimal must fit an int.
    if (base == 10 && magnitude > (negative ? 0x80000000u : 0x7FFFFFFFu))
        return Default;
    // Negates in unsigned arithmetic, which wraps instead of overflowing: 5 becomes 0xFFFFFFFB,
    // which is -5.
    return static_cast<int>(negative ? 0u - magnitude : magnitude);
}

void TFastIniFile::WriteInteger(std::string_view Section, std::string_view Ident, int Value) {
    WriteString(Section, Ident, std::to_string(Value));
}

// Words are not numbers, so a stored "true" or "false" gives Default.
bool TFastIniFile::ReadBoolean(std::string_view Section, std::string_view Ident, bool Default) {
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TFastIniFile::WriteBoolean(std::string_view Section, std::string_view Ident, bool Value) {
    WriteString(Section, Ident, Value ? "1" : "0");
}

bool TFastIniFile::ValueExist(std::string_view Section, std::string_view Ident) {
    return FindIdent(Section, Ident, nullptr) >= 0;
}

// Nothing found means nothing marked as modified, so no rewrite follows.
void TFastIniFile::DeleteKey(std::string_view Section, std::string_view Ident) {
    TSectionItem* section = nullptr;
    const int line = FindIdent(Section, Ident, &section);
    if (line < 0)
        return;
    FIniItems->DeleteIdent(section, line);
    FModified = true;
}

void TFastIniFile::EraseSection(std::string_view Section, bool RemoveLeadingCommentLines) {
    Load();
    if (TSectionItem* section = FIniItems->FindSection(Utf8ToUtf16(Section), false)) {
        FIniItems->EraseSection(section, RemoveLeadingCommentLines);
        FModified = true;
    }
}

// An unknown section gives an empty list, the same as one without keys.
std::vector<std::string> TFastIniFile::ReadSection(std::string_view Section) {
    Load();
    std::vector<std::string> names;
    if (TSectionItem* section = FIniItems->FindSection(Utf8ToUtf16(Section), false))
        for (const int line : FIniItems->SectionIdents(section))
            names.push_back(Utf16ToUtf8(FIniItems->Get(line).FIdentStr));
    return names;
}

std::vector<std::string> TFastIniFile::ReadSections() {
    Load();
    std::vector<std::string> names;
    for (const auto& section : FIniItems->Sections())
        names.push_back(Utf16ToUtf8(section->FName));
    return names;
}

std::vector<std::string> TFastIniFile::ReadSectionValues(std::string_view Section) {
    Load();
    std::vector<std::string> values;
    if (TSectionItem* section = FIniItems->FindSection(Utf8ToUtf16(Section), false)) {
        for (const int line : FIniItems->SectionIdents(section)) {
            const TIniItem& item = FIniItems->Get(line);
            values.push_back(Utf16ToUtf8(item.FIdentStr) + "=" + Utf16ToUtf8(ValueOf(item)));
        }
    }
    return values;
}

// Without changes the file is not touched, nor created if it is missing.
void TFastIniFile::UpdateFile() {
    if (!FModified)
        return;
    std::string bytes;
    if (FByteOrderMark)
        bytes = "\xFF\xFE";
    AppendUtf16Le(bytes, FIniItems->SaveToText());
    WriteWholeFile(FFileName, bytes, FFlushFileBuffers);
    // Cleared only after the write succeeded; if it throws, the next UpdateFile or the destructor
    // tries again.
    FModified = false;
}

} // namespace kelp
