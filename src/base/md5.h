#pragma once

// MD5 digests as the resource package and our sites carry them: 32 upper-case hex characters.

#include "base/bytes.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kelp {

using Md5Digest = std::array<std::uint8_t, 16>;

class Md5 {
public:
    Md5();
    ~Md5();
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;

    void Update(ByteView data);
    // Ends the digest; the object is not used after it.
    Md5Digest Final();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

Md5Digest Md5Of(ByteView data);
std::string UpperHex(ByteView bytes);
std::string Md5Hex(ByteView data);
// Whether text is 32 hex digits, in either case.
bool IsMd5Hex(std::string_view text);
// Read in pieces, so a large file costs no more memory than a small one. When stopped answers
// true between pieces, FormatError ends the reading.
std::string Md5HexOfFile(const std::filesystem::path& file,
                         const std::function<bool()>& stopped = {});

} // namespace kelp
