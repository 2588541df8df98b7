#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelp {

// The lines of an INI document with hashed sections and keys, the engine under TFastIniFile.
// Text is UTF-16 here because names compare and hash by UTF-16 code unit.

enum class TIniKeyType : std::uint8_t {
    ikIdent = 0,      // parsed key line
    ikEmptyIdent = 1, // a key line without "=": kept, never matched
    ikRawIdent = 2,   // a key line not parsed yet
    ikSection = 3,
    ikComment = 4,
    ikBlank = 5
};

enum class TIniNameMode : std::uint8_t {
    CaseSensitive,
    AnsiCaseInsensitive,  // through the full upper-case table
    AsciiCaseInsensitive, // a-z only
};

// The upper-case form of every UTF-16 code unit, built once from the Unicode case tables.
// Units without a single-unit upper case map to themselves.
const std::array<char16_t, 65536>& UpperCaseTable();

using THashOfFunc = std::uint32_t (*)(std::u16string_view);
using TCompareFunc = bool (*)(std::u16string_view, std::u16string_view);

// Characters of code 32 and below removed at both ends.
std::u16string_view TrimIni(std::u16string_view text);

struct TIniItem {
    TIniKeyType FKeyType = TIniKeyType::ikBlank;
    std::uint32_t FIdentHash = 0;  // ikIdent only
    std::u16string_view FIdentStr; // the key name, or the whole line for other kinds
    std::u16string_view FValueStr; // ikIdent only
    // Lines view the loaded text, so loading allocates nothing per line; a line made or
    // changed here views its own copy.
    std::unique_ptr<std::pair<std::u16string, std::u16string>> FOwned;

    void Assign(std::u16string AIdent, std::u16string AValue);
    void SetValueStr(std::u16string AValue);
};

struct TStatistics {
    int BlankLines = 0;
    int Comments = 0;
    int Idents = 0; // raw and empty key lines included
    int Sections = 0;
};

// A key line of a section: its hash, kept here so a lookup touches only lines that may match,
// and its offset from the section's first line.
struct TIdentRef {
    std::uint32_t Hash;
    int Offset;
};
using TIdentBuckets = std::array<std::vector<TIdentRef>, 256>;

struct TSectionItem {
    TSectionItem* FNext = nullptr; // next in the same hash bucket
    // Key lines by hash, as offsets from FIndex: lines moving in front of the section leave
    // them valid, so only a change inside the section drops them.
    std::unique_ptr<TIdentBuckets> FIdentBuckets;
    int FIndex = 0; // first line after the header
    std::uint32_t FHash = 0;
    std::u16string FName;
};

// The section table: 256 hash chains plus the sections in file order.
class TSectionItems {
public:
    void SetFuncs(THashOfFunc AHashOf, TCompareFunc ACompare);
    void Clear();
    // The first section of that name in file order.
    TSectionItem* Find(std::u16string_view AName, std::uint32_t AHash) const;
    // A section after all others in file order.
    TSectionItem* Add(std::u16string AName, int AIndex);
    void Remove(TSectionItem* ASection);
    // Moves the sections starting after ALine by ADelta lines.
    void ShiftAfter(int ALine, int ADelta);
    // After a change of name mode.
    void Rehash();
    void DropIdentBuckets();
    const std::vector<std::unique_ptr<TSectionItem>>& Items() const { return FItems; }

private:
    void Link(TSectionItem* ASection);

    std::array<TSectionItem*, 256> FBuckets{};
    std::vector<std::unique_ptr<TSectionItem>> FItems;
    THashOfFunc FHashOfFunc = nullptr;
    TCompareFunc FCompareFunc = nullptr;
};

class TIniItems {
public:
    explicit TIniItems(TIniNameMode AMode);

    void SetNameMode(TIniNameMode AMode);
    // Replaces the document. The text ends at its first NUL character.
    void LoadFromText(std::u16string AText);
    // Every line followed by CR LF; key lines never parsed come out as they came in.
    std::u16string SaveToText() const;

    int Count() const { return static_cast<int>(FList.size()); }
    // Fails with "Index of the list exceeds the range. (%d)".
    const TIniItem& Get(int Index) const;
    TIniItem& Get(int Index);
    std::u16string LineText(int Index) const;
    const TStatistics& Statistics() const { return FStatistics; }
    bool HashAll() const { return FHashAll; }
    void SetHashAll(bool Value);

    // With AForce a missing section is added at the end; ACreated says so.
    TSectionItem* FindSection(std::u16string_view AName, bool AForce, bool* ACreated = nullptr);
    // The line of the key, or -1. With AForce a missing key is inserted after the last key line
    // of the section, with an empty value.
    int FindIdent(TSectionItem* ASection, std::u16string_view AName, bool AForce,
                  bool* ACreated = nullptr);
    // The parsed key lines of a section, in file order.
    std::vector<int> SectionIdents(TSectionItem* ASection);
    const std::vector<std::unique_ptr<TSectionItem>>& Sections() const { return FSections.Items(); }
    void DeleteIdent(TSectionItem* ASection, int AIndex);
    // The header, the lines up to the last key line and the blank lines after it; with
    // ARemoveLeadingCommentLines also the comment lines right above the header.
    void EraseSection(TSectionItem* ASection, bool ARemoveLeadingCommentLines);

private:
    void Grow();
    void AddLine(std::u16string_view ALine, bool AOwn);
    void InsertLine(int AIndex, TIniItem AItem);
    void RemoveLines(int AFrom, int ATo);
    void Count(const TIniItem& AItem, int ADelta);
    void Parse(TIniItem& AItem) const;
    int SectionEnd(const TSectionItem* ASection) const;
    void BuildIdentBuckets(TSectionItem* ASection);

    THashOfFunc FHashOfFunc = nullptr;
    TCompareFunc FCompareFunc = nullptr;
    bool FHashAll = false;
    TSectionItem* FLastSectionItem = nullptr;
    std::u16string FText; // what the loaded lines view
    std::vector<TIniItem> FList;
    TSectionItems FSections;
    TStatistics FStatistics;
};

} // namespace kelp
