#pragma once

#include "base/ini_items.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelp {

// The launcher's INI file: UTF-16LE text kept in memory line by line, so comments, blank lines
// and order survive a rewrite, with hashed lookup of sections and keys. Read on first use and
// written back whole, and only when something changed. Names and values are UTF-8 here. One
// thread at a time.
//
// A byte-order mark at the start of the file is not part of the first line; a file that had
// one keeps it when saved, files created here have none.
class TFastIniFile {
public:
    explicit TFastIniFile(std::filesystem::path AFileName);
    // Saves a modified document. A failure here cannot be reported: call UpdateFile first to
    // see it.
    ~TFastIniFile();
    TFastIniFile(const TFastIniFile&) = delete;
    TFastIniFile& operator=(const TFastIniFile&) = delete;

    const std::filesystem::path& FileName() const { return FFileName; }

    std::string ReadString(std::string_view Section, std::string_view Ident,
                           std::string_view Default);
    // Without Ident and Value: erases Section, or with no Section either saves the file.
    // Line breaks and NUL characters cannot be stored and raise FormatError.
    void WriteString(std::string_view Section, std::string_view Ident, std::string_view Value);
    // Decimal, or hexadecimal after "$" or "0x"; the default when missing or not a number.
    int ReadInteger(std::string_view Section, std::string_view Ident, int Default);
    void WriteInteger(std::string_view Section, std::string_view Ident, int Value);
    // Any non-zero number is true.
    bool ReadBoolean(std::string_view Section, std::string_view Ident, bool Default);
    void WriteBoolean(std::string_view Section, std::string_view Ident, bool Value);
    bool ValueExist(std::string_view Section, std::string_view Ident);

    void DeleteKey(std::string_view Section, std::string_view Ident);
    void EraseSection(std::string_view Section, bool RemoveLeadingCommentLines = false);

    // Key names of the section, in file order.
    std::vector<std::string> ReadSection(std::string_view Section);
    std::vector<std::string> ReadSections();
    // "name=value" per key, the value as ReadString gives it.
    std::vector<std::string> ReadSectionValues(std::string_view Section);

    // Saves the document when it was modified. File errors raise FormatError.
    void UpdateFile();

    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool Value);
    bool UseAnsiCompare() const { return FUseAnsiCompare; }
    void SetUseAnsiCompare(bool Value);
    bool InlineCommentsEnabled() const { return FInlineCommentsEnabled; }
    void SetInlineCommentsEnabled(bool Value) { FInlineCommentsEnabled = Value; }
    bool StripQuotes() const { return FStripQuotes; }
    void SetStripQuotes(bool Value) { FStripQuotes = Value; }
    bool HashAll();
    void SetHashAll(bool Value);
    bool FlushFileBuffers() const { return FFlushFileBuffers; }
    void SetFlushFileBuffers(bool Value) { FFlushFileBuffers = Value; }
    bool Modified() const { return FModified; }

    TStatistics Statistics();
    // Number of lines.
    int Count();
    // A line as it would be saved; fails with "Index of the list exceeds the range. (%d)".
    std::string Line(int Index);

private:
    void Load();
    void ApplyNameMode();
    std::u16string ValueOf(const TIniItem& AItem) const;
    int FindIdent(std::string_view Section, std::string_view Ident, TSectionItem** ASection);

    std::filesystem::path FFileName;
    std::unique_ptr<TIniItems> FIniItems;
    bool FCaseSensitive = false;
    bool FUseAnsiCompare = true;
    bool FInlineCommentsEnabled = true;
    bool FStripQuotes = true;
    bool FFlushFileBuffers = false;
    bool FLoaded = false;
    bool FModified = false;
    bool FByteOrderMark = false;
};

} // namespace kelp
