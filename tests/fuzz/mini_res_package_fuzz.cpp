// libFuzzer: loading a resource package and asking it what the service asks. A first byte of
// 0 takes the rest as the zlib stream itself; otherwise the rest is the inflated package,
// compressed here, so the fuzzer works on the sections rather than on deflate.

#include "base/format_error.h"
#include "base/zlib_stream.h"
#include "format/resources/mini_res_package.h"

#include <cstdlib>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

// Every image in range lies in the part GetIndexPart names, and parts tile the library.
void CheckParts(const kelp::TImageFilePartInfo& info) {
    std::int32_t expectedStart = 0;
    for (std::int32_t p = 0; p < info.PartCount(); ++p) {
        std::int32_t start = -1, end = -1;
        Require(info.GetPartIndex(p, start, end));
        Require(start == expectedStart && start <= end && end < info.ImageCount());
        Require(info.GetIndexPart(start) == p && info.GetIndexPart(end) == p);
        Require(info.GetPartState(p) == kelp::TPartState::psEmpty);
        expectedStart = end + 1;
    }
    Require(info.PartCount() == 0 || expectedStart == info.ImageCount());
    Require(info.GetPartState(info.PartCount()) == kelp::TPartState::psError);
    Require(info.GetIndexPart(-1) == 0 && info.GetIndexPart(info.ImageCount()) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelp;
    if (size == 0)
        return 0;
    const ByteView rest(data + 1, size - 1);
    Bytes stream;
    try {
        stream = data[0] == 0 ? Bytes(rest.begin(), rest.end()) : ZlibCompress(rest);
    } catch (const FormatError&) {
        return 0;
    }
    TMiniResFilePackage package;
    package.SetCheckPassword(false);
    try {
        package.LoadPackageFromStream(stream, "");
    } catch (const FormatError&) {
        Require(!package.Inited() && package.Files().empty());
        return 0;
    }
    Require(package.Inited());
    package.EachImage([&](const std::string& name, TImageFilePartInfo& info) {
        TImageFilePartInfo* found = nullptr;
        Require(package.TryGetImagePartInfo(name, found) && found == &info);
        Require(package.Files().contains(name));
        CheckParts(info);
    });
    for (const auto& [name, md5] : package.Files())
        (void)package.IncludeSoundFile(name);
    // a second load of anything with libraries in it stops at their names, changing nothing
    const std::size_t files = package.Files().size();
    try {
        package.LoadPackageFromStream(stream, "");
    } catch (const FormatError&) {
        Require(package.Files().size() == files);
    }
    return 0;
}
