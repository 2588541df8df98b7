/*
 * Draws the pictures of a demo launcher window in memory and sets them on a form built from skin
 * classes. Each drawn picture starts as a transparent canvas, is painted and leaves as PNG file
 * bytes, while the one animation comes from WriteGif. BuildDemoSkin lays the widgets out in a
 * fixed 600 by 400 window, and its scale changes picture sizes without moving anything. The noise
 * and texture come from fixed arithmetic, with no random source. Widgets are created here, so a
 * QApplication must exist first.
 */
#include "demo_skin.h"

#include "gif_writer.h"
#include "skin/image.h"
#include "skin/image_button.h"
#include "skin/labels.h"
#include "skin/progress_bar.h"
#include "skin/server_views.h"
#include "skin/skin_classes.h"
#include "skin/types.h"
#include "skin/web_browser.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kelp::samples {
namespace {

Bytes Png(const QImage& image) {
    // The buffer writes into this array without owning it, so the array has to outlive the buffer.
    // The format is named because a buffer has no file extension to tell it by.
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Bytes(data.begin(), data.end());
}

QImage Canvas(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so without this fill whatever the painter leaves
    // uncovered would be garbage.
    image.fill(Qt::transparent);
    return image;
}

// The window's background: a dark panel whose edges fade out, with a little texture; grain
// adds per-pixel noise, as photographs have, so enlarged pictures stay large as files.
Bytes Background(int width, int height, bool grain = false) {
    QImage image = Canvas(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(0x1D, 0x2B, 0x45));
    sky.setColorAt(1, QColor(0x0B, 0x11, 0x1C));
    QPainterPath panel;
    panel.addRoundedRect(QRectF(6, 6, width - 12, height - 12), 18, 18);
    p.fillPath(panel, sky);
    // One faint dot per 400 pixels, 600 of them at 600 by 400. Multiplying by large primes
    // scatters the dots the same way on every run: i = 1 lands on (119, 329) with alpha 41. Alpha
    // stays between 10 and 49.
    for (int i = 0; i < width * height / 400; ++i) {
        const int x = (i * 7919) % width, y = (i * 104729) % height;
        p.setPen(QColor(255, 255, 255, 10 + (i * 31) % 40));
        p.drawPoint(x, y);
    }
    // The painter has to let go of the image before its scan lines are written directly below.
    p.end();
    if (grain) {
        std::uint32_t seed = 12345;
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                seed = seed * 1103515245u + 12345u;
                // Four bits of the generator give 0 to 15, shifted to a change of -8 to 7. All
                // three channels of a pixel get the same change, so the grain alters brightness
                // more than hue.
                const int n = static_cast<int>((seed >> 16) & 15) - 8;
                const QRgb c = line[x];
                // In premultiplied pixels no colour channel may exceed alpha, hence the upper
                // bound. Fully transparent pixels clamp to 0 and stay transparent.
                auto channel = [n, &c](int v) { return std::clamp(v + n, 0, qAlpha(c)); };
                line[x] = qRgba(channel(qRed(c)), channel(qGreen(c)), channel(qBlue(c)), qAlpha(c));
            }
        }
    }
    // soft edges: alpha falls off over the outer 12 pixels
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Distance to the nearest border. At 0 the pixel vanishes, at 6, where the panel
            // begins, it keeps half (alpha 255 becomes 127), and from 12 inwards it is untouched.
            const int edge = std::min({x, y, width - 1 - x, height - 1 - y});
            if (edge < 12) {
                // premultiplied: scaling every channel keeps the pixel valid
                const double keep = edge / 12.0;
                const QRgb c = line[x];
                line[x] = qRgba(static_cast<int>(qRed(c) * keep), static_cast<int>(qGreen(c) * keep),
                                static_cast<int>(qBlue(c) * keep), static_cast<int>(qAlpha(c) * keep));
            }
        }
    }
    return Png(image);
}

Bytes ButtonFace(int width, int height, QColor color, const QString& text) {
    QImage image = Canvas(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, height);
    g.setColorAt(0, color.lighter(140));
    g.setColorAt(1, color);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(1, 1, width - 2, height - 2), height / 4.0, height / 4.0);
    p.fillPath(shape, g);
    p.setPen(QColor(255, 255, 255, 230));
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    // Text takes two fifths of the height but at least 10 pixels: a height of 44 gives 17, while
    // 24 would give 9 and is raised to 10.
    f.setPixelSize(std::max(10, height * 2 / 5));
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, width, height), Qt::AlignCenter, text);
    return Png(image);
}

// Draws one face per state from a single base colour, except that Disabled is grey whatever the
// colour. The button ends up as large as its pictures, so a caller passing enlarged sizes must
// resize it afterwards.
void SetFaces(skin::TuImageButton& button, int width, int height, QColor color,
              const QString& text) {
    using State = skin::TuImageButton::State;
    button.SetPicture(State::Normal, ButtonFace(width, height, color, text));
    button.SetPicture(State::Hot, ButtonFace(width, height, color.lighter(125), text));
    button.SetPicture(State::Down, ButtonFace(width, height, color.darker(130), text));
    button.SetPicture(State::Disabled, ButtonFace(width, height, QColor(0x80, 0x80, 0x80), text));
    button.resize(width, height);
}

template <typename T>
T& Add(skin::TuForm& form, const char* name, QRect where) {
    // The returned reference is good only while the form lives.
    auto* widget = new T(&form); // owned by the form
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(where);
    return *widget;
}

