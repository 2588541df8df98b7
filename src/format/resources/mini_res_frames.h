#pragma once

// Cuts what a micro client sends into request frames, "#" + encoded record + "!", exactly as
// the game clients expect the launcher to: text before a "#" is junk, and a frame whose text is
// not exactly one encoded record ends the processing of that read, its rest kept for the next.

#include "format/account/msg_codec.h"
#include "format/resources/mini_res_records.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelp {

class TMiniResFrameParser {
public:
    // AFrameSize: the length of one encoded record (284 characters for 213 bytes). ALimit bounds
    // what waits between reads: a client that sends text without "!" cannot grow it further.
    explicit TMiniResFrameParser(std::size_t AFrameSize, std::size_t ALimit = 64 * 1024);

    // Appends one read's text; the frame texts it completes, in order.
    std::vector<std::string> Append(std::string_view AText);

    // What waits for the next read.
    const std::string& Pending() const { return FSocketData; }

private:
    std::string FSocketData;
    std::size_t FFrameSize;
    std::size_t FLimit;
};

// "#" + the record encoded under ACodec's key + "!": what either side sends.
std::string MiniResFrame(const TMsgCodec& ACodec, const TMiniResRecordBytes& ARecord);
// The length of one encoded record between "#" and "!".
std::size_t MiniResFrameTextSize(const TMsgCodec& ACodec);
// The record of a frame's text; nullopt when it does not decode to a whole record.
std::optional<TMiniResRecordBytes> DecodeMiniResFrame(const TMsgCodec& ACodec,
                                                      std::string_view AText);

} // namespace kelp
