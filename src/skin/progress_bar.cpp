/*
 * Paints a flat progress bar: a background unless it is transparent, a grey frame, then a vertical
 * gradient as wide as the share done. StyleFill picks the two ends of the gradient by the style's
 * name, and only the custom style reads Colors, its first two entries.
 */
#include "skin/progress_bar.h"

#include "skin/skin_classes.h"
#include "skin/types.h"

#include <QLinearGradient>
#include <QPainter>

namespace kelp::skin {
namespace {

// Light and dark ends of the fill for the three built-in styles, as 0xRRGGBB.
struct Fill {
    QRgb light, dark;
};

Fill StyleFill(const std::string& style, const TW7ProgressBarColors& colors) {
    if (style == "pbsRed")
        return {0xF6A0A0, 0xC41E1E};
    if (style == "pbsGreen")
        return {0xA8E6A0, 0x26A31A};
    if (style == "pbsCustom")
        return {types::ToQColor(colors.values[0]).rgb(), types::ToQColor(colors.values[1]).rgb()};
    // Every other name lands here, the default pbsBlue included.
    return {0xA6CCF2, 0x1F6FC7};
}

} // namespace

TW7ProgressBarColors TW7ProgressBarColors::Defaults() {
    // fill light/dark, then frame and shade colours of the custom style
    return {{0x2BDB7F, 0x06B04E, 0xBCBCBC, 0xDADADA, 0xFFFFFF, 0xF2F2F2, 0xE6E6E6, 0xB2B2B2,
             0x9E9E9E, 0x6DDB92, 0x3DB86A, 0xFFFFFF, 0xF0F0F0, 0xD4D4D4, 0xC7C7C7, 0x808080,
             0x606060, 0x000000}};
}

TuProgressBar::TuProgressBar(QWidget* parent)
    : QProgressBar(parent) {
    setTextVisible(false);
    setRange(0, 100);
    setValue(0);
}

void TuProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle's size, so
    // it is shrunk to keep them inside the widget.
    const QRect area = rect().adjusted(0, 0, -1, -1);
    if (!Transparent)
        painter.fillRect(rect(), types::ToQColor(BackgroundColor));
    painter.setPen(QColor(0xB0, 0xB0, 0xB0));
    painter.drawRect(area);
    const int span = maximum() - minimum();
    // Also keeps the division below from meeting a zero span.
    if (span <= 0 || value() <= minimum())
        return;
    const double part = static_cast<double>(value() - minimum()) / span;
    // Leaves the frame uncovered: a widget 102 wide has 100 pixels to fill, so value 50 of 0 to
    // 100 fills 50.
    QRect done = area.adjusted(1, 1, 0, 0);
    done.setWidth(static_cast<int>(done.width() * part));
    const Fill fill = StyleFill(Style, Colors);
    QLinearGradient gradient(done.topLeft(), done.bottomLeft());
    // fromRgb ignores the alpha byte, which is 0 in the built-in colours, and gives an opaque
    // colour.
    gradient.setColorAt(0, QColor::fromRgb(fill.light));
    gradient.setColorAt(1, QColor::fromRgb(fill.dark));
    painter.fillRect(done, gradient);
}

const ClassInfo& TuCurProgressBar::Class() const {
    return classes::TuCurProgressBar();
}
const ClassInfo& TuAllProgressBar::Class() const {
    return classes::TuAllProgressBar();
}

} // namespace kelp::skin
