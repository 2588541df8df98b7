#pragma once

#include "base/bytes.h"
#include "format/stream/plain_png.h"

#include <QByteArray>
#include <QImage>

#include <optional>

namespace kelp::skin {

// A picture kept as the bytes of the file it came from (PNG stays PNG, alpha and all), with
// its decoded first frame for painting.
class Picture {
public:
    enum class Format { None, Png, Gif, Jpeg, Bmp, Other };

    bool IsEmpty() const { return data_.empty(); }
    const Bytes& Data() const { return data_; }
    const QImage& Image() const { return image_; }
    Format Kind() const { return format_; }
    QByteArray DataAsByteArray() const;

    // Raises PropertyError when the bytes are no picture Qt can decode.
    void SetData(Bytes data);
    void Clear();

    // Decodes a picture file; needs no application object, so any thread may call it. Raises
    // PropertyError as SetData does, an empty file gives an empty picture.
    static Picture FromFile(Bytes data);

    // The same for the plain PNG files most skins are made of, decoded without Qt's image
    // plugins. Nullopt, and data left as it was, for any other file.
    static std::optional<Picture> FromPlainFile(Bytes& data);
    // A plain PNG file decoded on any thread (DecodePlainPng). Not while the application object
    // is being made: an image reads the screens, which that object fills.
    static Picture FromPlainImage(Bytes data, PlainPngImage image);

    static Format Sniff(ByteView data);

private:
    Bytes data_;
    QImage image_;
    Format format_ = Format::None;
};

// The image control's stream form: a class-name short string, then PNG and GIF as their
// files, JPEG and bitmaps as a 4-byte length and their files.
Bytes EncodeGraphicData(const Picture& picture);
// Takes the data by value: the file is moved to the front of it, not copied.
Bytes DecodeGraphicData(Bytes data);

} // namespace kelp::skin
