#include "skin/labels.h"

#include "skin/design_outline.h"
#include "skin/skin_classes.h"

#include <QFontMetrics>
#include <QMouseEvent>

namespace kelp::skin {

TuLable::TuLable(QWidget* parent)
    : QLabel(parent) {
    setAutoFillBackground(false);
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TuLable::mousePressEvent(QMouseEvent* event) {
    QLabel::mousePressEvent(event);
    // The base handler may ignore the event, so it is accepted afterwards; otherwise the press
    // would go on to the parent.
    if (DragWindowOnPress(*this))
        event->accept();
}

void TuLable::paintEvent(QPaintEvent* event) {
    if (Designing() && text().isEmpty())
        PaintDesignOutline(*this, DesignCaption(*this));
    else
        QLabel::paintEvent(event);
}

QSize TuLable::InsertSize() const {
    const QFontMetrics metrics(font());
    const QString shown = text().isEmpty() ? DesignCaption(*this) : text();
    // room for the outline and a pixel of air on each side of the text
    return {metrics.horizontalAdvance(shown) + 8, metrics.height() + 4};
}

const ClassInfo& TuLable::Class() const {
    return classes::TuLable();
}
const ClassInfo& TuInfLable::Class() const {
    return classes::TuInfLable();
}

} // namespace kelp::skin