// Sets a property by its name in the object's own class, for numbers such as Color as well as
// text. The class must have the property, since the lookup result is used at once.
void SetText(QObject& object, const char* property, const skin::Value& value) {
    const auto& cls = skin::AsComponent(&object)->Class();
    cls.FindProp(property)->set(object, value);
}

} // namespace

// With softEdges the picture is the panel without grain and rgb is ignored. Otherwise it is one
// flat opaque colour, as fromRgb drops any alpha in rgb.
Bytes DemoPng(int width, int height, unsigned rgb, bool softEdges) {
    if (softEdges)
        return Background(width, height);
    QImage image = Canvas(width, height);
    image.fill(QColor::fromRgb(rgb));
    return Png(image);
}

Bytes DemoGif() {
    constexpr int kSize = 24;
    std::vector<GifFrame> frames(2);
    for (int f = 0; f < 2; ++f) {
        frames[f].pixels.resize(kSize * kSize);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                // The centre lies between pixels 11 and 12, which keeps the disc symmetrical.
                // Pixel (11, 11) is about 0.7 away, so it has index 1 in the first frame and 2 in
                // the second; the ring from 6 to 10 has index 3 in both.
                const double d = std::hypot(x - 11.5, y - 11.5);
                frames[f].pixels[y * kSize + x] = d < 6 ? (f ? 2 : 1) : d < 10 ? 3 : 0;
            }
    }
    return WriteGif(kSize, kSize, {0x0B111C, 0xE03C31, 0xF2C94C, 0x2D3F5E}, frames);
}

std::unique_ptr<skin::TuForm> BuildDemoSkin(int scale) {
    using namespace skin;
    auto form = NewSkinForm();
    const int width = 600, height = 400;
    form->resize(width, height);
    form->setWindowTitle(QStringLiteral("Kelp 登录器"));
    form->SetColorValue(0x1C110B); // the panel's darkest blue, as 0x00BBGGRR
    form->SetTransparentColor(true);
    // The same value as the form's colour: blue 0x1C, green 0x11, red 0x0B, the lower end of the
    // gradient in Background.
    form->SetTransparentColorValue(0x1C110B);

    // Added first, so it lies beneath its siblings: Qt stacks later children on top.
    auto& background = Add<TuImage>(*form, "Background", {0, 0, width, height});
    // Above scale 1 the picture outgrows its widget, 1200 by 800 at scale 2, while the widget
    // stays 600 by 400.
    background.Stretch = scale > 1;
    background.SetPicture(Background(width * scale, height * scale, scale > 1));

    auto& title = Add<TuLable>(*form, "Title", {30, 22, 300, 30});
    SetText(title, "Caption", std::string("Kelp 传奇登录器"));
    // Font properties are looked up in the TFont class but set on the label itself.
    classes::TFont().FindProp("Height")->set(title, std::int64_t{-20});
    classes::TFont().FindProp("Color")->set(title, std::int64_t{0xF0F0F0});
    classes::TFont().FindProp("Style")->set(title, SetValue{{"fsBold"}});

    auto& minimize = Add<TuMinimizeButton>(*form, "MinimizeButton", {528, 16, 24, 24});
    SetFaces(minimize, 24, 24, QColor(0x3A, 0x4F, 0x75), QStringLiteral("–"));
    auto& close = Add<TuCloseButton>(*form, "CloseButton", {558, 16, 24, 24});
    SetFaces(close, 24, 24, QColor(0xB0, 0x30, 0x30), QStringLiteral("×"));

    auto& tree = Add<TuTreeView>(*form, "ServerTree", {30, 70, 220, 230});
    SetText(tree, "Color", std::int64_t{0x2E2016});
    classes::TFont().FindProp("Color")->set(tree, std::int64_t{0xE0E0E0});
    Add<TuServerCombobox>(*form, "ServerList", {270, 70, 300, 24});

    Add<TuWebBrowser>(*form, "NewsBrowser", {270, 104, 300, 196});

    auto& news = Add<TuURLButton>(*form, "HomePageButton", {30, 310, 100, 32});
    SetFaces(news, 100 * scale, 32 * scale, QColor(0x2F, 0x6F, 0xB5), QStringLiteral("官方网站"));
    // SetFaces left the button at picture size, 200 by 64 at scale 2; this restores its place in
    // the layout and must come after it.
    news.resize(100, 32);
    news.URL = "http://127.0.0.1/";
    news.URLKind = "ukHomePage";

    auto& start = Add<TuStartBtton>(*form, "StartButton", {430, 306, 140, 44});
    SetFaces(start, 140 * scale, 44 * scale, QColor(0xC8, 0x8A, 0x1E), QStringLiteral("开始游戏"));
    // Back to layout size again, as the faces are 280 by 88 at scale 2.
    start.resize(140, 44);

    auto& info = Add<TuInfLable>(*form, "StatusLabel", {140, 318, 280, 20});
    SetText(info, "Caption", std::string("正在连接服务器…"));
    classes::TFont().FindProp("Color")->set(info, std::int64_t{0x7FD17F});

    auto& current = Add<TuCurProgressBar>(*form, "FileProgress", {30, 352, 540, 10});
    current.Style = "pbsGreen";
    current.BackgroundColor = 0x2E2016;
    auto& total = Add<TuAllProgressBar>(*form, "TotalProgress", {30, 368, 540, 10});
    total.BackgroundColor = 0x2E2016;

    // Overlaps the right part of the title's rectangle and shows above it because it is added
    // later.
    auto& beacon = Add<TuImage>(*form, "Beacon", {262, 18, 24, 24});
    beacon.SetPicture(DemoGif());
    return form;
}

} // namespace kelp::samples
