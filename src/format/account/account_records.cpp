/*
 * Converts the two registration records to and from fixed-size byte images, and fills them from
 * the dialog's input. One table per record says where each member lies, and Pack and Unpack both
 * walk that table, so writing and reading use the same layout. FillUserEntries copies the texts at
 * full length; the cut to capacity comes later, when Pack writes them.
 */
#include "format/account/account_records.h"

#include "base/ansi_text.h"
#include "base/format_error.h"

#include <span>

namespace kelp {
namespace {

template <typename Record> struct Field {
    std::string Record::*member;
    std::size_t offset;
    std::size_t capacity; // characters of the code page; the field has one more byte
};

// Each offset is the previous offset plus its capacity plus one: LoginId takes bytes 0 to 10, so
// Password starts at 11. EMail ends at 107 + 41 = 148, which must stay equal to kSize.
constexpr Field<TUserEntryInfo> kEntryFields[] = {
    {&TUserEntryInfo::LoginId, 0, 10},   {&TUserEntryInfo::Password, 11, 10},
    {&TUserEntryInfo::UserName, 22, 20}, {&TUserEntryInfo::SSNo, 43, 14},
    {&TUserEntryInfo::Phone, 58, 14},    {&TUserEntryInfo::Quiz, 73, 20},
    {&TUserEntryInfo::Answer, 94, 12},   {&TUserEntryInfo::EMail, 107, 40},
};

constexpr Field<TUserEntryAddInfo> kAddFields[] = {
    {&TUserEntryAddInfo::Quiz2, 0, 20},     {&TUserEntryAddInfo::Answer2, 21, 12},
    {&TUserEntryAddInfo::Birthday, 34, 10}, {&TUserEntryAddInfo::MobilePhone, 45, 13},
    {&TUserEntryAddInfo::Memo1, 59, 20},    {&TUserEntryAddInfo::Memo2, 80, 20},
};

template <typename Record, std::size_t N>
std::array<std::uint8_t, Record::kSize> Pack(const Record& record,
                                             const Field<Record> (&fields)[N]) {
    // Zeroed first, so bytes that WriteShortString leaves alone go out as zero.
    std::array<std::uint8_t, Record::kSize> out{};
    for (const auto& f : fields)
        WriteShortString(std::span(out).subspan(f.offset, f.capacity + 1), record.*f.member);
    return out;
}

template <typename Record, std::size_t N>
Record Unpack(ByteView bytes, const Field<Record> (&fields)[N]) {
    // Checked once for the whole record, so no subspan below can run past the end. Bytes beyond
    // kSize are ignored.
    if (bytes.size() < Record::kSize)
        throw FormatError("an account record is " + std::to_string(Record::kSize) + " bytes, got " +
                          std::to_string(bytes.size()));
    Record record;
    for (const auto& f : fields)
        record.*f.member = ReadShortString(bytes.subspan(f.offset, f.capacity + 1));
    return record;
}

} // namespace

std::array<std::uint8_t, TUserEntryInfo::kSize> TUserEntryInfo::ToBytes() const {
    return Pack(*this, kEntryFields);
}

TUserEntryInfo TUserEntryInfo::FromBytes(ByteView record) {
    return Unpack(record, kEntryFields);
}

std::array<std::uint8_t, TUserEntryAddInfo::kSize> TUserEntryAddInfo::ToBytes() const {
    return Pack(*this, kAddFields);
}

TUserEntryAddInfo TUserEntryAddInfo::FromBytes(ByteView record) {
    return Unpack(record, kAddFields);
}

TNewAccountRecords FillUserEntries(const TNewAccountInput& input) {
    TNewAccountRecords r;
    r.Entry.LoginId = input.Account;
    r.Entry.Password = input.Password;
    r.Entry.UserName = input.RealName;
    // The default is 14 characters long and fills SSNo's capacity exactly; a longer one would be
    // cut.
    r.Entry.SSNo = input.IdentityCard.empty() ? std::string(kDefaultSSNo) : input.IdentityCard;
    r.Entry.Quiz = input.Question1;
    r.Entry.Answer = input.Answer1;
    r.Entry.EMail = input.EMail;
    r.AddInfo.Quiz2 = input.Question2;
    r.AddInfo.Answer2 = input.Answer2;
    r.AddInfo.Birthday = input.Birthday;
    r.AddInfo.MobilePhone = input.Mobile;
    r.AddInfo.Memo1 = input.QQ;
    return r;
}

} // namespace kelp
