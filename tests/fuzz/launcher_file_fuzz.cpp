// libFuzzer: reading a launcher file (record, skin bounds, entry walk) and extracting what it
// carries into a scratch game folder. A first byte of 0 takes the rest as the whole file;
// otherwise the next 880 bytes are a record that is sealed into a trailer after the rest, so
// the fuzzer controls the skin position and the entries behind a valid envelope.

#include "base/format_error.h"
#include "format/cipher/fixed_keys.h"
#include "format/launcher/embedded_extract.h"
#include "format/launcher/launcher_file.h"
#include "format/launcher/payload.h"

#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelp;
    // one scratch folder per run, gone when the fuzzer ends
    static const struct Scratch {
        fs::path path =
            fs::temp_directory_path() / ("kelp-launcher-fuzz-" + std::to_string(::getpid()));
        ~Scratch() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    } scratchFolder;
    const fs::path& scratch = scratchFolder.path;
    if (size == 0)
        return 0;
    Bytes file;
    const ByteView rest(data + 1, size - 1);
    if (data[0] == 0 || rest.size() < kRecordSize) {
        file.assign(rest.begin(), rest.end());
    } else {
        const ByteView record = rest.first(kRecordSize);
        const ByteView body = rest.subspan(kRecordSize);
        file.assign(body.begin(), body.end());
        const Bytes trailer =
            Encipher(Encipher(record, keys::kInnerRecordPassword), keys::kOuterRecordPassword);
        file.insert(file.end(), trailer.begin(), trailer.end());
    }
    fs::create_directories(scratch / "game");
    {
        std::ofstream out(scratch / "launcher", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()),
                  static_cast<std::streamsize>(file.size()));
    }
    try {
        const LauncherFile launcher(scratch / "launcher");
        (void)launcher.ReadSkin();
        ExtractEmbeddedFiles(launcher, GamePathResolver(scratch / "game"), "Resource\\");
    } catch (const FormatError&) {
    }
    fs::remove_all(scratch / "game");
    return 0;
}
