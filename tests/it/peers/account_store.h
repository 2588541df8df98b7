#pragma once

// The test login server's accounts, kept in a JSON file that is rewritten after every change.
// Passwords are stored as salted PBKDF2 hashes, never as typed.

#include "format/account/account_records.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kelp::peers {

enum class TChangeResult { Changed, UnknownAccount, WrongPassword };

class TAccountStore {
public:
    // A missing file is an empty store; an unreadable one is a FormatError.
    explicit TAccountStore(std::filesystem::path path);

    bool Contains(std::string_view loginId) const;
    // The records' texts are UTF-8, as read from the wire.
    void Add(const TUserEntryInfo& entry, const TUserEntryAddInfo& addInfo);
    TChangeResult ChangePassword(std::string_view loginId, std::string_view oldPass,
                                 std::string_view newPass);
    std::size_t Count() const { return FAccounts.size(); }

private:
    struct Account {
        TUserEntryInfo Entry; // Password left empty
        TUserEntryAddInfo AddInfo;
        std::string PasswordHash;
    };

    Account* Find(std::string_view loginId);
    const Account* Find(std::string_view loginId) const;
    void Save() const;

    std::filesystem::path FPath;
    std::vector<Account> FAccounts;
};

} // namespace kelp::peers
