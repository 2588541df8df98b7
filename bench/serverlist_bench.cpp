// Reading a server-list document of 10,000 servers and 2,000 update items with
// TServerInfo::LoadFromString, against the same steps done alone on the same text in the same
// run: Base64 decoding, the envelope, inflating and a pugixml parse. The difference is what
// finding the payload and filling the model cost (goal: at most 1.3 times the steps alone). A
// bare model built from the same parse shows how much of that any loader must pay.

#include "base/zlib_stream.h"
#include "format/cipher/envelope.h"
#include "format/cipher/fixed_keys.h"
#include "format/serverlist/object_xml.h"
#include "format/serverlist/server_info.h"
#include "format/serverlist/server_list_text.h"
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <pugixml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kServers = 10000;
constexpr int kUpdateItems = 2000;

std::string Hex32(unsigned seed) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 32; ++i) {
        seed = seed * 1103515245u + 12345u;
        out += kDigits[(seed >> 16) & 15];
    }
    return out;
}

const std::string& DocumentText() {
    static const std::string text = [] {
        using namespace kelp;
        TServerInfo info;
        info.SetLoginURL("http://www.example.com/launcher/news.html");
        info.SetHomeURL("http://www.example.com/");
        info.SetResFolder("Resource\\");
        const char* const groups[] = {"电信", "网通", "双线", "移动", "教育"};
        for (int i = 0; i < kServers; ++i) {
            TServerItem& s = info.ServerList().Add();
            const std::string group = std::string(groups[i % 5]) + std::to_string(i / 500) + "区";
            s.SetName("s" + std::to_string(i));
            s.SetPort(7000 + i % 100);
            s.SetHost("10." + std::to_string(i / 65536) + "." + std::to_string(i / 256 % 256) +
                      "." + std::to_string(i % 256));
            s.SetServerName(group + "-" + std::to_string(i));
            s.SetGroupName(group);
            if (i % 3 == 0)
                s.SetKey(std::to_string(1000 + i));
            s.SetDisplayName(group + " 龙城" + std::to_string(i) + "服");
            s.SetImageIndex(i % 4);
        }
        for (int i = 0; i < kUpdateItems; ++i) {
            TUpdateItem& u = info.UpdateItems().Add();
            u.SetName("补丁" + std::to_string(i));
            u.SetUrl("http://update.example.com/patch/" + std::to_string(i) + ".rar");
            u.SetCode(Hex32(static_cast<unsigned>(i)));
            u.SetZip(i % 3 == 0);
            u.SetFileName("Patch" + std::to_string(i) + ".wzl");
            u.SetPath("$Data");
            u.SetDownType(static_cast<TutDownType>(i % 3));
        }
        return EncodeServerList(info);
    }();
    return text;
}

void LoadFromString(benchmark::State& state) {
    kelp::TServerInfo info;
    for (auto _ : state) {
        info.LoadFromString(DocumentText());
        benchmark::DoNotOptimize(info.ServerList().Count());
    }
    if (info.ServerList().Count() != kServers || info.FileCount() != kUpdateItems)
        state.SkipWithError("the document did not load");
}

// The document's decoding steps done by hand: OpenSSL's Base64 decoder, as plain as it comes,
// then decipher, inflate and parse in place. The document points into xml, so both are the
// caller's.
pugi::xml_parse_result ParseDocument(kelp::Bytes& xml, pugi::xml_document& document) {
    using namespace kelp;
    const std::string& text = DocumentText();
    Bytes binary(text.size() / 4 * 3);
    const int decoded =
        EVP_DecodeBlock(binary.data(), reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size()));
    binary.resize(static_cast<std::size_t>(decoded) -
                  (text.size() - text.find_last_not_of('=') - 1));
    xml = ZlibDecompress(Decipher(binary, keys::kDocumentPassword));
    return document.load_buffer_inplace(xml.data(), xml.size(), kObjectXmlParseOptions,
                                        pugi::encoding_utf8);
}

void SameStepsAlone(benchmark::State& state) {
    using namespace kelp;
    for (auto _ : state) {
        Bytes xml;
        pugi::xml_document document;
        benchmark::DoNotOptimize(ParseDocument(xml, document).status);
        benchmark::DoNotOptimize(document.first_child());
    }
}

// The least any loader of this list must add to those steps: an object for each item and a
// string for each value, with no names matched, no checks and no numbers parsed.
void StepsAndBareModel(benchmark::State& state) {
    using namespace kelp;
    struct BareItem {
        std::vector<std::string> values;
    };
    for (auto _ : state) {
        Bytes xml;
        pugi::xml_document document;
        ParseDocument(xml, document);
        std::vector<std::unique_ptr<BareItem>> items;
        for (const pugi::xml_node collection : document.document_element().children())
            for (const pugi::xml_node item : collection.children()) {
                if (item.type() != pugi::node_element)
                    continue;
                auto bare = std::make_unique<BareItem>();
                for (const pugi::xml_node value : item.children())
                    bare->values.emplace_back(value.child_value());
                items.push_back(std::move(bare));
            }
        benchmark::DoNotOptimize(items.size());
    }
}

BENCHMARK(LoadFromString)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(9);
BENCHMARK(StepsAndBareModel)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(9);
BENCHMARK(SameStepsAlone)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(9);

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> args = kelp::bench::WithInterleaving(argc, argv);
    int count = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    std::cout << "document: " << DocumentText().size() << " characters of Base64\n";
    kelp::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("LoadFromString", "SameStepsAlone",
                            "time ratio LoadFromString / the same steps alone", 1.3);
    reporter.PrintTimeRatio("LoadFromString", "StepsAndBareModel",
                            "time ratio LoadFromString / the steps and a bare model", 1.3);
    reporter.PrintTimeRatio("StepsAndBareModel", "SameStepsAlone",
                            "floor: the steps and a bare model / the same steps alone");
    benchmark::Shutdown();
    return 0;
}
