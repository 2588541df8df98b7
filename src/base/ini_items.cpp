/*
 * Splits INI text into classified lines and answers section and key lookups over them by hash.
 * Loading only sorts lines by kind and registers section headers; a key line is split at its "="
 * when a lookup first walks it. Sections hold line numbers into the one line list, so changes in
 * the middle of it go through InsertLine and RemoveLines, which keep those numbers and the
 * statistics in step. The name mode picks one hash function and one comparison for sections and
 * keys alike, and stored hashes are recomputed when it changes.
 */
#include "base/ini_items.h"

#include "base/format_error.h"

#include <algorithm>
#include <bit>
#include <clocale>
#include <cwctype>
#include <locale.h>
#include <string>

namespace kelp {
namespace {

// The low byte of a hash picks the chain or key bucket, matching the 256 entries of both tables.
constexpr std::size_t kBucketMask = 0xFF;

// Each unit starts out as itself, so the ones passed over later, such as surrogates, keep mapping
// to themselves.
std::array<char16_t, 65536> BuildUpperCaseTable() {
    std::array<char16_t, 65536> table{};
    for (std::size_t c = 0; c < table.size(); ++c)
        table[c] = static_cast<char16_t>(c);
    // The Unicode case tables of the C library, whatever locale the program runs in.
    const locale_t unicode = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    for (std::size_t c = 0; c < table.size(); ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue; // surrogate halves are not characters
        // newlocale returns null when the locale is not available; then only a-z are folded.
        if (unicode) {
            const auto upper = ::towupper_l(static_cast<wint_t>(c), unicode);
            // An upper case beyond 16 bits or in the surrogate range does not fit one table entry,
            // so the unit stays as it is.
            if (upper <= 0xFFFF && (upper < 0xD800 || upper > 0xDFFF))
                table[c] = static_cast<char16_t>(upper);
        } else if (c >= u'a' && c <= u'z') {
            table[c] = static_cast<char16_t>(c - 32);
        }
    }
    if (unicode)
        ::freelocale(unicode);
    return table;
}

struct SameUnit {
    char16_t operator()(char16_t c) const { return c; }
};
// Binds the table once per hash or comparison, so the loop over a name does not call
// UpperCaseTable for each unit.
struct AnsiUpper {
    const std::array<char16_t, 65536>& table = UpperCaseTable();
    char16_t operator()(char16_t c) const { return table[c]; }
};
struct AsciiUpper {
    char16_t operator()(char16_t c) const {
        return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
    }
};

// Rotates by two bits and mixes in the folded unit. With a-z folded, "ab" and "AB" both give 65,
// then 260 ^ 66 = 326, which lands in bucket 70.
template <typename Map> std::uint32_t HashOf(std::u16string_view name) {
    const Map map;
    std::uint32_t h = 0;
    for (const char16_t c : name)
        h = std::rotl(h, 2) ^ map(c);
    return h;
}

// Must fold through the same Map as the hash, or equal names could sit in different buckets.
// Folding goes unit by unit, so names of different length cannot match, and units already equal
// skip the map.
template <typename Map> bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    const Map map;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && map(a[i]) != map(b[i]))
            return false;
    return true;
}

// A line without "=" counts too: it is never matched, but it still marks how far the keys of a
// section reach.
bool IsKeyLine(TIniKeyType type) {
    return type == TIniKeyType::ikIdent || type == TIniKeyType::ikRawIdent ||
           type == TIniKeyType::ikEmptyIdent;
}

} // namespace

// Built on the first call; C++ makes other threads that arrive meanwhile wait for the finished
// table.
const std::array<char16_t, 65536>& UpperCaseTable() {
    static const std::array<char16_t, 65536> table = BuildUpperCaseTable();
    return table;
}

// Text made only of blanks gives an empty view. The result views the caller's characters and must
// not outlive them.
std::u16string_view TrimIni(std::u16string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && text[begin] <= u' ')
        ++begin;
    while (end > begin && text[end - 1] <= u' ')
        --end;
    return text.substr(begin, end - begin);
}

// The strings sit on the heap behind FOwned, so the views stay valid when the list moves the item.
// The arguments are separate strings, so they may have been copied from the item's current views.
void TIniItem::Assign(std::u16string AIdent, std::u16string AValue) {
    FOwned = std::make_unique<std::pair<std::u16string, std::u16string>>(std::move(AIdent),
                                                                         std::move(AValue));
    FIdentStr = FOwned->first;
    FValueStr = FOwned->second;
}

