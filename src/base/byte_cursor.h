#pragma once

// Little-endian integers in byte buffers, and a reader that never reads past its buffer.

#include "base/bytes.h"
#include "base/format_error.h"

#include <cstdint>
#include <string>

namespace kelp {

template <typename T> T LoadLe(const std::uint8_t* at) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        v |= std::uint64_t{at[i]} << (8 * i);
    return static_cast<T>(v);
}

template <typename T> void StoreLe(std::uint8_t* at, T value) {
    const auto v = static_cast<std::uint64_t>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

template <typename T> void AppendLe(Bytes& out, T value) {
    std::uint8_t b[sizeof(T)];
    StoreLe(b, value);
    out.insert(out.end(), b, b + sizeof(T));
}

// Every read is checked against what remains; running short is a FormatError that names the
// data, "<damaged> at offset N: why", damaged being a literal such as "the package is damaged".
// Nothing is allocated until then, so a cursor costs nothing on a hot path.
class ByteCursor {
public:
    ByteCursor(ByteView data, const char* damaged)
        : data_(data)
        , damaged_(damaged) {}

    std::size_t Offset() const { return at_; }
    std::size_t Remaining() const { return data_.size() - at_; }

    [[noreturn]] void Fail(const std::string& why) const {
        throw FormatError(std::string(damaged_) + " at offset " + std::to_string(at_) + ": " + why);
    }

    // The next byte, left in place.
    std::uint8_t Peek() const {
        Need(1);
        return data_[at_];
    }

    std::uint8_t Byte() { return Take(1)[0]; }

    ByteView Take(std::uint64_t n) {
        Need(n);
        const ByteView out = data_.subspan(at_, static_cast<std::size_t>(n));
        at_ += static_cast<std::size_t>(n);
        return out;
    }

    template <typename T> T Little() { return LoadLe<T>(Take(sizeof(T)).data()); }

    // A length or count read from the data: negative, or more items of itemSize than the bytes
    // that remain, is damage, found before anything is allocated for it.
    std::size_t Length(std::int32_t value, std::size_t itemSize, const char* name) const {
        if (value < 0)
            Fail(std::string(name) + " is negative");
        if (static_cast<std::uint64_t>(value) * itemSize > Remaining())
            Fail(std::string(name) + " " + std::to_string(value) + " runs past the end");
        return static_cast<std::size_t>(value);
    }
    // The same for a count of items of at least minItemSize bytes each, which may also not
    // exceed most: what the data describes at all, whatever the bytes could hold.
    std::size_t Count(std::int32_t value, std::size_t minItemSize, std::size_t most,
                      const char* name) const {
        const std::size_t count = Length(value, minItemSize, name);
        if (count > most)
            Fail(std::string(name) + " " + std::to_string(count) + " is more than " +
                 std::to_string(most));
        return count;
    }

private:
    void Need(std::uint64_t n) const {
        if (n > Remaining())
            Fail("needs " + std::to_string(n) + " bytes, " + std::to_string(Remaining()) +
                 " remain");
    }

    ByteView data_;
    std::size_t at_ = 0;
    const char* damaged_;
};

} // namespace kelp
