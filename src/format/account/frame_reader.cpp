/*
 * Collects socket text in FBufferStr, scans it with pos marking what is used up, and erases that
 * part once at the end.
 */
#include "format/account/frame_reader.h"

namespace kelp {

std::vector<std::string> TFrameReader::Append(std::string_view text) {
    FBufferStr += text;
    std::vector<std::string> contents;
    std::size_t pos = 0;
    // From "x#1ab!#2c" this takes "1ab", drops "x" and leaves "#2c" pending.
    while (FBufferStr.size() - pos >= 2 && FBufferStr.find('!', pos) != std::string::npos) {
        const std::size_t start = FBufferStr.find('#', pos);
        if (start == std::string::npos) {
            pos = FBufferStr.size();
            break;
        }
        const std::size_t end = FBufferStr.find('!', start + 1);
        if (end == std::string::npos) {
            pos = start;
            break;
        }
        if (end > start + 1)
            contents.push_back(FBufferStr.substr(start + 1, end - start - 1));
        pos = end + 1;
    }
    FBufferStr.erase(0, pos);
    // Checked after the erase, so frames completed by a large read do not count towards the limit.
    FOverflowed = FBufferStr.size() > FLimit;
    if (FOverflowed)
        FBufferStr.clear();
    return contents;
}

} // namespace kelp