// A line that still views the loaded text first gets its own copy of the name. If it already owns
// its strings, only the second one changes, because FIdentStr may view the first.
void TIniItem::SetValueStr(std::u16string AValue) {
    if (!FOwned) {
        Assign(std::u16string(FIdentStr), std::move(AValue));
        return;
    }
    FOwned->second = std::move(AValue);
    FValueStr = FOwned->second;
}

// ---------------------------------------------------------------------------------------------
// TSectionItems

void TSectionItems::SetFuncs(THashOfFunc AHashOf, TCompareFunc ACompare) {
    // Hashes already stored are stale until Rehash runs.
    FHashOfFunc = AHashOf;
    FCompareFunc = ACompare;
}

// Frees the sections, so pointers handed out by Find and Add end here.
void TSectionItems::Clear() {
    FBuckets.fill(nullptr);
    FItems.clear();
}

// The hash is compared before the name, which spares the longer comparison for chain neighbours.
// AHash must come from the current hash function.
TSectionItem* TSectionItems::Find(std::u16string_view AName, std::uint32_t AHash) const {
    for (TSectionItem* s = FBuckets[AHash & kBucketMask]; s; s = s->FNext)
        if (s->FHash == AHash && FCompareFunc(s->FName, AName))
            return s;
    return nullptr;
}

void TSectionItems::Link(TSectionItem* ASection) {
    // At the chain's end, so the first of two same-named sections is the one found.
    TSectionItem** at = &FBuckets[ASection->FHash & kBucketMask];
    while (*at)
        at = &(*at)->FNext;
    ASection->FNext = nullptr;
    *at = ASection;
}

TSectionItem* TSectionItems::Add(std::u16string AName, int AIndex) {
    auto section = std::make_unique<TSectionItem>();
    // Hashed before the next line moves the name away.
    section->FHash = FHashOfFunc(AName);
    section->FName = std::move(AName);
    section->FIndex = AIndex;
    // The chains hold bare pointers while FItems owns the sections; moving the unique_ptr into
    // FItems leaves the linked address valid.
    Link(section.get());
    FItems.push_back(std::move(section));
    return FItems.back().get();
}

// Unlinks first, because erasing from FItems frees ASection.
void TSectionItems::Remove(TSectionItem* ASection) {
    for (TSectionItem** at = &FBuckets[ASection->FHash & kBucketMask]; *at; at = &(*at)->FNext) {
        if (*at == ASection) {
            *at = ASection->FNext;
            break;
        }
    }
    std::erase_if(FItems, [ASection](const auto& s) { return s.get() == ASection; });
}

// Strictly after, so a line put in at a section's own first index belongs to that section:
// inserting at 5 leaves a section starting at 5 alone and moves one starting at 6 to 7.
void TSectionItems::ShiftAfter(int ALine, int ADelta) {
    for (const auto& s : FItems)
        if (s->FIndex > ALine)
            s->FIndex += ADelta;
}

// Relinking in file order keeps the first of two same-named sections first in its chain. The key
// buckets go because they are arranged by the old hashes.
void TSectionItems::Rehash() {
    FBuckets.fill(nullptr);
    for (const auto& s : FItems) {
        s->FHash = FHashOfFunc(s->FName);
        s->FIdentBuckets.reset();
        Link(s.get());
    }
}

void TSectionItems::DropIdentBuckets() {
    for (const auto& s : FItems)
        s->FIdentBuckets.reset();
}

// ---------------------------------------------------------------------------------------------
// TIniItems

TIniItems::TIniItems(TIniNameMode AMode) {
    SetNameMode(AMode);
}

void TIniItems::SetNameMode(TIniNameMode AMode) {
    switch (AMode) {
    case TIniNameMode::CaseSensitive:
        FHashOfFunc = HashOf<SameUnit>;
        FCompareFunc = [](std::u16string_view a, std::u16string_view b) { return a == b; };
        break;
    case TIniNameMode::AnsiCaseInsensitive:
        FHashOfFunc = HashOf<AnsiUpper>;
        FCompareFunc = SameName<AnsiUpper>;
        break;
    case TIniNameMode::AsciiCaseInsensitive:
        FHashOfFunc = HashOf<AsciiUpper>;
        FCompareFunc = SameName<AsciiUpper>;
        break;
    }
    FSections.SetFuncs(FHashOfFunc, FCompareFunc);
    // Raw key lines have no hash yet; Parse gives them one with the function current by then.
    for (TIniItem& item : FList)
        if (item.FKeyType == TIniKeyType::ikIdent)
            item.FIdentHash = FHashOfFunc(item.FIdentStr);
    FSections.Rehash();
    // Another section may now be the first match: with [A] and [a], a remembered [a] would be the
    // wrong answer once case is ignored.
    FLastSectionItem = nullptr;
}

