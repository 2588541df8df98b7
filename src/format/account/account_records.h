#pragma once

// The two records of a registration request. Fields hold UTF-8 here; on the wire each is a
// short string of the system's code page, cut to its capacity without splitting a character.

#include "base/bytes.h"

#include <array>
#include <string>
#include <string_view>

namespace kelp {

// Sent in SSNo when the player leaves the identity-card field empty.
inline constexpr std::string_view kDefaultSSNo = "222043-2008025";

struct TUserEntryInfo {
    std::string LoginId;  // 10
    std::string Password; // 10
    std::string UserName; // 20
    std::string SSNo;     // 14
    std::string Phone;    // 14
    std::string Quiz;     // 20
    std::string Answer;   // 12
    std::string EMail;    // 40

    static constexpr std::size_t kSize = 148;
    std::array<std::uint8_t, kSize> ToBytes() const;
    // record must hold at least kSize bytes.
    static TUserEntryInfo FromBytes(ByteView record);

    bool operator==(const TUserEntryInfo&) const = default;
};

struct TUserEntryAddInfo {
    std::string Quiz2;       // 20
    std::string Answer2;     // 12
    std::string Birthday;    // 10
    std::string MobilePhone; // 13
    std::string Memo1;       // 20
    std::string Memo2;       // 20

    static constexpr std::size_t kSize = 101;
    std::array<std::uint8_t, kSize> ToBytes() const;
    static TUserEntryAddInfo FromBytes(ByteView record);

    bool operator==(const TUserEntryAddInfo&) const = default;
};

// What the registration dialog's edits hold, as typed.
struct TNewAccountInput {
    std::string Account;
    std::string Password;
    std::string RealName;
    std::string Birthday;
    std::string Question1;
    std::string Answer1;
    std::string Question2;
    std::string Answer2;
    std::string EMail;
    std::string QQ;
    std::string IdentityCard;
    std::string Mobile;
};

struct TNewAccountRecords {
    TUserEntryInfo Entry;
    TUserEntryAddInfo AddInfo;
};

// The records a registration sends for the dialog's input: texts as typed, the identity-card
// default for an empty identity card, Phone and Memo2 empty.
TNewAccountRecords FillUserEntries(const TNewAccountInput& input);

} // namespace kelp
