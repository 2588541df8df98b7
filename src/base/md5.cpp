/*
 * Computes MD5 digests through OpenSSL's EVP interface and renders them as hex. An Md5 object
 * holds one running digest: the constructor starts it, Update feeds it piece by piece and Final
 * ends it. Md5Of and Md5HexOfFile drive that sequence, and a failing OpenSSL call surfaces as
 * FormatError.
 */
#include "base/md5.h"

#include "base/format_error.h"

#include <openssl/evp.h>

#include <algorithm>
#include <fstream>
#include <vector>

namespace kelp {

struct Md5::Context {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(ctx); }
};

Md5::Md5()
    : context_(std::make_unique<Context>()) {
    // On a throw here context_ is already built, so its destructor still frees ctx.
    if (!context_->ctx || EVP_DigestInit_ex(context_->ctx, EVP_md5(), nullptr) != 1)
        throw FormatError("MD5 is not available");
}

// Defined here because unique_ptr needs the complete Context to delete it.
Md5::~Md5() = default;

void Md5::Update(ByteView data) {
    if (EVP_DigestUpdate(context_->ctx, data.data(), data.size()) != 1)
        throw FormatError("MD5 failed");
}

Md5Digest Md5::Final() {
    Md5Digest digest{};
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(context_->ctx, digest.data(), &size) != 1 || size != digest.size())
        throw FormatError("MD5 failed");
    return digest;
}

Md5Digest Md5Of(ByteView data) {
    Md5 md5;
    md5.Update(data);
    return md5.Final();
}

std::string UpperHex(ByteView bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        // High nibble first: 0xAF gives "AF".
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

std::string Md5Hex(ByteView data) {
    return UpperHex(Md5Of(data));
}

bool IsMd5Hex(std::string_view text) {
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](unsigned char c) {
               // Setting bit 0x20 folds 'A' (0x41) to 'a' (0x61).
               return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
           });
}

std::string Md5HexOfFile(const std::filesystem::path& file, const std::function<bool()>& stopped) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw FormatError("cannot open " + file.string());
    Md5 md5;
    std::vector<char> buffer(std::size_t{1} << 20);
    while (in) {
        if (stopped && stopped())
            throw FormatError("stopped reading " + file.string());
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The final read may fall short and fail the stream, so gcount() gives the bytes to hash,
        // possibly zero.
        md5.Update(ByteView(reinterpret_cast<const std::uint8_t*>(buffer.data()),
                            static_cast<std::size_t>(in.gcount())));
    }
    // End of file also ends the loop; only bad() marks a read error.
    if (in.bad())
        throw FormatError("cannot read " + file.string());
    return UpperHex(md5.Final());
}

} // namespace kelp
