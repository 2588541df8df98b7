#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kelp {

// Cuts the text a login-server connection receives into frame contents, "#" content "!".
// Text before a "#" is junk and dropped; a frame still missing its "!" waits for the next read.
class TFrameReader {
public:
    // No frame of this protocol comes near this; it only stops a peer that never sends "!".
    static constexpr std::size_t kDefaultLimit = 64 * 1024;

    explicit TFrameReader(std::size_t limit = kDefaultLimit)
        : FLimit(limit) {}

    // Appends text and returns the non-empty contents of the frames it completes, in order.
    // Text still pending beyond the limit afterwards is dropped.
    std::vector<std::string> Append(std::string_view text);

    // Forgets a partial frame, e.g. of a connection that has gone: its rest never comes.
    void Clear() {
        FBufferStr.clear();
        FOverflowed = false;
    }

    const std::string& Pending() const { return FBufferStr; }
    // Whether the last Append dropped pending text for the limit.
    bool Overflowed() const { return FOverflowed; }

private:
    std::string FBufferStr;
    std::size_t FLimit;
    bool FOverflowed = false;
};

} // namespace kelp
