// Loading and applying a skin with 8 MiB of pictures, against decoding the same pictures
// with QImage alone on as many threads as the skin loader uses, in the same run (goal: at most 1.3
// times the decoding time); the same decoding after opening the document, the floor under
// loading; and what is left for the GUI thread when the skin was prepared beforehand.

#include "demo_skin.h"
#include "format/stream/component_stream.h"
#include "format/stream/skin_document.h"
#include "ratio_reporter.h"
#include "skin/picture.h"
#include "skin/prepare_application.h"
#include "skin/prepared_skin.h"
#include "skin/skin_classes.h"
#include "skin/skin_file.h"
#include "skin/skin_stream.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>

#include <atomic>
#include <iostream>
#include <thread>

namespace {

constexpr std::size_t kPictureBytes = std::size_t{8} << 20;

struct BigSkin {
    kelp::Bytes document;
    std::vector<kelp::Bytes> pictures; // the image files inside it
};

void CollectPictures(const kelp::StreamObject& o, std::vector<kelp::Bytes>& out) {
    for (const auto& e : o.properties) {
        if (e.value.type != kelp::ValueType::vaBinary)
            continue;
        out.push_back(o.className == "TuImage" ? kelp::skin::DecodeGraphicData(e.value.binary)
                                               : e.value.binary);
    }
    for (const auto& child : o.children)
        CollectPictures(child, out);
}

const BigSkin& Skin() {
    static const BigSkin skin = [] {
        BigSkin big;
        for (int scale = 2;; ++scale) {
            auto form = kelp::samples::BuildDemoSkin(scale);
            big.document = kelp::skin::SaveSkin(*form);
            big.pictures.clear();
            CollectPictures(kelp::ReadComponentStream(kelp::DecodeSkinDocument(big.document)),
                            big.pictures);
            std::size_t total = 0;
            for (const auto& p : big.pictures)
                total += p.size();
            if (total >= kPictureBytes) {
                std::cout << "skin: scale " << scale << ", " << big.pictures.size() << " pictures, "
                          << total << " picture bytes, document " << big.document.size()
                          << " bytes\n";
                break;
            }
        }
        return big;
    }();
    return skin;
}

void LoadSkin(benchmark::State& state) {
    for (auto _ : state) {
        kelp::skin::TuForm form;
        kelp::skin::LoadSkin(form, Skin().document);
        benchmark::DoNotOptimize(&form);
    }
}

// The GUI thread's share when the skin was prepared beforehand, as the launcher prepares it.
void ApplyPreparedSkin(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        kelp::skin::PreparedSkin prepared = kelp::skin::PrepareSkin(Skin().document);
        state.ResumeTiming();
        kelp::skin::TuForm form;
        kelp::skin::LoadSkin(form, std::move(prepared));
        benchmark::DoNotOptimize(&form);
    }
}

// Each thread takes the next picture not yet taken, as a plain thread pool would.
void DecodeWithQImage(const std::vector<kelp::Bytes>& pictures) {
    const unsigned threads = kelp::skin::PreparedSkin::DecodingThreads();
    std::atomic<std::size_t> next{0};
    std::vector<QImage> images(pictures.size());
    std::vector<std::jthread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (std::size_t i = next++; i < pictures.size(); i = next++)
                images[i].loadFromData(pictures[i].data(), static_cast<int>(pictures[i].size()));
        });
    pool.clear();
    for (const QImage& image : images)
        benchmark::DoNotOptimize(image.constBits());
}

void DecodePictures(benchmark::State& state) {
    for (auto _ : state)
        DecodeWithQImage(Skin().pictures);
}

// The floor under loading: the document opened (deciphered and inflated, which the pictures
// alone skip) and then the same decoding.
void OpenDocumentAndDecodePictures(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(kelp::DecodeSkinDocument(Skin().document).data());
        DecodeWithQImage(Skin().pictures);
    }
}

BENCHMARK(LoadSkin)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(5);
// a fixed count: each iteration also prepares the skin, untimed, which takes far longer than
// applying it
BENCHMARK(ApplyPreparedSkin)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10)
    ->Repetitions(3);
BENCHMARK(DecodePictures)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(5);
BENCHMARK(OpenDocumentAndDecodePictures)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> args = kelp::bench::WithInterleaving(argc, argv);
    int count = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    kelp::skin::PrepareApplication();
    QApplication app(count, args.data());
    Skin();
    std::cout << "decoding threads: " << kelp::skin::PreparedSkin::DecodingThreads() << "\n";
    kelp::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("LoadSkin", "DecodePictures",
                            "load and apply / QImage decoding on as many threads", 1.3);
    reporter.PrintTimeRatio("LoadSkin", "OpenDocumentAndDecodePictures",
                            "load and apply / document opened and QImage decoding");
    reporter.PrintTimeRatio("OpenDocumentAndDecodePictures", "DecodePictures",
                            "floor: document opened and QImage decoding / QImage decoding");
    benchmark::Shutdown();
    return 0;
}
