/*
 * Turns a key colour into transparency, either in a picture's pixels or as the region that remains
 * visible. WithoutKeyColour edits a converted copy of the picture. The image form of
 * KeyColourShape builds a one-bit mask and makes a region of it; the widget form renders the
 * component into a transparent image first and hands that on.
 */
#include "skin/key_colour.h"

#include <QBitmap>
#include <QWidget>

namespace kelp::skin {
namespace {

bool IsKey(QRgb pixel, QRgb key) {
    return (pixel & RGB_MASK) == (key & RGB_MASK);
}

// Whether a pixel painted over the key colour leaves it: a painted picture passes through
// premultiplied alpha, which may move a soft edge's colour by a step.
bool ShowsOverKey(QRgb pixel, QRgb key) {
    const int alpha = qAlpha(pixel);
    if (alpha == 0)
        return false;
    if (alpha == 255)
        return !IsKey(pixel, key);
    // Blends a channel over the key, rounding to nearest: p = 200 at alpha 128 over k = 0 gives
    // (25600 + 127) / 255 = 100.
    const auto over = [alpha](int p, int k) { return (p * alpha + k * (255 - alpha) + 127) / 255; };
    const auto near = [](int a, int b) { return a - b <= 1 && b - a <= 1; };
    return !near(over(qRed(pixel), qRed(key)), qRed(key)) ||
           !near(over(qGreen(pixel), qGreen(key)), qGreen(key)) ||
           !near(over(qBlue(pixel), qBlue(key)), qBlue(key));
}

} // namespace

QImage WithoutKeyColour(const QImage& picture, QColor key) {
    // This format is not premultiplied, so a pixel's colour bits compare directly with the key's.
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb keyRgb = key.rgb();
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if (qAlpha(line[x]) == 255 && IsKey(line[x], keyRgb))
                line[x] = 0;
    }
    return out;
}

QRegion KeyColourShape(const QImage& painted, QColor key) {
    const QImage image = painted.convertToFormat(QImage::Format_ARGB32);
    QImage bits(image.size(), QImage::Format_MonoLSB);
    bits.setColorCount(2);
    bits.setColor(0, QColor(Qt::color0).rgb());
    bits.setColor(1, QColor(Qt::color1).rgb());
    bits.fill(0);
    const QRgb keyRgb = key.rgb();
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uchar* out = bits.scanLine(y);
        // MonoLSB keeps pixel x in bit x & 7 of byte x >> 3: x = 10 sets bit 2 of byte 1.
        for (int x = 0; x < image.width(); ++x)
            if (ShowsOverKey(line[x], keyRgb))
                out[x >> 3] |= static_cast<uchar>(1u << (x & 7));
    }
    return QRegion(QBitmap::fromImage(bits));
}

QRegion KeyColourShape(QWidget& component, QColor key) {
    QImage painted(component.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels; unpainted places must read as alpha 0 to stay out of
    // the region.
    painted.fill(Qt::transparent);
    component.render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);
    return KeyColourShape(painted, key);
}

} // namespace kelp::skin
