// Pictures decoded by the built-in PNG decoder must be exactly what Qt's own decoding gives;
// files it does not take are still decoded by Qt.

#include "format/stream/plain_png.h"
#include "skin/image.h"
#include "skin/key_colour.h"
#include "skin/picture.h"
#include "skin/reflect.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <gtest/gtest.h>

#include <cstdlib>
#include <libdeflate.h>
#include <string>

namespace kelp::skin {
namespace {

// Writes the highest byte first, as PNG wants its numbers: 0x01020304 becomes 01 02 03 04.
void Put32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The CRC covers the type and the data but not the length, so those two are joined first and the
// length is written on its own.
void PutChunk(Bytes& out, std::string_view type, ByteView data) {
    Put32(out, static_cast<std::uint32_t>(data.size()));
    Bytes typed(type.begin(), type.end());
    Append(typed, data);
    Append(out, typed);
    Put32(out, libdeflate_crc32(0, typed.data(), typed.size()));
}

// Picks the neighbour nearest to a + b - c; a tie goes to a (left), then b (above), then c (above
// left). With a = 10, b = 20, c = 12 the distances are 8, 2 and 6, so the result is 20. The order
// of the comparisons matters, because a decoder that breaks ties differently restores other bytes.
std::uint8_t PaethOf(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// A PNG made here byte by byte, so that every filter type, chunk and flaw can be chosen.
struct PngFile {
    std::uint32_t width = 31, height = 19;
    std::uint8_t colourType = 6; // 6 RGBA, 2 RGB
    // Sets only the header byte; Build still writes the rows one after another, not in interlaced
    // passes. That is why Qt cannot decode the interlaced case either.
    std::uint8_t interlace = 0;
    std::vector<int> filters = {0, 1, 2, 3, 4}; // row by row, repeated
    int dataPieces = 1;
    std::vector<std::pair<std::string, Bytes>> extraChunks; // before the image data
    std::string betweenData;                                // a chunk between its pieces
    // Changes only the IHDR. The image data still holds `height` rows, so a smaller value leaves
    // rows over and a larger one leaves rows missing. Zero means that the header tells the real
    // height.
    std::uint32_t declaredHeight = 0;                       // when not the real height

    // Makes the pixel rows, filters each one, compresses the lot as one zlib stream and then wraps
    // it in chunks: signature, IHDR, the extra chunks, the IDAT pieces and IEND. The same fields
    // give the same file each time.
    Bytes Build() const {
        const std::size_t bpp = colourType == 6 ? 4 : 3, rowBytes = width * bpp;
        Bytes raw, previous(rowBytes, 0);
        // A fixed start value, so the noise is the same on each run and a failure can be repeated.
        std::uint32_t noise = 12345;
        for (std::uint32_t y = 0; y < height; ++y) {
            Bytes row(rowBytes);
            for (std::size_t i = 0; i < rowBytes; ++i) { // gradients, plain in places, and noise
                // Unsigned arithmetic wraps at 32 bits by definition, so the long product is well
                // defined.
                noise = noise * 1103515245 + 12345;
                row[i] = static_cast<std::uint8_t>(y % 3 == 0 ? y * 37 + i * 11 : noise >> 16);
            }
            // With the default five filters, row 0 gets filter 0, row 4 gets filter 4 and row 5
            // starts again at 0. The number is written in front of its row.
            const int filter = filters[y % filters.size()];
            raw.push_back(static_cast<std::uint8_t>(filter));
            // Predicts from the unfiltered bytes: a is the same channel one pixel to the left, b
            // the byte above and c the one above a. Left of the first pixel and above the first
            // row they count as zero.
            for (std::size_t i = 0; i < rowBytes; ++i) {
                const int a = i >= bpp ? row[i - bpp] : 0, b = previous[i];
                const int c = i >= bpp ? previous[i - bpp] : 0;
                // A number outside 1 to 4 predicts zero, as filter 0 does, but is still written as
                // it is; that is how a file with an invalid filter 5 is made.
                const int predicted = filter == 1   ? a
                                      : filter == 2 ? b
                                      : filter == 3 ? (a + b) / 2
                                      : filter == 4 ? PaethOf(a, b, c)
                                                    : 0;
                // The difference is kept modulo 256: a byte of 5 with a prediction of 10 is stored
                // as 251, and the decoder's 251 + 10 = 261 comes back to 5.
                raw.push_back(static_cast<std::uint8_t>(row[i] - predicted));
            }
            // Keeps the row before filtering, since the next row's predictions are made from real
            // pixel bytes.
            previous = row;
        }
        // Reserves the largest size the compressed data can take, then shrinks to what was
        // written, so no spare bytes end up in the IDAT chunks.
        Bytes z(libdeflate_zlib_compress_bound(nullptr, raw.size()));
        libdeflate_compressor* deflater = libdeflate_alloc_compressor(6);
        z.resize(libdeflate_zlib_compress(deflater, raw.data(), raw.size(), z.data(), z.size()));
        libdeflate_free_compressor(deflater);

        Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        Bytes header;
        Put32(header, width);
        Put32(header, declaredHeight ? declaredHeight : height);
        // After the two sizes come the bit depth of 8, the colour type, zeros for the compression
        // and filter methods, and the interlace flag.
        Append(header, Bytes{8, colourType, 0, 0, interlace});
        PutChunk(out, "IHDR", header);
        for (const auto& [type, data] : extraChunks)
            PutChunk(out, type, data);
        // The + 1 keeps the number of pieces from exceeding dataPieces: 100 bytes in 3 pieces give
        // steps of 34, so 34, 34 and 32. It also keeps the step above zero, without which the loop
        // would not end.
        const std::size_t piece = z.size() / dataPieces + 1;
        for (std::size_t at = 0; at < z.size(); at += piece) {
            // Written before the second and later pieces only, so with a single piece betweenData
            // has no effect. The data is seven bytes of value 1.
            if (at && !betweenData.empty())
                PutChunk(out, betweenData, Bytes(7, 1));
            PutChunk(out, "IDAT", ByteView(z).subspan(at, std::min(piece, z.size() - at)));
        }
        PutChunk(out, "IEND", {});
        return out;
    }
};

// Names the format, so Qt does not try its other decoders. A file it cannot decode gives a null
// image, which callers check before comparing.
QImage DecodedByQt(const Bytes& file) {
    return QImage::fromData(file.data(), static_cast<int>(file.size()), "PNG");
}

// The QImageWriter is a temporary that is gone at the end of its statement, before the bytes are
// copied out.
Bytes WrittenByQt(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "PNG").write(image);
    return Bytes(bytes.begin(), bytes.end());
}

// The values stay in range for 64 by 48: red reaches 252, green 235, and alpha falls from 255 to
// 66. Alpha therefore varies without reaching zero, and conversion to an opaque format drops it.
QImage Gradient(QImage::Format format) {
    QImage image(64, 48, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 4, y * 5, (x * y) % 256, 255 - x * 3));
    return image.convertToFormat(format);
}

// The data of a pHYs chunk: pixels per unit across and down, then the unit, where 1 is the metre
// and 0 leaves it unknown.
Bytes Resolution(std::uint32_t x, std::uint32_t y, std::uint8_t unit) {
    Bytes out;
    Put32(out, x);
    Put32(out, y);
    out.push_back(unit);
    return out;
}

// Runs each file through both decoders and compares pixels, format and resolution, and checks that
// the picture still holds the file's own bytes.
TEST(PlainPng, DecodesAsQtDoes) {
    const PngFile rgba;
    PngFile rgb;
    rgb.colourType = 2;
    rgb.width = 9;
    PngFile single;
    single.width = single.height = 1;
    PngFile split;
    split.dataPieces = 3;
    // The sizes across and down differ, so a decoder that swaps them is caught by the resolution
    // checks below.
    split.extraChunks = {{"tIME", Bytes{7, 234, 12, 14, 1, 0, 0}},
                         {"pHYs", Resolution(5000, 2835, 1)}};
    PngFile otherUnit;
    otherUnit.extraChunks = {{"pHYs", Resolution(3, 4, 0)}};
    // the row above the first is zeros, for every filter that looks up
    PngFile firstUp, firstAverage, firstPaeth;
    firstUp.filters = {2, 4};
    firstAverage.filters = {3, 1};
    firstPaeth.filters = {4, 3};
    firstPaeth.colourType = 2;
    const struct {
        const char* name;
        Bytes file;
        QImage::Format format;
    } cases[] = {
        {"RGBA, all filters", rgba.Build(), QImage::Format_ARGB32},
        {"RGB, all filters", rgb.Build(), QImage::Format_RGB32},
        {"one pixel", single.Build(), QImage::Format_ARGB32},
        {"data in pieces, harmless chunks, resolution", split.Build(), QImage::Format_ARGB32},
        {"resolution in another unit", otherUnit.Build(), QImage::Format_ARGB32},
        {"first row Up", firstUp.Build(), QImage::Format_ARGB32},
        {"first row Average", firstAverage.Build(), QImage::Format_ARGB32},
        {"first row Paeth", firstPaeth.Build(), QImage::Format_RGB32},
        {"written by Qt, alpha", WrittenByQt(Gradient(QImage::Format_ARGB32)),
         QImage::Format_ARGB32},
        {"written by Qt, opaque", WrittenByQt(Gradient(QImage::Format_RGB32)),
         QImage::Format_RGB32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Decodes from a copy, because c.file is needed again for Qt and for the comparison of the
        // stored bytes.
        Bytes file = c.file;
        const std::optional<Picture> picture = Picture::FromPlainFile(file);
        ASSERT_TRUE(picture);
        const QImage expected = DecodedByQt(c.file);
        ASSERT_FALSE(expected.isNull());
        // Both results are held to the format named in the case, so the two decoders cannot agree
        // on a wrong one.
        EXPECT_EQ(picture->Image().format(), c.format);
        EXPECT_EQ(expected.format(), c.format);
        EXPECT_EQ(picture->Image(), expected);
        // QImage's == does not look at the resolution, so it needs checks of its own.
        EXPECT_EQ(picture->Image().dotsPerMeterX(), expected.dotsPerMeterX());
        EXPECT_EQ(picture->Image().dotsPerMeterY(), expected.dotsPerMeterY());
        EXPECT_EQ(picture->Data(), c.file);
        EXPECT_EQ(picture->Kind(), Picture::Format::Png);
    }
}

// Files outside the plain kind go to Qt, which decodes them itself.
TEST(PlainPng, OtherFilesAreLeftToQt) {
    PngFile gamma;
    gamma.extraChunks = {{"gAMA", Bytes{0, 0, 0xB1, 0x8F}}};
    PngFile interlaced;
    interlaced.interlace = 1;
    PngFile unknown;
    unknown.extraChunks = {{"abCD", Bytes{1, 2}}};
    PngFile text; // Qt gives the image its texts
    text.extraChunks = {{"tEXt", Bytes{'a', 0, 'b'}}};
    PngFile interrupted; // libpng stops at the first chunk that is not image data
    interrupted.dataPieces = 2;
    interrupted.betweenData = "tIME";
    PngFile wide; // beyond libpng's limit on a side
    wide.width = 1000001;
    wide.height = 1;
    wide.colourType = 2;
    const struct {
        const char* name;
        Bytes file;
        // True when Qt gives an image for the file; false when FromFile must throw, since neither
        // decoder takes it.
        bool qtDecodes;
    } cases[] = {
        {"gamma chunk", gamma.Build(), true},
        {"unknown chunk", unknown.Build(), true},
        {"palette",
         WrittenByQt(Gradient(QImage::Format_ARGB32).convertToFormat(QImage::Format_Indexed8)),
         true},
        {"16 bits", WrittenByQt(Gradient(QImage::Format_RGBA64)), true},
        {"grey", WrittenByQt(Gradient(QImage::Format_Grayscale8)), true},
        {"interlaced", interlaced.Build(), false},
        {"text chunk", text.Build(), true},
        {"image data interrupted", interrupted.Build(), false},
        {"a million pixels wide and one more", wide.Build(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ReadPlainPngInfo(c.file));
        Bytes file = c.file;
        EXPECT_FALSE(Picture::FromPlainFile(file));
        EXPECT_EQ(file, c.file) << "a file declined is left as it was";
        if (c.qtDecodes) {
            EXPECT_EQ(Picture::FromFile(c.file).Image(), DecodedByQt(c.file));
        } else {
            EXPECT_THROW(Picture::FromFile(c.file), PropertyError);
        }
    }
    // more image data than the picture needs: not decoded here, but Qt reads what it needs
    PngFile longer;
    // The header tells 18 rows and the data holds 19. The header and chunks look plain, so
    // ReadPlainPngInfo accepts the file, and the surplus shows only once the data is unpacked.
    longer.declaredHeight = 18;
    const Bytes file = longer.Build();
    EXPECT_TRUE(ReadPlainPngInfo(file));
    Bytes copy = file;
    EXPECT_FALSE(Picture::FromPlainFile(copy));
    const QImage byQt = DecodedByQt(file);
    ASSERT_FALSE(byQt.isNull());
    EXPECT_EQ(Picture::FromFile(file).Image(), byQt);
}

TEST(PlainPng, DamagedFilesAreNeverDecodedHalfway) {
    Bytes badCrc = PngFile().Build();
    // The signature takes 8 bytes, the length and type 4 each and the data 13, so the CRC fills
    // bytes 29 to 32 and this changes its second byte.
    badCrc[30] ^= 1; // inside the IHDR's CRC
    PngFile badFilter;
    // The second row gets filter 5, while PNG's filters end at 4; the first row is still valid, so
    // a decoder could already have begun.
    badFilter.filters = {0, 5};
    PngFile shortData;
    shortData.declaredHeight = 20; // one row more than the data holds
    Bytes truncated = PngFile().Build();
    // IEND takes 12 bytes and the CRC of the IDAT another 4, so the cut also removes the last 4
    // bytes of the zlib data, its checksum.
    truncated.resize(truncated.size() - 20);
    // The built-in decoder must decline these and Qt must fail on them too, so FromFile throws and
    // no partly filled picture comes out.
    for (const Bytes& file : {badCrc, badFilter.Build(), shortData.Build(), truncated}) {
        Bytes copy = file;
        EXPECT_FALSE(Picture::FromPlainFile(copy));
        EXPECT_THROW(Picture::FromFile(file), PropertyError);
    }
}

TEST(KeyColour, PicturesAndShapesLeaveItOut) {
    const QColor key(0x0B, 0x11, 0x1C);
    QImage picture(4, 1, QImage::Format_ARGB32);
    // The colour's rgb() is fully opaque, so this pixel is exactly the key colour; the next three
    // each differ from it in one way.
    picture.setPixel(0, 0, key.rgb());
    picture.setPixel(1, 0, qRgba(0x0B, 0x11, 0x1C, 128)); // a soft edge: kept in the picture
    picture.setPixel(2, 0, qRgb(0x0B, 0x11, 0x1D));
    picture.setPixel(3, 0, 0); // already transparent
    const QImage keyed = WithoutKeyColour(picture, key);
    EXPECT_EQ(keyed.pixel(0, 0), 0u);
    // Pixels 1 and 2 must come through unchanged: one has the key's colour but is half
    // transparent, the other is a single step of blue away.
    for (int x = 1; x < 3; ++x)
        EXPECT_EQ(keyed.pixel(x, 0), picture.pixel(x, 0)) << x;
    // over a surface in the key colour the soft edge is the key colour too
    const QRegion shape = KeyColourShape(picture, key);
    // Only pixel 2 belongs to the shape. Pixel 0 is the key colour, pixel 1 blends into it and
    // pixel 3 lets it show through.
    const bool in[] = {false, false, true, false};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(shape.contains(QPoint(x, 0)), in[x]) << x;

    // an image paints the key colour transparent; its stored picture keeps it
    TuImage image;
    image.SetPicture(WrittenByQt(picture));
    // The same size as the picture, so positions in the component's shape are positions in the
    // picture and the two shapes can be compared.
    image.resize(4, 1);
    image.SetKeyColour(key);
    EXPECT_EQ(image.ShownImage().pixel(0, 0), 0u);
    EXPECT_EQ(image.GetPicture().Image().pixel(0, 0), key.rgb());
    EXPECT_EQ(KeyColourShape(image, key), shape);
}

} // namespace
} // namespace kelp::skin