void TIniItems::SetHashAll(bool Value) {
    // Buckets left from before would miss keys added while they were not kept up to date.
    if (!Value)
        FSections.DropIdentBuckets();
    FHashAll = Value;
}

// Adds 128 lines up to a capacity of 256, 512 up to 1024, and a quarter above that, so 2000
// becomes 2500.
void TIniItems::Grow() {
    const std::size_t capacity = FList.capacity();
    std::size_t delta = capacity / 4;
    if (capacity <= 256)
        delta = 128;
    else if (capacity <= 1024)
        delta = 512;
    FList.reserve(capacity + delta);
}

// The three key kinds share one counter, so Parse can change a line's kind without touching the
// statistics.
void TIniItems::Count(const TIniItem& AItem, int ADelta) {
    switch (AItem.FKeyType) {
    case TIniKeyType::ikBlank:
        FStatistics.BlankLines += ADelta;
        break;
    case TIniKeyType::ikComment:
        FStatistics.Comments += ADelta;
        break;
    case TIniKeyType::ikSection:
        FStatistics.Sections += ADelta;
        break;
    case TIniKeyType::ikIdent:
    case TIniKeyType::ikEmptyIdent:
    case TIniKeyType::ikRawIdent:
        FStatistics.Idents += ADelta;
        break;
    }
}

// The kind is decided on the exact line, untrimmed: "[Main]" with a space in front is a key line,
// not a section. Without AOwn the item keeps only the view, so ALine must point into FText.
void TIniItems::AddLine(std::u16string_view ALine, bool AOwn) {
    if (FList.size() == FList.capacity())
        Grow();
    TIniItem& item = FList.emplace_back();
    if (AOwn)
        item.Assign(std::u16string(ALine), {});
    else
        item.FIdentStr = ALine;
    if (ALine.empty()) {
        item.FKeyType = TIniKeyType::ikBlank;
    } else if (ALine.front() == u';') {
        item.FKeyType = TIniKeyType::ikComment;
    } else if (ALine.size() >= 2 && ALine.front() == u'[' && ALine.back() == u']') {
        item.FKeyType = TIniKeyType::ikSection;
        // The header is already in FList, so Count() is the index of the line after it.
        FSections.Add(std::u16string(ALine.substr(1, ALine.size() - 2)), Count());
    } else {
        item.FKeyType = TIniKeyType::ikRawIdent;
    }
    Count(item, 1);
}

// The old lines go before FText is replaced, because they view it, and the remembered section goes
// because Clear frees it. An average of 250 key lines per section, in whole division, turns the
// key buckets on.
void TIniItems::LoadFromText(std::u16string AText) {
    FList.clear();
    FList.shrink_to_fit();
    FSections.Clear();
    FLastSectionItem = nullptr;
    FStatistics = {};
    FText = std::move(AText);
    FList.reserve(FText.size() / 16);

    const std::u16string_view text = FText;
    std::size_t start = 0;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        // One comparison passes over ordinary characters, since NUL and both line breaks lie at or
        // below CR.
        if (c > u'\r')
            continue;
        if (c == u'\0')
            break; // the text ends here
        if (c != u'\r' && c != u'\n')
            continue;
        AddLine(text.substr(start, i - start), false);
        // CR LF is one break, and so is a lone CR or LF: "a", CR LF, LF, "b" gives "a", an empty
        // line and "b".
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // A last line without a break still counts, while a text ending in a break gets no extra empty
    // line.
    if (start < i)
        AddLine(text.substr(start, i - start), false);
    FList.shrink_to_fit();

    // Large sections are cheaper to look up through their key buckets.
    if (FStatistics.Sections > 0 && FStatistics.Idents / FStatistics.Sections > 249)
        FHashAll = true;
}

// A key line not parsed yet comes back as it was read; once parsed, "Key = 1" comes back as
// "Key=1".
std::u16string TIniItems::LineText(int Index) const {
    const TIniItem& item = Get(Index);
    if (item.FKeyType != TIniKeyType::ikIdent)
        return std::u16string(item.FIdentStr);
    std::u16string line;
    line.reserve(item.FIdentStr.size() + 1 + item.FValueStr.size());
    line += item.FIdentStr;
    line += u'=';
    line += item.FValueStr;
    return line;
}

std::u16string TIniItems::SaveToText() const {
    std::size_t size = 0;
    // The three extra units cover "=", CR and LF, so the reserved size is enough for any kind of
    // line.
    for (const TIniItem& item : FList)
        size += item.FIdentStr.size() + item.FValueStr.size() + 3;
    std::u16string text;
    text.reserve(size);
    for (const TIniItem& item : FList) {
        text += item.FIdentStr;
        if (item.FKeyType == TIniKeyType::ikIdent) {
            text += u'=';
            text += item.FValueStr;
        }
        text += u"\r\n";
    }
    return text;
}

