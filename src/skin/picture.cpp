/*
 * Loads picture files, keeping the file's bytes beside the decoded image, and wraps them for the
 * skin stream. FromFile tries the plain PNG decoder first, then sniffs the format and lets Qt load
 * the file. SetData assigns only a finished result, so a file that fails to decode leaves the old
 * picture in place. EncodeGraphicData puts a class name before the file bytes, and
 * DecodeGraphicData strips it again and gives back the bare file.
 */
#include "skin/picture.h"

#include "base/byte_cursor.h"
#include "skin/reflect.h"

#include <cstring>

namespace kelp::skin {
namespace {

bool StartsWith(ByteView data, std::string_view magic) {
    return data.size() >= magic.size() && std::memcmp(data.data(), magic.data(), magic.size()) == 0;
}

} // namespace

// Looks at the leading bytes only, so a match does not promise that the file decodes.
Picture::Format Picture::Sniff(ByteView data) {
    if (data.empty())
        return Format::None;
    if (StartsWith(data, "\x89PNG"))
        return Format::Png;
    if (StartsWith(data, "GIF8"))
        return Format::Gif;
    if (StartsWith(data, "\xFF\xD8"))
        return Format::Jpeg;
    if (StartsWith(data, "BM"))
        return Format::Bmp;
    return Format::Other;
}

QByteArray Picture::DataAsByteArray() const {
    // Shares the memory of data_ without copying: the array must not be used after this picture is
    // changed or destroyed.
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data_.data()),
                                   static_cast<qsizetype>(data_.size()));
}

Picture Picture::FromFile(Bytes data) {
    Picture picture;
    if (data.empty())
        return picture;
    if (std::optional<Picture> plain = FromPlainFile(data))
        return std::move(*plain);
    // named rather than guessed: Qt then loads only the plugin the file needs
    static constexpr const char* kFormats[] = {nullptr, "PNG", "GIF", "JPEG", "BMP", nullptr};
    // The format is also the index into kFormats, so that list must follow the order of the enum.
    // Other maps to nullptr, which leaves the choice of plugin to Qt.
    picture.format_ = Sniff(data);
    if (!picture.image_.loadFromData(data.data(), static_cast<int>(data.size()),
                                     kFormats[static_cast<int>(picture.format_)]))
        throw PropertyError("picture data is not an image Qt can read");
    // Moved only now, because loadFromData above still reads from data.
    picture.data_ = std::move(data);
    return picture;
}

std::optional<Picture> Picture::FromPlainFile(Bytes& data) {
    std::optional<PlainPngImage> image = DecodePlainPng(data);
    if (!image)
        return std::nullopt;
    return FromPlainImage(std::move(data), std::move(*image));
}

Picture Picture::FromPlainImage(Bytes data, PlainPngImage image) {
    const PlainPngInfo& info = image.info;
    Picture picture;
    // the image keeps the pixels where they were decoded, and frees them with its last copy
    picture.image_ = QImage(
        reinterpret_cast<uchar*>(image.pixels.get()), static_cast<int>(info.width),
        static_cast<int>(info.height), static_cast<qsizetype>(info.width) * 4,
        info.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32,
        [](void* pixels) { delete[] static_cast<std::uint32_t*>(pixels); }, image.pixels.get());
    // The image's cleanup function owns the pixels from here on; without the release they would be
    // freed twice.
    image.pixels.release();
    if (info.dotsPerMeterX && info.dotsPerMeterY) {
        picture.image_.setDotsPerMeterX(static_cast<int>(info.dotsPerMeterX));
        picture.image_.setDotsPerMeterY(static_cast<int>(info.dotsPerMeterY));
    }
    picture.format_ = Format::Png;
    picture.data_ = std::move(data);
    return picture;
}

void Picture::SetData(Bytes data) {
    *this = FromFile(std::move(data));
}

void Picture::Clear() {
    data_.clear();
    image_ = QImage();
    format_ = Format::None;
}

Bytes EncodeGraphicData(const Picture& picture) {
    std::string_view className;
    bool sized = false;
    switch (picture.Kind()) {
    case Picture::Format::Gif:
        className = "TGIFImage";
        break;
    case Picture::Format::Jpeg:
        className = "TJPEGImage";
        sized = true;
        break;
    case Picture::Format::Bmp:
        className = "TBitmap";
        sized = true;
        break;
    default:
        className = "TPngImage";
        break;
    }
    Bytes out;
    out.push_back(static_cast<std::uint8_t>(className.size()));
    Append(out, AsBytes(className));
    const Bytes& data = picture.Data();
    // The length goes out lowest byte first: 0x1234 becomes 34 12 00 00.
    if (sized)
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(data.size() >> (8 * i)));
    Append(out, data);
    return out;
}

Bytes DecodeGraphicData(Bytes data) {
    if (data.empty())
        return {};
    const std::size_t nameLength = data[0];
    if (data.size() < 1 + nameLength)
        throw PropertyError("picture data ends inside its class name");
    const std::string className(AsChars(ByteView(data).subspan(1, nameLength)));
    // The file or its length follows the length byte and the name: for TBitmap, 7 characters,
    // start is 8.
    std::size_t start = 1 + nameLength;
    std::size_t size = data.size() - start;
    if (className == "TJPEGImage" || className == "TBitmap") {
        if (size < 4)
            throw PropertyError("picture data ends inside its length");
        const auto stated = LoadLe<std::uint32_t>(data.data() + start);
        // Compared by subtraction, since stated + 4 could wrap around in 32 bits. The check above
        // keeps size - 4 from going below zero.
        if (stated > size - 4)
            throw PropertyError("picture data is shorter than its length says");
        start += 4;
        // Bytes after the stated length are not part of the file; the resize below drops them.
        size = stated;
    } else if (className != "TPngImage" && className != "TGIFImage") {
        throw PropertyError("unknown picture class " + className);
    }
    // The front goes first, because size counts from the start of the file and not from the start
    // of data.
    data.erase(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(start));
    data.resize(size);
    return data;
}

} // namespace kelp::skin
