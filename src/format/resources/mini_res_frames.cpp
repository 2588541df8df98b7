/*
 * Cuts a stream of socket text into frames and converts single frames to and from records. Text
 * left over from one read stays in FSocketData and is joined to the next, so a frame may arrive in
 * pieces. The parser checks only length; decoding is a separate call.
 */
#include "format/resources/mini_res_frames.h"

namespace kelp {

TMiniResFrameParser::TMiniResFrameParser(std::size_t AFrameSize, std::size_t ALimit)
    : FFrameSize(AFrameSize)
    , FLimit(ALimit) {}

std::vector<std::string> TMiniResFrameParser::Append(std::string_view AText) {
    FSocketData.append(AText);
    std::vector<std::string> frames;
    while (FSocketData.find('!') != std::string::npos) {
        std::string_view d = FSocketData;
        std::string message;
        std::string rest;
        bool dropped = false;
        // With a frame size of 4, "x!#abcd!#ab!#efgh!" first yields "abcd"; then "ab" has the
        // wrong length and the loop stops, leaving "#efgh!" for the next call.
        if (d.size() >= 2) {
            const std::size_t hash = d.find('#');
            if (hash != std::string_view::npos) {
                d.remove_prefix(hash + 1);
                dropped = true;
            }
        }
        if (dropped) {
            const std::size_t bang = d.find('!');
            if (bang != std::string_view::npos) {
                message = d.substr(0, bang);
                rest = d.substr(bang + 1);
            } else {
                // The "!" stood before the "#", so the frame has only begun; its "#" goes back in
                // front.
                rest = "#" + std::string(d);
            }
        } else {
            const std::size_t hash = d.find('#');
            if (hash != std::string_view::npos)
                rest = d.substr(hash);
        }
        // message and rest are copies, so the buffer that d views can be replaced.
        FSocketData = std::move(rest);
        if (message.empty() || message.size() != FFrameSize)
            break;
        frames.push_back(std::move(message));
    }
    // junk without an end: only a frame that may still complete is kept
    if (FSocketData.size() > FLimit) {
        // The tail counts its "#": at 284 characters a frame, up to 285 are kept.
        const std::size_t hash = FSocketData.rfind('#');
        if (hash != std::string::npos && FSocketData.size() - hash <= FFrameSize + 1)
            FSocketData.erase(0, hash);
        else
            FSocketData.clear();
    }
    return frames;
}

std::string MiniResFrame(const TMsgCodec& ACodec, const TMiniResRecordBytes& ARecord) {
    return "#" + ACodec.EncodeRecord(ARecord) + "!";
}

std::size_t MiniResFrameTextSize(const TMsgCodec& ACodec) {
    return ACodec.EncodeRecord(TMiniResRecordBytes{}).size();
}

std::optional<TMiniResRecordBytes> DecodeMiniResFrame(const TMsgCodec& ACodec,
                                                      std::string_view AText) {
    TMiniResRecordBytes record{};
    if (!ACodec.DecodeRecord(AText, record))
        return std::nullopt;
    return record;
}

} // namespace kelp
