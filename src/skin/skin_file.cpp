/*
 * Carries a form through the whole chain in both directions: properties to stored object, to
 * component stream, to encoded document, and back. The file and device variants add just the I/O
 * and end in the same SaveSkin and LoadSkin. Loading checks the document twice, for being opened
 * before root is touched and for damage after the readable part is applied.
 */
#include "skin/skin_file.h"

#include "base/format_error.h"
#include "format/stream/component_stream.h"
#include "format/stream/skin_document.h"
#include "skin/form.h"

#include <QFile>
#include <QSaveFile>

namespace kelp::skin {
namespace {

// Borrows the array's memory, so data must outlive the view.
ByteView View(const QByteArray& data) {
    return {reinterpret_cast<const std::uint8_t*>(data.constData()),
            static_cast<std::size_t>(data.size())};
}

// A short write throws just like a failed one.
void WriteAll(QIODevice& device, const Bytes& bytes) {
    if (device.write(reinterpret_cast<const char*>(bytes.data()),
                     static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
        throw FormatError("cannot write the skin: " + device.errorString().toStdString());
}

} // namespace

Bytes SaveSkin(TuCustomForm& root) {
    root.SetPosition("poDesktopCenter");
    return EncodeSkinDocument(WriteComponentStream(WriteSkinObject(root)));
}

void SaveSkinToStream(TuCustomForm& root, QIODevice& target) {
    WriteAll(target, SaveSkin(root));
    target.seek(0);
}

void SaveSkinToFile(TuCustomForm& root, const QString& fileName) {
    // Encoded before the file is opened, so an encoding error touches nothing on disk.
    const Bytes document = SaveSkin(root);
    // a failed save leaves the previous file as it was
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw FormatError("cannot create " + fileName.toStdString() + ": " +
                          file.errorString().toStdString());
    WriteAll(file, document);
    // QSaveFile replaces the target here; leaving by an exception earlier discards the temporary
    // file.
    if (!file.commit())
        throw FormatError("cannot write " + fileName.toStdString() + ": " +
                          file.errorString().toStdString());
}

LoadReport LoadSkin(TuCustomForm& root, ByteView document) {
    return LoadSkin(root, PrepareSkin(document));
}

LoadReport LoadSkin(TuCustomForm& root, PreparedSkin prepared) {
    prepared.ThrowIfUnopened();
    LoadReport report = ReadSkinObject(prepared, root);
    prepared.ThrowIfDamaged(); // after applying what was read
    return report;
}

LoadReport LoadSkinFromStream(TuCustomForm& root, QIODevice& source) {
    source.seek(0);
    const QByteArray data = source.readAll();
    return LoadSkin(root, View(data));
}

LoadReport LoadSkinFromFile(TuCustomForm& root, const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw FormatError("cannot open " + fileName.toStdString() + ": " +
                          file.errorString().toStdString());
    return LoadSkinFromStream(root, file);
}

} // namespace kelp::skin
