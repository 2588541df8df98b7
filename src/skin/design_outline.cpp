#include "skin/design_outline.h"

#include "skin/component.h"

#include <QPainter>
#include <QWidget>

namespace kelp::skin {

void PaintDesignOutline(QWidget& widget, const QString& caption) {
    QPainter painter(&widget);
    const QRect frame = widget.rect().adjusted(0, 0, -1, -1);
    // black dashes over white: one of the two shows on any skin background
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(frame);
    painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
    painter.drawRect(frame);
    painter.setPen(widget.palette().color(QPalette::WindowText));
    painter.drawText(frame.adjusted(2, 1, -2, -1), Qt::AlignCenter | Qt::TextSingleLine, caption);
}

QString DesignCaption(const QWidget& widget) {
    const TuComponent* component = AsComponent(&widget);
    if (!component)
        return {};
    const ClassInfo& cls = component->Class();
    return QString::fromStdString(cls.paletteCaption.empty() ? cls.name : cls.paletteCaption);
}

} // namespace kelp::skin
