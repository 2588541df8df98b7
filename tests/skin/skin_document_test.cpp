/*
 * Saves skins to documents, loads them back and compares the result with the live components, the
 * raw stream or a second way of loading. A form becomes a StreamObject tree, the tree becomes
 * component stream bytes, and those are encoded as a document; loading goes the other way. Several
 * tests build the tree by hand, so that they can store values or classes that a live form would
 * not write. Values that do not fit are skipped and reported, while an unknown class or damaged
 * data ends the load with a FormatError.
 */
#include "base/format_error.h"
#include "base/zlib_stream.h"
#include "demo_skin.h"
#include "format/cipher/edcode.h"
#include "format/stream/skin_document.h"
#include "same_skin.h"
#include "skin/image.h"
#include "skin/image_button.h"
#include "skin/labels.h"
#include "skin/progress_bar.h"
#include "skin/server_views.h"
#include "skin/skin_classes.h"
#include "skin/skin_file.h"
#include "skin/web_browser.h"
#include "skin_test_util.h"

#include <QBuffer>
#include <QImage>
#include <QMovie>
#include <gtest/gtest.h>

namespace kelp::skin {
namespace {

using test::Entry;
using test::EntryNames;

// Gives the stream before it is encoded as a document. Two saves of one form differ as documents,
// so comparisons of content have to use these bytes.
Bytes StreamOf(const TuCustomForm& form) {
    return WriteComponentStream(WriteSkinObject(form));
}

// Gives null when no descendant has both that name and that type, so a wrong class fails in the
// same way as a missing component.
template <typename T> T* Child(const QWidget& form, const char* name) {
    return form.findChild<T*>(QString::fromLatin1(name));
}

TEST(SkinDocument, SaveAndLoadGiveTheSameSkin) {
    auto original = samples::BuildDemoSkin();
    const Bytes document = SaveSkin(*original);

    TuForm loaded;
    const LoadReport report = LoadSkin(loaded, document);
    // The message after << is evaluated only when the check fails, and then the list is not empty,
    // so front() has an element to return.
    EXPECT_TRUE(report.skipped.empty()) << report.skipped.front();
    // another form of that name is open, so the loaded root takes a name of its own
    EXPECT_EQ(loaded.objectName(), QStringLiteral("LoginForm_1"));
    // The root's name is part of the stream, so it has to be put back before the two streams can
    // be equal.
    loaded.setObjectName(original->objectName());

    // written again from the live components, the stream is the same byte for byte
    EXPECT_EQ(StreamOf(loaded), StreamOf(*original));

    // Must hold before the loop, which indexes both lists with one counter.
    ASSERT_EQ(SkinChildren(loaded).size(), SkinChildren(*original).size());
    for (std::size_t i = 0; i < SkinChildren(loaded).size(); ++i) {
        const auto* a = qobject_cast<QWidget*>(SkinChildren(*original)[i]);
        const auto* b = qobject_cast<QWidget*>(SkinChildren(loaded)[i]);
        EXPECT_EQ(a->objectName(), b->objectName());
        EXPECT_EQ(a->geometry(), b->geometry());
        EXPECT_STREQ(a->metaObject()->className(), b->metaObject()->className());
    }
    const auto* start = Child<TuStartBtton>(loaded, "StartButton");
    ASSERT_NE(start, nullptr);
    for (auto state : {TuImageButton::State::Normal, TuImageButton::State::Hot,
                       TuImageButton::State::Down, TuImageButton::State::Disabled})
        EXPECT_EQ(start->GetPicture(state).Data(),
                  Child<TuStartBtton>(*original, "StartButton")->GetPicture(state).Data());
    EXPECT_EQ(Child<TuImage>(loaded, "Background")->GetPicture().Data(),
              Child<TuImage>(*original, "Background")->GetPicture().Data());
    EXPECT_EQ(Child<TuURLButton>(loaded, "HomePageButton")->URLKind, "ukHomePage");
    EXPECT_EQ(Child<TuURLButton>(loaded, "HomePageButton")->URL, "http://127.0.0.1/");
    EXPECT_EQ(Child<TuLable>(loaded, "Title")->text(), QStringLiteral("Kelp 传奇登录器"));
    EXPECT_TRUE(Child<TuLable>(loaded, "Title")->font().bold());
    EXPECT_EQ(loaded.windowTitle(), QStringLiteral("Kelp 登录器"));
    EXPECT_EQ(loaded.size(), QSize(600, 400));
    EXPECT_TRUE(loaded.TransparentColor());
}

TEST(SkinDocument, SavingCentresTheFormAndEachSaveDiffers) {
    auto form = NewSkinForm();
    // Starts from another value, so the check after saving can tell that SaveSkin changed it.
    form->SetPosition("poDesigned");
    const Bytes first = SaveSkin(*form);
    // Saving changes the live form itself, not just the stored copy.
    EXPECT_EQ(form->Position(), "poDesktopCenter");
    const Bytes second = SaveSkin(*form);
    // The documents differ although the form did not change between the saves, and both decode to
    // the same stream. Saved documents therefore cannot be compared byte by byte to see whether a
    // skin changed.
    EXPECT_NE(first, second);
    EXPECT_EQ(DecodeSkinDocument(first), DecodeSkinDocument(second));
    const StreamObject stored = ReadComponentStream(DecodeSkinDocument(first));
    ASSERT_NE(Entry(stored, "Position"), nullptr);
    EXPECT_EQ(Entry(stored, "Position")->value.text, "poDesktopCenter");
}

// What a fresh component of each kind writes: defaults stay out, always-stored values go in.
TEST(SkinDocument, DefaultsAreNotWritten) {
    auto form = NewSkinForm();
    new TuLable(form.get());
    auto* url = new TuURLButton(form.get());
    // The picture for the Normal state is stored as plain "Picture.Data"; the three states without
    // a picture must write nothing.
    url->SetPicture(TuImageButton::State::Normal, samples::DemoPng(8, 8, 0x336699));
    new TuServerCombobox(form.get());
    new TuCurProgressBar(form.get());
    new TuImage(form.get());
    const StreamObject stored = WriteSkinObject(*form);

    const std::vector<std::string> bounds = {"Left", "Top", "Width", "Height"};
    // Puts the extra names after the four bounds. The comparison below is of ordered lists, so
    // this fixes the order of writing too.
    auto with = [&bounds](std::vector<std::string> extra) {
        std::vector<std::string> all = bounds;
        all.insert(all.end(), extra.begin(), extra.end());
        return all;
    };
    // Keyed by class, which works because the form has just one component of each of these
    // classes.
    std::map<std::string, std::vector<std::string>> expected = {
        {"TuLable", with({})},
        {"TuURLButton", with({"Picture.Data", "URLKind"})},
        {"TuServerCombobox", with({})},
        {"TuCurProgressBar", with({"BackgroundColor", "Transparent", "Style"})},
        {"TuImage", with({})},
    };
    // With equal counts and one component per class, no entry goes untested; a class that is not
    // in the map makes at() throw.
    ASSERT_EQ(stored.children.size(), expected.size());
    for (const StreamObject& child : stored.children)
        EXPECT_EQ(EntryNames(child), expected.at(child.className)) << child.className;

    // the root writes the form's own entries; an empty collection still appears
    for (const char* name :
         {"Left", "Top", "BorderStyle", "Caption", "ClientHeight", "ClientWidth", "Color",
          "Font.Charset", "Font.Color", "Font.Height", "Font.Name", "Font.Style", "Position",
          "PixelsPerInch", "TextHeight", "EmbeddedFiles"})
        EXPECT_NE(Entry(stored, name), nullptr) << name;
    // A fresh form has these at their defaults, so they must be left out.
    for (const char* name : {"AlphaBlend", "AlphaBlendValue", "TransparentColor"})
        EXPECT_EQ(Entry(stored, name), nullptr) << name;
    EXPECT_EQ(Entry(stored, "EmbeddedFiles")->value.type, ValueType::vaCollection);
    EXPECT_EQ(Entry(stored, "Color")->value.text, "clBtnFace");
    EXPECT_EQ(Entry(stored, "PixelsPerInch")->value.integer, 96);
}

TEST(SkinDocument, StringsAndEmbeddedFilesAreEncodedAsTheDocumentsExpect) {
    auto form = NewSkinForm();
    auto* chinese = new TuLable(form.get());
    // Set through the reflection table, so the UTF-8 text takes the same way into the label as a
    // stored caption does.
    classes::TuLable().FindProp("Caption")->set(*chinese, std::string("开始游戏"));
    auto* ascii = new TuLable(form.get());
    // At 300 characters this is too long for a string with a one-byte length, which ends at 255,
    // so the type with the longer length field is needed.
    classes::TuLable().FindProp("Caption")->set(*ascii, std::string(300, 'x'));
    TEmbeddedFileItem* item = form->EmbeddedFiles().Add();
    item->Path = QStringLiteral("$Data");
    item->FileName = QStringLiteral("/srv/files/补丁.wil");
    const StreamObject stored = WriteSkinObject(*form);

    // The type follows the text: Chinese is stored as a wide string and plain ASCII as a long
    // string, while an empty caption is stored as wide too.
    EXPECT_EQ(Entry(stored.children[0], "Caption")->value.type, ValueType::vaWString);
    EXPECT_EQ(Entry(stored.children[1], "Caption")->value.type, ValueType::vaLString);
    EXPECT_EQ(Entry(stored, "Caption")->value.type, ValueType::vaWString); // empty
    const auto& items = Entry(stored, "EmbeddedFiles")->value.items;
    ASSERT_EQ(items.size(), 1u);
    std::vector<std::string> names;
    for (const auto& e : items[0].properties)
        names.push_back(e.name);
    // ZLib and Replace are written although the test did not set them, and the order of the four
    // is part of the check.
    EXPECT_EQ(names, (std::vector<std::string>{"Path", "FileName", "ZLib", "Replace"}));

    TuForm loaded;
    // Goes through a whole document, so the Chinese file name must survive both the writing and
    // the reading.
    LoadSkin(loaded, SaveSkin(*form));
    ASSERT_EQ(loaded.EmbeddedFiles().Count(), 1);
    EXPECT_EQ(loaded.EmbeddedFiles().Items(0)->FileName, QStringLiteral("/srv/files/补丁.wil"));
}

// The image control names the picture's class in front of its data.
TEST(SkinDocument, ImagePicturesCarryTheirClass) {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    // Uses Qt's own writers, so each file is a real one of its format. The image is held by
    // reference and must outlive the lambda.
    auto encode = [&image](const char* format) {
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return Bytes(data.begin(), data.end());
    };
    struct Case {
        Bytes file;
        std::string className;
        // True for the classes that have four more bytes between the class name and the file.
        bool sized;
    };
    const Case cases[] = {
        {encode("PNG"), "TPngImage", false},
        {encode("JPEG"), "TJPEGImage", true},
        {encode("BMP"), "TBitmap", true},
        {samples::DemoGif(), "TGIFImage", false},
    };
    for (const Case& c : cases) {
        auto form = NewSkinForm();
        auto* picture = new TuImage(form.get());
        picture->SetPicture(c.file);
        const Bytes data = Entry(WriteSkinObject(*form).children[0], "Picture.Data")->value.binary;
        // The first byte is the length of the class name, and the name follows without a
        // terminator. This must hold before the name is cut out with that length.
        ASSERT_EQ(data[0], c.className.size());
        EXPECT_EQ(std::string(AsChars(ByteView(data).subspan(1, data[0]))), c.className);
        // For PNG that is 1 + 9 + 0 bytes in front of the file, for JPEG 1 + 10 + 4 and for BMP 1
        // + 7 + 4.
        EXPECT_EQ(data.size(), 1 + c.className.size() + (c.sized ? 4 : 0) + c.file.size());

        TuForm loaded;
        LoadSkin(loaded, SaveSkin(*form));
        // The class name and the extra bytes exist only in the stream; the loaded component holds
        // the bare file again.
        EXPECT_EQ(loaded.findChild<TuImage*>()->GetPicture().Data(), c.file) << c.className;
    }
}

// Wraps the components in the smallest root that loads. Its width of 320 lets a test see that the
// root's own properties were applied, even when reading its children fails.
StreamObject Stored(std::vector<StreamObject> children) {
    StreamObject root;
    root.className = "TuForm";
    root.name = "LoginForm";
    root.Add("ClientWidth", StreamValue::Integer(320));
    root.children = std::move(children);
    return root;
}

// Left is 7 so that a test can tell an applied label from a fresh one.
StreamObject Label(const char* name) {
    StreamObject label;
    label.className = "TuLable";
    label.name = name;
    label.Add("Left", StreamValue::Integer(7));
    return label;
}

// Three of the values cannot be applied: a property that does not exist, text for a number and an
// unknown cursor name. The good ones stored after them must still arrive, so a skip must not end
// the reading of a component.
TEST(SkinDocument, UnknownOrUnassignableValuesAreSkipped) {
    StreamObject label = Label("L1");
    label.Add("Frobnicate", StreamValue::Integer(1));
    label.Add("Top", StreamValue::String("twelve"));
    label.Add("Cursor", StreamValue::Ident("crNoSuchCursor"));
    label.Add("Font.Height", StreamValue::Integer(-15));
    label.Add("Caption", StreamValue::String("ok"));
    TuForm form;
    const LoadReport report =
        LoadSkin(form, EncodeSkinDocument(WriteComponentStream(Stored({label}))));
    EXPECT_EQ(report.skipped.size(), 3u);
    const auto* loaded = form.findChild<TuLable*>(QStringLiteral("L1"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->x(), 7);
    EXPECT_EQ(loaded->text(), QStringLiteral("ok"));
    // A negative Font.Height is the size of the letters in pixels, so -15 becomes 15.
    EXPECT_EQ(loaded->font().pixelSize(), 15);
    EXPECT_EQ(form.width(), 320);
}

TEST(SkinDocument, UnregisteredClassEndsReadingKeepingEarlierComponents) {
    StreamObject foreign;
    foreign.className = "TSomethingElse";
    foreign.name = "X";
    TuForm form;
    // The exception comes out of LoadSkin but what was read stays in the form: L1 stood before the
    // unknown class and is there, L2 stood after it and is not. The root's width is applied as
    // well.
    try {
        LoadSkin(form, EncodeSkinDocument(
                           WriteComponentStream(Stored({Label("L1"), foreign, Label("L2")}))));
        FAIL() << "no error";
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(), "class TSomethingElse not found");
    }
    EXPECT_NE(form.findChild<TuLable*>(QStringLiteral("L1")), nullptr);
    EXPECT_EQ(form.findChild<TuLable*>(QStringLiteral("L2")), nullptr);
    EXPECT_EQ(form.width(), 320);
}

StreamObject PictureOf(const char* className, const char* name, const char* property, Bytes data) {
    StreamObject object;
    object.className = className;
    object.name = name;
    object.Add(property, StreamValue::Binary(std::move(data)));
    return object;
}

// Builds picture data as the image control stores it, without the four extra bytes that some
// classes have. The length must fit in one byte, so a name can have up to 255 characters.
Bytes WithClass(std::string_view className, const Bytes& file) {
    Bytes data{static_cast<std::uint8_t>(className.size())};
    Append(data, AsBytes(className));
    Append(data, file);
    return data;
}

// Pictures are decoded ahead of the components, on other threads; what does not decode there is
// left to the setter, which reports it as it always has.
TEST(SkinDocument, PicturesDecodedAheadMeetTheSameChecks) {
    const Bytes png = samples::DemoPng(6, 4, 0x336699);
    const Bytes notAnImage = {'n', 'o', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'};
    // Good and Start are the two that decode. Start has no class name in front, because buttons
    // store the bare file. Foreign holds a valid PNG but under a class that is refused, so sound
    // image data alone is not enough.
    const StreamObject root = Stored({
        PictureOf("TuImage", "Good", "Picture.Data", WithClass("TPngImage", png)),
        PictureOf("TuImage", "Garbled", "Picture.Data", WithClass("TPngImage", notAnImage)),
        PictureOf("TuImage", "Foreign", "Picture.Data", WithClass("TIcon", png)),
        PictureOf("TuStartBtton", "Start", "PictureHot.Data", png),
        PictureOf("TuCloseButton", "Close", "Picture.Data", notAnImage),
        PictureOf("TuLable", "Text", "Caption", png), // no picture: left to its setter
    });
    const Bytes document = EncodeSkinDocument(WriteComponentStream(root));

    PreparedSkin prepared = PrepareSkin(document, 2);
    // Counts only pictures that were decoded ahead; the rest keep their bytes for the setters.
    EXPECT_EQ(prepared.PicturesDecoded(), 2u);
    TuForm ahead;
    const LoadReport aheadReport = LoadSkin(ahead, std::move(prepared));

    StreamObject stored = root;
    TuForm plain;
    // Reads the same tree without preparing it, so each setter decodes for itself; this is the
    // result the prepared load has to match.
    const LoadReport plainReport = ReadSkinObject(stored, plain);
    EXPECT_EQ(aheadReport.skipped, plainReport.skipped);
    // Garbled, Foreign, Close and Text. The list is compared whole just above, so wording and
    // order must agree as well as the number.
    EXPECT_EQ(aheadReport.skipped.size(), 4u);
    test::ExpectSameSkin(ahead, plain);
    EXPECT_EQ(ahead.findChild<TuImage*>(QStringLiteral("Good"))->GetPicture().Image().size(),
              QSize(6, 4));
    EXPECT_EQ(ahead.findChild<TuStartBtton*>()->GetPicture(TuImageButton::State::Hot).Data(), png);
}

// A stream that breaks off: the components before the break are applied, pictures and all, and
// then the break is reported.
TEST(SkinDocument, ABrokenStreamKeepsWhatCameBeforeTheBreak) {
    auto demo = samples::BuildDemoSkin();
    const Bytes stream = StreamOf(*demo);
    // Half of the raw stream, encoded again as a whole document: the document itself decodes
    // without error, and the break is found only when the components are read.
    const Bytes cut(stream.begin(),
                    stream.begin() + static_cast<std::ptrdiff_t>(stream.size() / 2));

    TuForm ahead;
    // The form is used again below, so what it holds after the exception is part of what is
    // tested.
    EXPECT_THROW(LoadSkin(ahead, EncodeSkinDocument(cut)), FormatError);

    StreamObject partial;
    // This overload fills the object it is given while it reads, so the components before the
    // break are still there after the throw. They are the reference for the load above.
    EXPECT_THROW(ReadComponentStream(cut, partial), FormatError);
    TuForm plain;
    ReadSkinObject(partial, plain);

    const std::size_t kept = SkinChildren(ahead).size();
    // Some components but not all of them, which shows that the cut fell where the test needs it.
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, SkinChildren(*demo).size());
    // Above zero means that at least one picture was compared, so the match is not one of two
    // skins without pictures.
    EXPECT_GT(test::ExpectSameSkin(ahead, plain), 0);
    const auto* background = ahead.findChild<TuImage*>(QStringLiteral("Background"));
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->GetPicture().Image(),
              demo->findChild<TuImage*>(QStringLiteral("Background"))->GetPicture().Image());
}

TEST(SkinDocument, DamagedOrForeignDocumentsFail) {
    auto original = samples::BuildDemoSkin();
    const Bytes document = SaveSkin(*original);
    Bytes damaged = document;
    // Flips a single bit in the middle of the document.
    damaged[document.size() / 2] ^= 0x10;
    // Holds the right stream, correctly compressed, and differs only in the password it was
    // enciphered with.
    const Bytes otherKey = Encipher(ZlibCompress(DecodeSkinDocument(document)), "wrong password");
    for (const Bytes& bad : {damaged, otherKey, Bytes{}}) {
        // A fresh form for each document, so nothing left by an earlier failure can affect the
        // next.
        TuForm form;
        EXPECT_THROW(LoadSkin(form, bad), FormatError);
    }
    QBuffer empty;
    empty.open(QIODevice::ReadOnly);
    TuForm form;
    EXPECT_THROW(LoadSkinFromStream(form, empty), FormatError);
    // A file that cannot be opened gives the same kind of error as a damaged one, so a caller
    // needs only one handler.
    EXPECT_THROW(LoadSkinFromFile(form, QStringLiteral("/nonexistent/demo.skin")), FormatError);
}

TEST(SkinDocument, StreamsAreRewoundAfterSaving) {
    auto form = samples::BuildDemoSkin();
    QBuffer buffer;
    // The same buffer is written and then read with no seek in between, so the load works only
    // because saving puts the position back to the start.
    buffer.open(QIODevice::ReadWrite);
    SaveSkinToStream(*form, buffer);
    EXPECT_EQ(buffer.pos(), 0);
    TuForm loaded;
    loaded.SetDesigning(true); // a root in design mode keeps its own name
    loaded.setObjectName(form->objectName());
    LoadSkinFromStream(loaded, buffer);
    EXPECT_EQ(StreamOf(loaded), StreamOf(*form));
}

TEST(SkinDocument, CustomProgressColoursAreNotKept) {
    auto form = NewSkinForm();
    auto* bar = new TuAllProgressBar(form.get());
    // Both the custom style and the colours are set, to show that they part ways: the style comes
    // back from the document, while the colours return to their defaults.
    bar->Style = "pbsCustom";
    // One value in each slot, so the loaded set can equal the defaults only if the stored form's
    // colours were dropped.
    bar->Colors.values.fill(0x123456);
    TuForm loaded;
    LoadSkin(loaded, SaveSkin(*form));
    const auto* back = loaded.findChild<TuAllProgressBar*>();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Style, "pbsCustom");
    EXPECT_EQ(back->Colors.values, TW7ProgressBarColors::Defaults().values);
}

TEST(SkinDocument, GifAnimatesAfterLoadingEvenWhenHidden) {
    auto form = NewSkinForm();
    auto* gif = new TuImage(form.get());
    gif->setObjectName(QStringLiteral("Beacon"));
    gif->SetPicture(samples::DemoGif());
    // Hidden through the component's own SetVisible, which is stored with the skin; the loaded
    // image must be hidden too and run its animation all the same.
    gif->SetVisible(false);
    EXPECT_EQ(gif->Movie(), nullptr); // only a loaded skin animates

    TuForm loaded;
    LoadSkin(loaded, SaveSkin(*form));
    auto* image = loaded.findChild<TuImage*>(QStringLiteral("Beacon"));
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->IsVisible());
    ASSERT_NE(image->Movie(), nullptr);
    EXPECT_EQ(image->Movie()->state(), QMovie::Running);
    // A running state alone does not show progress, so the test notes the current frame and waits
    // for another. QMovie steps by timer, so this cannot be checked at once.
    const int first = image->Movie()->currentFrameNumber();
    EXPECT_TRUE(test::WaitUntil([&] { return image->Movie()->currentFrameNumber() != first; }));
}

} // namespace
} // namespace kelp::skin
