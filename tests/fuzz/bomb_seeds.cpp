// Writes the three documents that once took the launcher to gigabytes: about a megabyte each
// on the wire, a gigabyte once inflated, and nothing but empty elements, values or entries;
// and a caption just past the longest string, the kind that once crashed SkinStudio's paste.
// They seed the fuzzers so every run starts from the limits.
//
//   bomb_seeds FOLDER  ->  FOLDER/serverlist-bomb, FOLDER/document-bomb, FOLDER/package-bomb,
//                          FOLDER/caption-text-bomb, FOLDER/caption-stream-bomb

#include "format/cipher/base64.h"
#include "format/cipher/envelope.h"
#include "format/cipher/fixed_keys.h"
#include "format/serverlist/server_list_text.h"
#include "format/stream/component_stream.h"

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

namespace {

using kelp::Bytes;

constexpr std::uint64_t kInflated = std::uint64_t{1} << 30;

// head, then unit repeated until about kInflated bytes, then tail, as one zlib stream.
Bytes Deflated(std::string_view head, std::string_view unit, std::string_view tail) {
    z_stream z{};
    if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("deflateInit");
    Bytes out;
    unsigned char buffer[1 << 16];
    const auto feed = [&](std::string_view data, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        z.avail_in = static_cast<uInt>(data.size());
        do {
            z.next_out = buffer;
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
        } while (z.avail_out == 0);
    };
    std::string chunk;
    while (chunk.size() < (1 << 20))
        chunk += unit;
    feed(head, Z_NO_FLUSH);
    for (std::uint64_t done = 0; done < kInflated; done += chunk.size())
        feed(chunk, Z_NO_FLUSH);
    feed(tail, Z_FINISH);
    deflateEnd(&z);
    return out;
}

void Write(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary);
    out.put('\0'); // the fuzzers' "as received" form
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
    std::cout << file.string() << ": " << bytes.size() << " bytes\n";
}

} // namespace

int main(int argc, char** argv) {
    using namespace kelp;
    if (argc != 2) {
        std::cerr << "usage: bomb_seeds FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    try {
        // a list of empty elements
        const Bytes list =
            Encipher(Deflated("<?xml version=\"1.0\"?><TServerInfo>", "<a/>", "</TServerInfo>"),
                     keys::kDocumentPassword);
        Write(folder / "serverlist-bomb", ServerListPage(EncodeBase64(list)));

        // a skin whose one property is a list of nil values
        // "TPF0", class and name as short strings, the property's name, a list
        std::string head = "TPF0";
        for (const std::string_view text : {"TuForm", "", "Strings"}) {
            head += static_cast<char>(text.size());
            head += text;
        }
        head += static_cast<char>(ValueType::vaList);
        const char nil = static_cast<char>(ValueType::vaNil);
        const Bytes skin = Encipher(Deflated(head, std::string_view(&nil, 1), std::string(3, '\0')),
                                    keys::kSkinPassword);
        Write(folder / "document-bomb", AsChars(skin));

        // a resource package of empty file entries: no libraries, then the file count
        const std::uint32_t entries = kInflated / 8;
        std::string counts(8, '\0');
        for (int i = 0; i < 4; ++i)
            counts[4 + i] = static_cast<char>(entries >> (8 * i));
        Write(folder / "package-bomb",
              AsChars(Deflated(counts, std::string_view("\0\0\0\0\0\0\0\0", 8), "")));

        // a pasted caption one byte past the longest string, as text and as a stream
        const std::string caption(kMaxStreamString + 1, 'x');
        Write(folder / "caption-text-bomb",
              "object uLable1: TuLable\n  Caption = '" + caption + "'\nend\n");
        StreamObject label;
        label.className = "TuLable";
        label.name = "uLable1";
        label.Add("Caption", StreamValue::String(caption));
        Write(folder / "caption-stream-bomb", AsChars(WriteComponentStream(label)));
    } catch (const std::exception& e) {
        std::cerr << "bomb_seeds: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
