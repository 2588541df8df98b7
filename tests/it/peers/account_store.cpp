/*
 * Keeps accounts in memory and mirrors them to a JSON file. The constructor loads the file once;
 * after that lookups use only the vector, and each successful change rewrites the whole file
 * through Save. A password is turned into a hash string that carries its own scheme, iteration
 * count and salt, so a check can repeat the derivation from the stored string alone.
 */
#include "account_store.h"

#include "base/format_error.h"
#include "base/text_compare.h"

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>

namespace kelp::peers {
namespace {

using nlohmann::json;

// Written into each new hash. A change here leaves stored hashes usable, because PasswordMatches
// takes the count from the stored string.
constexpr int kIterations = 10000;
constexpr std::string_view kScheme = "pbkdf2-sha256";

// Two lowercase digits for each byte, high half first: 0x3f becomes "3f".
std::string Hex(const std::uint8_t* data, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        out += kDigits[data[i] >> 4];
        out += kDigits[data[i] & 15];
    }
    return out;
}

// The salt goes in as its hex text, not as the bytes behind it; HashPassword and PasswordMatches
// both rely on that. The 32-byte key comes back as 64 digits.
std::string Derive(std::string_view password, std::string_view saltHex, int iterations) {
    std::array<std::uint8_t, 32> key{};
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(saltHex.data()),
                          static_cast<int>(saltHex.size()), iterations, EVP_sha256(),
                          static_cast<int>(key.size()), key.data()) != 1)
        throw FormatError("PBKDF2 failed");
    return Hex(key.data(), key.size());
}

// A new random salt each time makes two hashes of the same password differ. The result reads
// "pbkdf2-sha256$10000$", then 32 salt digits, "$" and 64 hash digits.
std::string HashPassword(std::string_view password) {
    std::array<std::uint8_t, 16> salt{};
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1)
        throw FormatError("no random bytes for a salt");
    const std::string saltHex = Hex(salt.data(), salt.size());
    return std::string(kScheme) + "$" + std::to_string(kIterations) + "$" + saltHex + "$" +
           Derive(password, saltHex, kIterations);
}

bool PasswordMatches(std::string_view password, std::string_view stored) {
    // scheme$iterations$salt$hash
    const auto a = stored.find('$');
    // When a separator is missing, npos + 1 wraps to 0 and the search starts over. The positions
    // mean nothing then, and the check below rejects the string before they are used.
    const auto b = stored.find('$', a + 1);
    const auto c = stored.find('$', b + 1);
    if (a == std::string_view::npos || b == std::string_view::npos || c == std::string_view::npos ||
        stored.substr(0, a) != kScheme)
        return false;
    int iterations = 0;
    const std::string_view count = stored.substr(a + 1, b - a - 1);
    const auto parsed = std::from_chars(count.data(), count.data() + count.size(), iterations);
    // Covers a count that is not a number, does not fit an int, or is zero or negative.
    if (parsed.ec != std::errc() || iterations <= 0)
        return false;
    const std::string expected(stored.substr(c + 1));
    const std::string actual = Derive(password, stored.substr(b + 1, c - b - 1), iterations);
    // The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both.
    // It takes the same time wherever the first difference lies.
    return expected.size() == actual.size() &&
           CRYPTO_memcmp(expected.data(), actual.data(), actual.size()) == 0;
}

} // namespace

