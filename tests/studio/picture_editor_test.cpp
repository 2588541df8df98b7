#include "skin/reflect.h"
#include "studio/picture_editor.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kelp::studio {
namespace {

Bytes Encoded(const char* format, QColor colour = Qt::red) {
    QImage image(6, 4, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return Bytes(data.begin(), data.end());
}

// Qt writes no GIF: the smallest one, byte by byte.
Bytes GifFile() {
    const unsigned char gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01,
                                 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF,
                                 0xFF, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01,
                                 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    return Bytes(std::begin(gif), std::end(gif));
}

Bytes AsBytes(const QByteArray& data) {
    return Bytes(data.begin(), data.end());
}

class PictureEditorTest : public ::testing::Test {
protected:
    QString Write(const QString& name, const Bytes& data) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(data.data()), static_cast<qint64>(data.size()));
        return path;
    }
    Bytes Read(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return AsBytes(file.readAll());
    }
    std::unique_ptr<TcxGDIPictureEditor> Open(const Bytes& picture = {}) {
        TcxGDIPictureEditor::Prompts prompts{
            [this](QWidget*, const QString& filter) {
                filters << filter;
                return toLoad;
            },
            [this](QWidget*) { return toSave; },
            [this](QWidget*, const QString& text) { messages << text; },
        };
        return std::make_unique<TcxGDIPictureEditor>(QStringLiteral("uImageButton1.正常状态图片"),
                                                     picture, nullptr, prompts);
    }
    static void ExpectEmpty(const TcxGDIPictureEditor& editor) {
        EXPECT_TRUE(editor.IsEmpty());
        EXPECT_TRUE(editor.Picture().empty());
        EXPECT_FALSE(editor.btnSave()->isEnabled());
        EXPECT_FALSE(editor.btnClear()->isEnabled());
        EXPECT_EQ(editor.PanelCaption(), QStringLiteral("(None)"));
    }

    QTemporaryDir dir;
    QStringList filters, messages;
    QString toLoad, toSave;
};

TEST_F(PictureEditorTest, OpensEmptyWithSaveAndDeleteDisabled) {
    auto editor = Open();
    ExpectEmpty(*editor);
    EXPECT_TRUE(editor->btnLoad()->isEnabled());
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("uImageButton1.正常状态图片"));
    EXPECT_EQ(editor->size(), QSize(368, 326));
    EXPECT_EQ(editor->minimumSize(), QSize(200, 220));
    EXPECT_TRUE(editor->btnOk()->isDefault());
    EXPECT_EQ(editor->btnLoad()->text(), QStringLiteral("&Load..."));
    EXPECT_EQ(editor->btnSave()->text(), QStringLiteral("Save &As..."));
    EXPECT_EQ(editor->btnClear()->text(), QStringLiteral("&Delete"));
}

// Every kind of picture the skins hold goes in and out as the very bytes of its file.
TEST_F(PictureEditorTest, LoadsAndSavesEachKindByteForByte) {
    const std::pair<const char*, Bytes> files[] = {{"a.png", Encoded("PNG")},
                                                   {"a.jpg", Encoded("JPEG")},
                                                   {"a.bmp", Encoded("BMP")},
                                                   {"a.gif", GifFile()}};
    for (const auto& [name, data] : files) {
        SCOPED_TRACE(name);
        auto editor = Open(Encoded("PNG", Qt::blue));
        EXPECT_TRUE(editor->btnSave()->isEnabled());
        toLoad = Write(QString::fromLatin1(name), data);
        editor->btnLoad()->click();
        EXPECT_EQ(editor->Picture(), data);
        EXPECT_TRUE(editor->btnClear()->isEnabled());
        EXPECT_TRUE(editor->PanelCaption().isEmpty());
        toSave = dir.filePath(QStringLiteral("saved"));
        editor->btnSave()->click();
        EXPECT_EQ(Read(toSave), data);
        editor->btnOk()->click();
        EXPECT_EQ(editor->result(), QDialog::Accepted);
    }
    EXPECT_EQ(filters.value(0), QStringLiteral("All (*.jpg *.jpeg *.gif *.bmp *.png);;JPEG Image "
                                               "File (*.jpg);;JPEG Image File (*.jpeg);;GIF files "
                                               "(*.gif);;Bitmaps (*.bmp);;PNG files (*.png)"));
    EXPECT_TRUE(messages.isEmpty());
}

// What is no picture of a kind the skins keep is refused, and the picture stays.
TEST_F(PictureEditorTest, RefusesFilesThatAreNoPictureAndKeepsTheOld) {
    const Bytes old = Encoded("PNG");
    Bytes cut = Encoded("PNG", Qt::green);
    cut.resize(cut.size() / 2);
    const QByteArray xpm = "/* XPM */\nstatic const char* x[] = {\"1 1 1 1\", \"a c #FF0000\", "
                           "\"a\"};\n"; // Qt reads it, the skins cannot keep it
    const std::pair<const char*, Bytes> files[] = {
        {"text.png", AsBytes("not a picture")},
        {"empty.png", {}},
        {"cut.png", cut},
        {"x.xpm", AsBytes(xpm)},
        {"missing.png", {}},
    };
    for (const auto& [name, data] : files) {
        SCOPED_TRACE(name);
        auto editor = Open(old);
        messages.clear();
        QString path = dir.filePath(QString::fromLatin1(name));
        if (std::string_view(name) != "missing.png")
            path = Write(QString::fromLatin1(name), data);
        EXPECT_FALSE(editor->Load(path));
        EXPECT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages.value(0).contains(QString::fromLatin1(name)))
            << messages.value(0).toStdString();
        EXPECT_EQ(editor->Picture(), old);
        EXPECT_TRUE(editor->btnSave()->isEnabled());
    }
    // nor does the editor open on such bytes, which OK would then lose
    EXPECT_THROW(Open(AsBytes(xpm)), skin::PropertyError);
    EXPECT_THROW(Open(AsBytes("junk")), skin::PropertyError);
}

TEST_F(PictureEditorTest, DeleteEmptiesAndCancelReportsNoChoice) {
    auto editor = Open(Encoded("PNG"));
    editor->btnClear()->click();
    ExpectEmpty(*editor);
    editor->btnCancel()->click();
    EXPECT_EQ(editor->result(), QDialog::Rejected);

    toSave = dir.filePath(QStringLiteral("no/such/folder/x.png"));
    auto other = Open(Encoded("PNG"));
    other->btnSave()->click();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_FALSE(QFile::exists(toSave));
}

} // namespace
} // namespace kelp::studio