const TIniItem& TIniItems::Get(int Index) const {
    if (Index < 0 || Index >= Count())
        throw FormatError("Index of the list exceeds the range. (" + std::to_string(Index) + ")");
    return FList[static_cast<std::size_t>(Index)];
}

TIniItem& TIniItems::Get(int Index) {
    // Casting const away is allowed because this overload runs on an object that is not const.
    return const_cast<TIniItem&>(static_cast<const TIniItems*>(this)->Get(Index));
}

// Splits at the first "=", so "Key = a=b" gives "Key" and "a=b". Both parts view the storage the
// line already had, so nothing is copied.
void TIniItems::Parse(TIniItem& AItem) const {
    const std::size_t equals = AItem.FIdentStr.find(u'=');
    if (equals == std::u16string::npos) {
        AItem.FKeyType = TIniKeyType::ikEmptyIdent;
        return;
    }
    const std::u16string_view line = AItem.FIdentStr;
    AItem.FValueStr = TrimIni(line.substr(equals + 1));
    AItem.FIdentStr = TrimIni(line.substr(0, equals));
    AItem.FIdentHash = FHashOfFunc(AItem.FIdentStr);
    AItem.FKeyType = TIniKeyType::ikIdent;
}

// One past the section's last line: the index of the next header, or Count() for the last section.
int TIniItems::SectionEnd(const TSectionItem* ASection) const {
    int i = ASection->FIndex;
    while (i < Count() && FList[static_cast<std::size_t>(i)].FKeyType != TIniKeyType::ikSection)
        ++i;
    return i;
}

// The section found last is tried first, so a run of lookups in one section skips the table.
// Returns null for a missing section unless AForce is set.
TSectionItem* TIniItems::FindSection(std::u16string_view AName, bool AForce, bool* ACreated) {
    if (ACreated)
        *ACreated = false;
    const std::uint32_t hash = FHashOfFunc(AName);
    if (FLastSectionItem && FLastSectionItem->FHash == hash &&
        FCompareFunc(FLastSectionItem->FName, AName))
        return FLastSectionItem;
    if (TSectionItem* section = FSections.Find(AName, hash))
        return FLastSectionItem = section;
    if (!AForce)
        return nullptr;

    // A blank line sets the new section off, unless the document is empty or already ends in one.
    if (!FList.empty() && FList.back().FKeyType != TIniKeyType::ikBlank)
        AddLine(u"", true);
    std::u16string header;
    header.reserve(AName.size() + 2);
    header += u'[';
    header += AName;
    header += u']';
    AddLine(header, true);
    if (ACreated)
        *ACreated = true;
    // A name in brackets is classed as a section by AddLine, so the newest entry is the one just
    // added.
    return FLastSectionItem = FSections.Items().back().get();
}

// Parses each raw key line of the section, because a hash exists only after parsing. Offsets are
// pushed in file order, which FindIdent needs to return the first of repeated keys.
void TIniItems::BuildIdentBuckets(TSectionItem* ASection) {
    auto buckets = std::make_unique<TIdentBuckets>();
    const int end = SectionEnd(ASection);
    for (int i = ASection->FIndex; i < end; ++i) {
        TIniItem& item = FList[static_cast<std::size_t>(i)];
        if (item.FKeyType == TIniKeyType::ikRawIdent)
            Parse(item);
        if (item.FKeyType == TIniKeyType::ikIdent)
            (*buckets)[item.FIdentHash & kBucketMask].push_back(
                {item.FIdentHash, i - ASection->FIndex});
    }
    ASection->FIdentBuckets = std::move(buckets);
}