TAccountStore::TAccountStore(std::filesystem::path path)
    : FPath(std::move(path)) {
    std::ifstream in(FPath, std::ios::binary);
    if (!in)
        return;
    try {
        const json document = json::parse(in);
        for (const json& item : document.at("accounts")) {
            Account account;
            TUserEntryInfo& e = account.Entry;
            TUserEntryAddInfo& a = account.AddInfo;
            // An absent optional text becomes an empty string, while a missing LoginId or
            // PasswordHash below makes the whole load fail.
            const auto text = [&](const char* key) { return item.value(key, std::string()); };
            e.LoginId = item.at("LoginId").get<std::string>();
            account.PasswordHash = item.at("PasswordHash").get<std::string>();
            e.UserName = text("UserName");
            e.SSNo = text("SSNo");
            e.Phone = text("Phone");
            e.Quiz = text("Quiz");
            e.Answer = text("Answer");
            e.EMail = text("EMail");
            a.Quiz2 = text("Quiz2");
            a.Answer2 = text("Answer2");
            a.Birthday = text("Birthday");
            a.MobilePhone = text("MobilePhone");
            a.Memo1 = text("Memo1");
            a.Memo2 = text("Memo2");
            FAccounts.push_back(std::move(account));
        }
    } catch (const json::exception& e) {
        // Broken JSON, a missing key and a value of the wrong type all arrive here and leave as
        // one error type with the path in front.
        throw FormatError(FPath.string() + " is not an accounts file: " + e.what());
    }
}

// The pointer goes into the vector, so it is good only until the next Add, which may move the
// accounts.
TAccountStore::Account* TAccountStore::Find(std::string_view loginId) {
    // account names compare without regard to ASCII case, as game servers do
    const auto it = std::find_if(FAccounts.begin(), FAccounts.end(), [&](const Account& a) {
        return SameText(a.Entry.LoginId, loginId);
    });
    return it == FAccounts.end() ? nullptr : &*it;
}

const TAccountStore::Account* TAccountStore::Find(std::string_view loginId) const {
    return const_cast<TAccountStore*>(this)->Find(loginId);
}

bool TAccountStore::Contains(std::string_view loginId) const {
    return Find(loginId) != nullptr;
}

// Appends without looking for the name, so the caller has to ask Contains first, as
// TLoginServer::Register does.
void TAccountStore::Add(const TUserEntryInfo& entry, const TUserEntryAddInfo& addInfo) {
    Account account{entry, addInfo, HashPassword(entry.Password)};
    // The hash is made from the caller's entry; the stored copy loses the plain password before it
    // enters the list.
    account.Entry.Password.clear();
    FAccounts.push_back(std::move(account));
    Save();
}

// The name is looked up before the old password is checked, and nothing is changed or saved unless
// both pass.
TChangeResult TAccountStore::ChangePassword(std::string_view loginId, std::string_view oldPass,
                                            std::string_view newPass) {
    Account* account = Find(loginId);
    if (!account)
        return TChangeResult::UnknownAccount;
    if (!PasswordMatches(oldPass, account->PasswordHash))
        return TChangeResult::WrongPassword;
    account->PasswordHash = HashPassword(newPass);
    Save();
    return TChangeResult::Changed;
}

void TAccountStore::Save() const {
    json accounts = json::array();
    for (const Account& account : FAccounts) {
        const TUserEntryInfo& e = account.Entry;
        const TUserEntryAddInfo& a = account.AddInfo;
        accounts.push_back({{"LoginId", e.LoginId},
                            {"PasswordHash", account.PasswordHash},
                            {"UserName", e.UserName},
                            {"SSNo", e.SSNo},
                            {"Phone", e.Phone},
                            {"Quiz", e.Quiz},
                            {"Answer", e.Answer},
                            {"EMail", e.EMail},
                            {"Quiz2", a.Quiz2},
                            {"Answer2", a.Answer2},
                            {"Birthday", a.Birthday},
                            {"MobilePhone", a.MobilePhone},
                            {"Memo1", a.Memo1},
                            {"Memo2", a.Memo2}});
    }
    // a crash mid-write must not lose the accounts already stored
    const std::filesystem::path temporary = FPath.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        // The inner pair starts with a string, so the library builds an object with the key
        // "accounts" rather than an array.
        out << json{{"accounts", accounts}}.dump(2) << "\n";
        // Flushing brings out write errors before the rename, so a short file does not replace a
        // good one. The end of the block closes the stream.
        if (!out.flush())
            throw FormatError("cannot write " + temporary.string());
    }
    // The temporary file lies beside the target, on the same file system, so the rename swaps it
    // in as one step.
    std::filesystem::rename(temporary, FPath);
}

} // namespace kelp::peers
