// SHA1_Init and its siblings are deprecated in OpenSSL 3; EnvelopeKey says why they are used.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "format/cipher/envelope.h"

#include "base/format_error.h"
#include "base/utf.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstring>

namespace kelp {
namespace {

constexpr std::size_t kBlock = 8;
constexpr std::size_t kMaxDirectKey = 56;

// Short messages: 8-bit cipher feedback, the register fed with ciphertext bytes.
void Cfb8(const Blowfish& cipher, Block reg, ByteView in, Bytes& out, bool decrypt) {
    for (const std::uint8_t byte : in) {
        const std::uint8_t c = byte ^ cipher.Encrypt(reg)[0];
        out.push_back(c);
        std::memmove(reg.data(), reg.data() + 1, kBlock - 1);
        reg[kBlock - 1] = decrypt ? byte : c;
    }
}

Block LoadBlock(const std::uint8_t* p) {
    Block b;
    std::memcpy(b.data(), p, kBlock);
    return b;
}

void AppendBlock(Bytes& out, const Block& b) {
    out.insert(out.end(), b.begin(), b.end());
}

// The hold-back shared by both directions: whole blocks are processed as soon as at least
// 8 more bytes are known to follow, so 8 to 15 bytes (or the whole of a shorter message)
// remain for Finish, where the last block and any tail are treated specially.
template <typename BlockFn, typename BulkFn>
void Feed(ByteView in, std::array<std::uint8_t, 16>& pending, std::size_t& pendingSize,
          BlockFn&& oneBlock, BulkFn&& bulk) {
    while (!in.empty()) {
        if (pendingSize + in.size() < 2 * kBlock) {
            std::copy(in.begin(), in.end(), pending.begin() + pendingSize);
            pendingSize += in.size();
            return;
        }
        if (pendingSize == 0) {
            const std::size_t blocks = (in.size() - kBlock) / kBlock;
            bulk(in.first(blocks * kBlock));
            in = in.subspan(blocks * kBlock);
        } else if (pendingSize >= kBlock) {
            oneBlock(pending.data());
            std::memmove(pending.data(), pending.data() + kBlock, pendingSize - kBlock);
            pendingSize -= kBlock;
        } else {
            const std::size_t take = kBlock - pendingSize;
            std::copy_n(in.begin(), take, pending.begin() + pendingSize);
            in = in.subspan(take);
            pendingSize = 0;
            oneBlock(pending.data());
        }
    }
}

void AppendCbc(const Blowfish& cipher, ByteView in, Bytes& out, Block& chain, bool decrypt) {
    const std::size_t at = out.size();
    out.resize(at + in.size());
    const std::span<std::uint8_t> dst(out.data() + at, in.size());
    if (decrypt)
        cipher.DecryptCbc(in, dst, chain);
    else
        cipher.EncryptCbc(in, dst, chain);
}

} // namespace

Block RandomIv() {
    Block iv;
    if (RAND_bytes(iv.data(), static_cast<int>(iv.size())) != 1)
        throw FormatError("no random bytes available for the initialisation vector");
    return iv;
}

Bytes EnvelopeKey(std::string_view password) {
    if (password.empty())
        throw FormatError("the password must not be empty");
    Bytes key = Utf16LeBytes(password);
    if (key.size() <= kMaxDirectKey)
        return key;
    // The low-level calls: SHA1() fetches through OpenSSL's providers, and the first fetch
    // loads the configuration and the default provider, a millisecond or two of every
    // launcher's start for one digest of a few bytes.
    Bytes digest(SHA_DIGEST_LENGTH);
    SHA_CTX context;
    if (SHA1_Init(&context) != 1 || SHA1_Update(&context, key.data(), key.size()) != 1 ||
        SHA1_Final(digest.data(), &context) != 1)
        throw FormatError("SHA-1 failed");
    return digest;
}

EnvelopeEncryptor::EnvelopeEncryptor(std::string_view password, IvSource iv)
    : cipher_(EnvelopeKey(password))
    , iv_(std::move(iv)) {}

void EnvelopeEncryptor::EncryptBlock(const std::uint8_t* in, Bytes& out) {
    chain_ = cipher_.Encrypt(Xor(LoadBlock(in), chain_));
    AppendBlock(out, chain_);
}

void EnvelopeEncryptor::Update(ByteView in, Bytes& out) {
    if (in.empty())
        return;
    if (total_ == 0) {
        chain_ = iv_();
        AppendBlock(out, chain_);
    }
    total_ += in.size();
    Feed(
        in, pending_, pendingSize_, [&](const std::uint8_t* p) { EncryptBlock(p, out); },
        [&](ByteView blocks) { AppendCbc(cipher_, blocks, out, chain_, false); });
}

void EnvelopeEncryptor::Finish(Bytes& out) {
    if (total_ < kBlock) {
        Cfb8(cipher_, chain_, ByteView(pending_.data(), pendingSize_), out, false);
    } else if (pendingSize_ == kBlock) {
        EncryptBlock(pending_.data(), out);
    } else {
        // The tail Q of m bytes is folded into a second encipherment of the last block:
        // X = E((Q + Ek[m..8)) xor C(k-1)), written before the first m bytes of Ek.
        const std::size_t m = pendingSize_ - kBlock;
        const Block ek = cipher_.Encrypt(Xor(LoadBlock(pending_.data()), chain_));
        Block y = ek;
        std::copy_n(pending_.begin() + kBlock, m, y.begin());
        AppendBlock(out, cipher_.Encrypt(Xor(y, chain_)));
        out.insert(out.end(), ek.begin(), ek.begin() + static_cast<std::ptrdiff_t>(m));
    }
    pendingSize_ = 0;
    total_ = 0;
}

EnvelopeDecryptor::EnvelopeDecryptor(std::string_view password)
    : cipher_(EnvelopeKey(password)) {}

void EnvelopeDecryptor::DecryptBlock(const std::uint8_t* in, Bytes& out) {
    const Block c = LoadBlock(in);
    AppendBlock(out, Xor(cipher_.Decrypt(c), chain_));
    chain_ = c;
}

void EnvelopeDecryptor::Update(ByteView in, Bytes& out) {
    if (ivSize_ < kBlock) {
        const std::size_t take = std::min(kBlock - ivSize_, in.size());
        std::copy_n(in.begin(), take, chain_.begin() + ivSize_);
        ivSize_ += take;
        in = in.subspan(take);
    }
    total_ += in.size();
    Feed(
        in, pending_, pendingSize_, [&](const std::uint8_t* p) { DecryptBlock(p, out); },
        [&](ByteView blocks) { AppendCbc(cipher_, blocks, out, chain_, true); });
}

void EnvelopeDecryptor::Finish(Bytes& out) {
    if (total_ < kBlock) {
        // also covers an envelope cut short inside its initialisation vector: nothing to give
        if (ivSize_ == kBlock)
            Cfb8(cipher_, chain_, ByteView(pending_.data(), pendingSize_), out, true);
    } else if (pendingSize_ == kBlock) {
        DecryptBlock(pending_.data(), out);
    } else {
        const std::size_t m = pendingSize_ - kBlock;
        const Block z = Xor(cipher_.Decrypt(LoadBlock(pending_.data())), chain_);
        Block ek = z;
        std::copy_n(pending_.begin() + kBlock, m, ek.begin());
        AppendBlock(out, Xor(cipher_.Decrypt(ek), chain_));
        out.insert(out.end(), z.begin(), z.begin() + static_cast<std::ptrdiff_t>(m));
    }
    pendingSize_ = 0;
    total_ = 0;
    ivSize_ = 0;
}

Bytes Encipher(ByteView plain, std::string_view password, const IvSource& iv) {
    EnvelopeEncryptor encryptor(password, iv);
    Bytes out;
    out.reserve(plain.empty() ? 0 : plain.size() + kBlock);
    encryptor.Update(plain, out);
    encryptor.Finish(out);
    return out;
}

Bytes Decipher(ByteView envelope, std::string_view password) {
    EnvelopeDecryptor decryptor(password);
    Bytes out;
    out.reserve(envelope.size());
    decryptor.Update(envelope, out);
    decryptor.Finish(out);
    return out;
}

} // namespace kelp
