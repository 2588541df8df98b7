#include "launcher/util/centre_over.h"

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QWidget>

namespace kelp::launcher {
namespace {

// The outer rectangle in screen coordinates; a child widget has no frame of its own.
QRect OuterRect(const QWidget& widget) {
    if (widget.isWindow())
        return widget.frameGeometry();
    return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
}

} // namespace

QPoint CentredPosition(const QRect& dialog, const QRect& window) {
    // C++ division truncates toward zero, as the rule wants for a dialog wider than the window
    return {window.left() + (window.width() - dialog.width()) / 2,
            window.top() + (window.height() - dialog.height()) / 2};
}

void CentreOver(QWidget& dialog, const QWidget& window) {
    dialog.move(CentredPosition(OuterRect(dialog), OuterRect(window)));
}

int ExecCentredOver(QDialog& dialog, const QWidget& window) {
    CentreOver(dialog, window);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    // now the frame is known: the last correction is a pixel or two, before the first paint
    CentreOver(dialog, window);
    return dialog.exec();
}

} // namespace kelp::launcher
