#include "studio/preview_close_mark.h"

#include <QEvent>
#include <QPainter>
#include <QShortcut>

namespace kelp::studio {
namespace {

constexpr int kSize = 20;
constexpr int kMargin = 4;

} // namespace

TPreviewCloseMark::TPreviewCloseMark(QWidget& window)
    : QToolButton(&window) {
    setObjectName(QStringLiteral("previewClose"));
    setText(QStringLiteral("×"));
    setToolTip(QStringLiteral("关闭预览 (Esc)"));
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(kSize, kSize);
    connect(this, &QToolButton::clicked, &window, &QWidget::close);
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), &window); // owned by the window
    esc->setContext(Qt::WindowShortcut);
    connect(esc, &QShortcut::activated, &window, &QWidget::close);
    // the skin's components are made before the mark and later ones are none: above them all
    window.installEventFilter(this);
    Place();
    raise();
}

bool TPreviewCloseMark::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::Show ||
                                event->type() == QEvent::ChildAdded))
        Place();
    return QToolButton::eventFilter(watched, event);
}

void TPreviewCloseMark::Place() {
    const QWidget* window = parentWidget();
    move(window->width() - kSize - kMargin, kMargin);
    raise();
}

// Drawn by hand: over any skin picture it must read as a close mark, light or dark.
void TPreviewCloseMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool hot = underMouse() || isDown();
    painter.setPen(Qt::NoPen);
    painter.setBrush(hot ? QColor(196, 43, 28) : QColor(0, 0, 0, 150));
    painter.drawEllipse(rect().adjusted(1, 1, -1, -1));
    painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    const QRectF cross = QRectF(rect()).adjusted(6.5, 6.5, -6.5, -6.5);
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
}

} // namespace kelp::studio