// ASection must not be null. The returned index holds only until lines are inserted or removed
// before it.
int TIniItems::FindIdent(TSectionItem* ASection, std::u16string_view AName, bool AForce,
                         bool* ACreated) {
    if (ACreated)
        *ACreated = false;
    const std::uint32_t hash = FHashOfFunc(AName);
    if (FHashAll) {
        if (!ASection->FIdentBuckets)
            BuildIdentBuckets(ASection);
        // In file order, so a repeated key reads the same with and without the buckets.
        for (const TIdentRef& ref : (*ASection->FIdentBuckets)[hash & kBucketMask]) {
            // Different hashes can share a bucket, as only their low byte has to agree.
            if (ref.Hash != hash)
                continue;
            const int i = ASection->FIndex + ref.Offset;
            if (FCompareFunc(FList[static_cast<std::size_t>(i)].FIdentStr, AName))
                return i;
        }
    } else {
        // Parses just as far as the search gets, so key lines behind a match stay raw.
        for (int i = ASection->FIndex; i < Count(); ++i) {
            TIniItem& item = FList[static_cast<std::size_t>(i)];
            if (item.FKeyType == TIniKeyType::ikSection)
                break;
            if (item.FKeyType == TIniKeyType::ikRawIdent)
                Parse(item);
            if (item.FKeyType == TIniKeyType::ikIdent && item.FIdentHash == hash &&
                FCompareFunc(item.FIdentStr, AName))
                return i;
        }
    }
    if (!AForce)
        return -1;

    // After the last key line, so comments and blank lines that follow the keys stay after it.
    const int end = SectionEnd(ASection);
    // A section without key lines gets the key right under its header. With keys at 5 and 7, a
    // comment at 6 and a blank line at 8, the new key goes in at 8.
    int at = ASection->FIndex;
    for (int i = ASection->FIndex; i < end; ++i)
        if (IsKeyLine(FList[static_cast<std::size_t>(i)].FKeyType))
            at = i + 1;
    TIniItem item;
    item.FKeyType = TIniKeyType::ikIdent;
    item.FIdentHash = hash;
    item.Assign(std::u16string(AName), {});
    InsertLine(at, std::move(item));
    // The new line lies behind the section's other keys, so their stored offsets still hold and
    // adding this one keeps file order.
    if (FHashAll && ASection->FIdentBuckets)
        (*ASection->FIdentBuckets)[hash & kBucketMask].push_back({hash, at - ASection->FIndex});
    if (ACreated)
        *ACreated = true;
    return at;
}

// Lines without "=" are left out. The indexes go stale once lines are inserted or removed.
std::vector<int> TIniItems::SectionIdents(TSectionItem* ASection) {
    std::vector<int> lines;
    const int end = SectionEnd(ASection);
    for (int i = ASection->FIndex; i < end; ++i) {
        TIniItem& item = FList[static_cast<std::size_t>(i)];
        if (item.FKeyType == TIniKeyType::ikRawIdent)
            Parse(item);
        if (item.FKeyType == TIniKeyType::ikIdent)
            lines.push_back(i);
    }
    return lines;
}

// An AIndex equal to Count() appends.
void TIniItems::InsertLine(int AIndex, TIniItem AItem) {
    if (FList.size() == FList.capacity())
        Grow();
    Count(AItem, 1);
    FList.insert(FList.begin() + AIndex, std::move(AItem));
    FSections.ShiftAfter(AIndex, 1);
}

// ATo itself stays. The lines are counted out while their kinds can still be read, and the
// negative shift moves later sections up.
void TIniItems::RemoveLines(int AFrom, int ATo) {
    for (int i = AFrom; i < ATo; ++i)
        Count(FList[static_cast<std::size_t>(i)], -1);
    FList.erase(FList.begin() + AFrom, FList.begin() + ATo);
    FSections.ShiftAfter(AFrom, AFrom - ATo);
}

// Keys behind the removed line move up by one, so the stored offsets are dropped; the next hashed
// lookup builds them again.
void TIniItems::DeleteIdent(TSectionItem* ASection, int AIndex) {
    RemoveLines(AIndex, AIndex + 1);
    ASection->FIdentBuckets.reset();
}

// Comments after the last key stay, as they may belong to the next section. With ";a", "[A]",
// "x=1", a blank line, ";b" and "[B]" at 0 to 5, erasing A with its leading comments removes 0 to
// 3, and B's first line moves from 6 to 2.
void TIniItems::EraseSection(TSectionItem* ASection, bool ARemoveLeadingCommentLines) {
    const int header = ASection->FIndex - 1;
    const int end = SectionEnd(ASection);
    int stop = header + 1;
    for (int i = ASection->FIndex; i < end; ++i)
        if (IsKeyLine(FList[static_cast<std::size_t>(i)].FKeyType))
            stop = i + 1;
    while (stop < end && FList[static_cast<std::size_t>(stop)].FKeyType == TIniKeyType::ikBlank)
        ++stop;
    int first = header;
    if (ARemoveLeadingCommentLines)
        while (first > 0 &&
               FList[static_cast<std::size_t>(first - 1)].FKeyType == TIniKeyType::ikComment)
            --first;

    if (FLastSectionItem == ASection)
        FLastSectionItem = nullptr;
    // Frees ASection, so the line range had to be worked out before this point.
    FSections.Remove(ASection);
    RemoveLines(first, stop);
}

} // namespace kelp
