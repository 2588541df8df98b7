// A skin prepared before any application object exists, as the launcher starts reading its own,
// then applied: the same components and pictures as a skin whose setters decode on the GUI
// thread. This program makes its application object itself, after preparing.

#include "format/stream/component_stream.h"
#include "format/stream/skin_document.h"
#include "same_skin.h"
#include "skin/form.h"
#include "skin/prepare_application.h"
#include "skin/prepared_skin.h"
#include "skin/skin_stream.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>

namespace kelp::skin {
namespace {

Bytes ReadFile(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::size_t PictureValues(const StreamObject& object) {
    std::size_t n = 0;
    for (const StreamObject& child : object.children) {
        for (const PropertyEntry& entry : child.properties)
            if (entry.name.ends_with(".Data") && !entry.value.binary.empty())
                ++n;
        n += PictureValues(child);
    }
    return n;
}

std::vector<std::string> warnings;

void Keep(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings.push_back(text.toStdString());
}

TEST(PreparedSkin, DecodedBeforeTheApplicationGivesTheSameSkin) {
    qInstallMessageHandler(Keep);
    const Bytes document = ReadFile(KELP_DEMO_SKIN);
    ASSERT_FALSE(document.empty());
    const std::size_t pictures = PictureValues(ReadComponentStream(DecodeSkinDocument(document)));
    ASSERT_GE(pictures, 10u);

    // As the launcher does: on a reader thread, the plain PNG files before the application
    // object exists, the rest (the GIF) once it does.
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    PreparedSkin prepared = PreparedSkin::Read(document);
    std::thread([&] { prepared.DecodePictures(2, PreparedSkin::Files::PlainOnly); }).join();
    EXPECT_EQ(prepared.PicturesDecoded(), pictures - 1);

    PrepareApplication();
    int argc = 1;
    char program[] = "prepared_skin_tests";
    char* argv[] = {program, nullptr};
    QApplication app(argc, argv);
    // the decoding threads did not become Qt's main thread
    for (const std::string& warning : warnings)
        EXPECT_EQ(warning.find("main() thread"), std::string::npos) << warning;
    std::thread([&] { prepared.DecodePictures(2); }).join();
    EXPECT_EQ(prepared.PicturesDecoded(), pictures);

    TuForm ahead;
    const LoadReport aheadReport = ReadSkinObject(prepared, ahead);
    // every picture went to its component as decoded, none was decoded again
    EXPECT_EQ(prepared.PicturesDecoded(), 0u);

    TuForm plain;
    StreamObject stored = ReadComponentStream(DecodeSkinDocument(document));
    const LoadReport plainReport = ReadSkinObject(stored, plain);

    EXPECT_TRUE(aheadReport.skipped.empty());
    EXPECT_EQ(aheadReport.skipped, plainReport.skipped);
    EXPECT_EQ(test::ExpectSameSkin(ahead, plain), static_cast<int>(pictures));
}

} // namespace
} // namespace kelp::skin
