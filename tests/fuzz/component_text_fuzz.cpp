// libFuzzer: the component text reader on arbitrary text. Whatever it accepts must write back
// to a text that reads the same and writes the same again.

#include "base/format_error.h"
#include "format/stream/component_text.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string Written(const std::vector<kelp::StreamObject>& objects) {
    std::string text;
    for (const kelp::StreamObject& object : objects)
        text += kelp::WriteComponentText(object);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelp;
    std::vector<StreamObject> objects;
    try {
        objects = ReadComponentTexts(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const FormatError&) {
        return 0;
    }
    const std::string written = Written(objects);
    const std::vector<StreamObject> back = ReadComponentTexts(written);
    if (back.size() != objects.size() || Written(back) != written)
        std::abort();
    return 0;
}
