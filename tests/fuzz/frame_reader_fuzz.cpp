// libFuzzer: the login-server receive buffer and answer dispatch on arbitrary text. The input
// is cut into reads after every line feed; the events must not depend on how it was cut, and
// the pending text must stay within its bound.

#include "format/account/account_client.h"
#include "format/account/frame_reader.h"

#include <cstdlib>

namespace {

struct NoLink : kelp::IAccountLink {
    bool Active() const override { return false; }
    void SendText(std::string_view) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelp;
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    NoLink link;
    TMsgCodec wholeCodec, cutCodec;
    TAccountClient whole(link, wholeCodec), cut(link, cutCodec);
    TFrameReader small(64);
    const std::vector<TAccountEvent> expected = whole.DataReceived(input);
    std::vector<TAccountEvent> events;
    std::size_t from = 0;
    while (from < input.size()) {
        const std::size_t end = std::min(input.find('\n', from), input.size() - 1) + 1;
        const std::string_view read = input.substr(from, end - from);
        from = end;
        for (auto& e : cut.DataReceived(read))
            events.push_back(std::move(e));
        for (const std::string& content : small.Append(read))
            if (content.empty() || content.find('!') != std::string::npos)
                std::abort();
        const std::string& pending = small.Pending();
        if (pending.size() > 64 || (pending.size() >= 2 && pending.find('!') != std::string::npos))
            std::abort();
    }
    if (input.size() < TFrameReader::kDefaultLimit && events != expected)
        std::abort();
    return 0;
}
