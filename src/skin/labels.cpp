/*
 * Sets up the skin's text labels and lets a mouse press on one drag the window.
 */
#include "skin/labels.h"

#include "skin/skin_classes.h"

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

const ClassInfo& TuLable::Class() const {
    return classes::TuLable();
}
const ClassInfo& TuInfLable::Class() const {
    return classes::TuInfLable();
}

} // namespace kelp::skin
