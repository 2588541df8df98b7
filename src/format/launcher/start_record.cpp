/*
 * Converts the start record between its struct and the 756-byte layout, and between that layout
 * and the command-line argument. BuildStartRecord and ParseStartRecord use the same offset table,
 * and EncodeStartRecord and DecodeStartRecord wrap them with the cipher and Base64. The offsets
 * are a contract with whatever reads the argument, so a field cannot move on one side alone.
 */
#include "format/launcher/start_record.h"

#include "base/ansi_text.h"
#include "base/byte_cursor.h"
#include "base/format_error.h"
#include "format/cipher/base64.h"
#include "format/cipher/edcode.h"
#include "format/cipher/fixed_keys.h"

namespace kelp {
namespace {

// Field offsets and the sizes of the short strings (length byte included).
struct Field {
    std::size_t at, size;
};
// Sizes include the length byte, so 31 leaves room for 30 characters in the ANSI code page. The
// address ends at 92 and the port starts at 96; bytes 93 to 95, 268 to 523 and the last two, 754
// and 755, belong to no field.
constexpr Field kDisplayName{0, 31}, kServerName{31, 31}, kAddress{62, 31}, kKey{100, 101},
    kResFolder{201, 51}, kHomeURL{524, 51}, kPayURL{575, 51}, kSecurityList{626, 128};
constexpr std::size_t kPort = 96, kFullScreen = 252, kVerticalSync = 253, kAcceleration = 254,
                      kMicroClient = 255, kResourcePort = 256, kWidth = 260, kHeight = 264;

using Record = std::array<std::uint8_t, kStartRecordSize>;

void Put(Record& r, Field f, std::string_view text) {
    WriteShortString(std::span(r).subspan(f.at, f.size), text);
}
std::string Take(ByteView r, Field f) {
    return ReadShortString(r.subspan(f.at, f.size));
}

} // namespace

Record BuildStartRecord(const StartRecord& s) {
    // Zeroed first, so the gaps between fields do not carry stray memory into the argument.
    Record r{};
    Put(r, kDisplayName, s.displayName);
    Put(r, kServerName, s.serverName);
    Put(r, kAddress, s.address);
    StoreLe<std::int32_t>(&r[kPort], s.port);
    Put(r, kKey, s.key);
    Put(r, kResFolder, s.resFolder);
    r[kFullScreen] = s.fullScreen ? 1 : 0;
    r[kVerticalSync] = s.verticalSync ? 1 : 0;
    r[kAcceleration] = s.acceleration3D ? 1 : 0;
    r[kMicroClient] = s.microClient ? 1 : 0;
    StoreLe<std::int32_t>(&r[kResourcePort], s.resourcePort);
    StoreLe<std::int32_t>(&r[kWidth], s.width);
    StoreLe<std::int32_t>(&r[kHeight], s.height);
    Put(r, kHomeURL, s.homeURL);
    Put(r, kPayURL, s.payURL);
    Put(r, kSecurityList, s.protectedFileList);
    return r;
}

// The exact size is required before any fixed offset is read. The gaps are not looked at, so
// whatever they held is lost when the result is built again.
StartRecord ParseStartRecord(ByteView r) {
    if (r.size() != kStartRecordSize)
        throw FormatError("start record: " + std::to_string(r.size()) + " bytes instead of " +
                          std::to_string(kStartRecordSize));
    StartRecord s;
    s.displayName = Take(r, kDisplayName);
    s.serverName = Take(r, kServerName);
    s.address = Take(r, kAddress);
    s.port = LoadLe<std::int32_t>(&r[kPort]);
    s.key = Take(r, kKey);
    s.resFolder = Take(r, kResFolder);
    // Any nonzero byte counts as true, though BuildStartRecord itself writes just 0 or 1.
    s.fullScreen = r[kFullScreen] != 0;
    s.verticalSync = r[kVerticalSync] != 0;
    s.acceleration3D = r[kAcceleration] != 0;
    s.microClient = r[kMicroClient] != 0;
    s.resourcePort = LoadLe<std::int32_t>(&r[kResourcePort]);
    s.width = LoadLe<std::int32_t>(&r[kWidth]);
    s.height = LoadLe<std::int32_t>(&r[kHeight]);
    s.homeURL = Take(r, kHomeURL);
    s.payURL = Take(r, kPayURL);
    s.protectedFileList = Take(r, kSecurityList);
    return s;
}

std::string EncodeStartRecord(const StartRecord& record, const IvSource& iv) {
    return EncryptBufferToText(BuildStartRecord(record), iv);
}

// Undoes the layers from the outside in: Base64, then the cipher, then the record layout, whose
// size check rejects a result that is not 756 bytes long.
StartRecord DecodeStartRecord(std::string_view argument) {
    return ParseStartRecord(DecryptBuffer(DecodeBase64(argument), keys::kBufferTextKey));
}

} // namespace kelp
