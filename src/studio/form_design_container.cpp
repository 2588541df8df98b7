#include "studio/form_design_container.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

namespace kelp::studio {
namespace {

constexpr int kTickStep = 5;
constexpr int kZone = 5;      // how far outside the form an edge can be taken
constexpr int kSlack = 20;    // room beyond the form when scrolled to the end
constexpr int kLineStep = 1;  // scroll bar arrows
constexpr int kPageStep = 10; // scroll bar track
constexpr int kWheelStep = 3 * kPageStep;
const QColor kGrey(0x80, 0x80, 0x80);

// The frame's fill: white and grey pixels alternating, as a hatch.
const QPixmap& FramePattern() {
    static const QPixmap pattern = [] {
        QImage image(8, 8, QImage::Format_RGB32);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                image.setPixelColor(x, y, (x + y) % 2 == 0 ? QColor(Qt::white) : kGrey);
        return QPixmap::fromImage(image);
    }();
    return pattern;
}

int TickLength(int k) {
    return k % 20 == 0 ? 20 : k % 10 == 0 ? 10 : 5;
}

bool HasRight(TFormDesignContainer::TSizeZone zone) {
    return zone == TFormDesignContainer::TSizeZone::Right ||
           zone == TFormDesignContainer::TSizeZone::Corner;
}

bool HasBottom(TFormDesignContainer::TSizeZone zone) {
    return zone == TFormDesignContainer::TSizeZone::Bottom ||
           zone == TFormDesignContainer::TSizeZone::Corner;
}

Qt::CursorShape CursorOf(TFormDesignContainer::TSizeZone zone) {
    switch (zone) {
    case TFormDesignContainer::TSizeZone::Corner:
        return Qt::SizeFDiagCursor;
    case TFormDesignContainer::TSizeZone::Right:
        return Qt::SizeHorCursor;
    case TFormDesignContainer::TSizeZone::Bottom:
        return Qt::SizeVerCursor;
    case TFormDesignContainer::TSizeZone::None:
        break;
    }
    return Qt::ArrowCursor;
}

} // namespace

TFormDesignContainer::TFormDesignContainer(QWidget* parent)
    : QAbstractScrollArea(parent)
    , FColor(palette().color(QPalette::Base)) {
    setFrameStyle(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // the surface paints all of itself; the form on it paints itself
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        bar->setSingleStep(kLineStep);
        connect(bar, &QAbstractSlider::actionTriggered, this,
                [this, bar](int action) { ScrollBarAction(bar->orientation(), action); });
    }
}

TFormDesignContainer::~TFormDesignContainer() {
    // the form belongs to the host: out of the viewport before the viewport deletes children
    if (FForm) {
        FForm->hide();
        FForm->setParent(nullptr);
    }
}

void TFormDesignContainer::SetForm(QWidget* form) {
    if (form == FForm)
        return;
    if (FDragging)
        EndDrag(false);
    if (FForm) {
        disconnect(FForm, &QObject::destroyed, this, nullptr);
        DetachForm();
    }
    FForm = form;
    if (FForm) {
        connect(FForm, &QObject::destroyed, this, [this] { FormDestroyed(); });
        AttachForm();
    }
}

void TFormDesignContainer::AttachForm() {
    FForm->hide();
    FForm->setParent(viewport());
    FScrollPos = {};
    FForm->move(FormOrigin());
    FForm->show();
    AdjustScroll();
    viewport()->update();
    setFocus(Qt::OtherFocusReason);
}

void TFormDesignContainer::DetachForm() {
    FForm->hide();
    FForm->setParent(nullptr);
    FForm = nullptr;
    FScrollPos = {};
    AdjustScroll();
    viewport()->update();
}

void TFormDesignContainer::FormDestroyed() {
    FForm = nullptr; // half destroyed by now
    const bool dragging = std::exchange(FDragging, false);
    FDragSizeType = TSizeZone::None;
    viewport()->unsetCursor();
    FScrollPos = {};
    AdjustScroll();
    viewport()->update();
    if (dragging)
        emit draggingChanged(false);
}

void TFormDesignContainer::SetShowRuler(bool show) {
    if (show == FShowRuler)
        return;
    FShowRuler = show;
    SettingChanged();
}

void TFormDesignContainer::SetShowFrame(bool show) {
    if (show == FShowFrame)
        return;
    FShowFrame = show;
    SettingChanged();
}

void TFormDesignContainer::SetFrameSize(int size) {
    if (size <= 0 || size == FFrameSize)
        return;
    FFrameSize = size;
    SettingChanged();
}

void TFormDesignContainer::SetColor(const QColor& color) {
    FColor = color;
    viewport()->update();
}

void TFormDesignContainer::SettingChanged() {
    // the origin moved: back to the start, with the form at its new place
    SetScrollPos({0, 0});
    AdjustScroll();
    viewport()->update();
}

QPoint TFormDesignContainer::FormOrigin() const {
    const int frame = FShowFrame ? FFrameSize : 0;
    return {(FShowRuler ? FRulerWidth.x() : 0) + frame, (FShowRuler ? FRulerWidth.y() : 0) + frame};
}

QPoint TFormDesignContainer::ScrollRange() const {
    if (!FForm)
        return {};
    const QPoint origin = FormOrigin();
    const QSize client = viewport()->size();
    return {std::max(0, origin.x() + FForm->width() - client.width() + kSlack),
            std::max(0, origin.y() + FForm->height() - client.height() + kSlack)};
}

void TFormDesignContainer::AdjustScroll() {
    if (FDragging)
        return;
    if (!FForm) {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        return;
    }
    // showing the bars shrinks the viewport: its size is final only after this
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const QPoint range = ScrollRange();
    {
        const QScopedValueRollback adjusting(FAdjusting, true);
        auto set = [](QScrollBar* bar, int max, int page, int pos) {
            bar->setRange(0, max);
            bar->setPageStep(std::max(1, page));
            bar->setValue(pos);
            // shown, but dead while there is nothing to scroll
            bar->setEnabled(max > 0);
        };
        set(horizontalScrollBar(), range.x(), viewport()->width(), FScrollPos.x());
        set(verticalScrollBar(), range.y(), viewport()->height(), FScrollPos.y());
    }
    SetScrollPos(FScrollPos);
}

void TFormDesignContainer::SetScrollPos(QPoint pos) {
    const QPoint range = ScrollRange();
    pos = {std::clamp(pos.x(), 0, range.x()), std::clamp(pos.y(), 0, range.y())};
    if (FForm)
        FForm->move(FormOrigin() - pos);
    if (pos == FScrollPos)
        return;
    FScrollPos = pos;
    AdjustScroll();
    viewport()->update();
}

void TFormDesignContainer::scrollContentsBy(int, int) {
    if (!FAdjusting)
        SetScrollPos({horizontalScrollBar()->value(), verticalScrollBar()->value()});
}

void TFormDesignContainer::ScrollBarAction(Qt::Orientation orientation, int action) {
    // the bar's page is the visible extent (it sizes the thumb); a page click moves less
    QScrollBar* bar = orientation == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
    if (action == QAbstractSlider::SliderPageStepAdd)
        bar->setSliderPosition(std::min(bar->maximum(), bar->value() + kPageStep));
    else if (action == QAbstractSlider::SliderPageStepSub)
        bar->setSliderPosition(std::max(bar->minimum(), bar->value() - kPageStep));
}

void TFormDesignContainer::wheelEvent(QWheelEvent* event) {
    QPoint delta = event->angleDelta();
    if (delta.x() == 0 && (event->modifiers() & Qt::ShiftModifier))
        delta = {delta.y(), 0};
    // a notch is 120
    SetScrollPos(FScrollPos - delta * kWheelStep / 120);
    event->accept();
}

void TFormDesignContainer::resizeEvent(QResizeEvent*) {
    AdjustScroll();
}

bool TFormDesignContainer::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave && !FDragging)
        viewport()->unsetCursor();
    return QAbstractScrollArea::viewportEvent(event);
}

bool TFormDesignContainer::event(QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && FForm && !FForwarding) {
        // a key the form itself or one of its controls had and left goes on up as usual
        const QWidget* focus = QApplication::focusWidget();
        const bool fromForm = focus && (focus == FForm || FForm->isAncestorOf(focus));
        if (!fromForm) {
            // the designer watches the form's events; what the form leaves has already gone
            // up through this surface and its parents while it was sent
            const QScopedValueRollback forwarding(FForwarding, true);
            QCoreApplication::sendEvent(FForm, event);
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

TFormDesignContainer::TSizeZone TFormDesignContainer::SizeZone(QPoint at) const {
    if (!FForm)
        return TSizeZone::None;
    const QPoint origin = FormOrigin();
    const int w = FForm->width();
    const int h = FForm->height();
    const int dx = at.x() + FScrollPos.x() - w - origin.x();
    const int dy = at.y() + FScrollPos.y() - h - origin.y();
    const bool right = 0 <= dx && dx <= kZone && -h < dy && dy <= kZone;
    const bool bottom = 0 <= dy && dy <= kZone && -w < dx && dx <= kZone;
    return right && bottom ? TSizeZone::Corner
           : right         ? TSizeZone::Right
           : bottom        ? TSizeZone::Bottom
                           : TSizeZone::None;
}

void TFormDesignContainer::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const TSizeZone zone =
        event->button() == Qt::LeftButton && !FDragging ? SizeZone(at) : TSizeZone::None;
    if (zone == TSizeZone::None) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPoint origin = FormOrigin();
    FDragSizeType = zone;
    FDragDelta = {at.x() + FScrollPos.x() - FForm->width() - origin.x(),
                  at.y() + FScrollPos.y() - FForm->height() - origin.y()};
    FDragStartSize = FForm->size();
    FDragging = true;
    viewport()->setCursor(CursorOf(zone));
    viewport()->update(); // the frame goes while the edge moves
    event->accept();
    emit draggingChanged(true);
}

void TFormDesignContainer::mouseMoveEvent(QMouseEvent* event) {
    if (!FForm) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    if (!FDragging) {
        const TSizeZone zone = SizeZone(at);
        if (zone == TSizeZone::None)
            viewport()->unsetCursor();
        else
            viewport()->setCursor(CursorOf(zone));
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    const QPoint origin = FormOrigin();
    const int width = HasRight(FDragSizeType)
                          ? at.x() + FScrollPos.x() - FDragDelta.x() - origin.x()
                          : FForm->width();
    const int height = HasBottom(FDragSizeType)
                           ? at.y() + FScrollPos.y() - FDragDelta.y() - origin.y()
                           : FForm->height();
    // what the form leaves uncovered is repainted by the surface as the form shrinks
    FForm->setGeometry(QRect(origin - FScrollPos,
                             QSize(std::max(kMinDragSize, width), std::max(kMinDragSize, height))));
    viewport()->setCursor(CursorOf(FDragSizeType));
    event->accept();
}

void TFormDesignContainer::mouseReleaseEvent(QMouseEvent* event) {
    if (FDragging && event->button() == Qt::LeftButton) {
        EndDrag(true);
        event->accept();
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void TFormDesignContainer::EndDrag(bool apply) {
    FDragging = false;
    FDragSizeType = TSizeZone::None;
    if (FForm) {
        const QSize dragged = FForm->size();
        if (!apply) {
            FForm->resize(FDragStartSize);
        } else if (dragged != FDragStartSize && OnFormResized) {
            // the host makes the change, as one step it can undo
            FForm->resize(FDragStartSize);
            OnFormResized(dragged);
        }
    }
    viewport()->unsetCursor();
    AdjustScroll();
    viewport()->update();
    emit draggingChanged(false);
}

void TFormDesignContainer::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    QRegion area = event->region();
    if (FForm && FForm->isVisible())
        area -= FForm->geometry();
    painter.setClipRegion(area);
    // rulers and frame scroll with the form
    painter.translate(-FScrollPos);
    const QRect visible = viewport()->rect().translated(FScrollPos);
    painter.fillRect(visible, FColor);
    if (FShowRuler)
        PaintRulers(painter, visible);
    if (FShowFrame && FForm && !FDragging)
        PaintFrame(painter);
}

void TFormDesignContainer::PaintRulers(QPainter& painter, const QRect& visible) const {
    const int frame = FShowFrame ? FFrameSize : 0;
    // the rulers are the window's, not the surface's: in the theme's colours, so that their
    // ink always stands out from what it is drawn on, dark themes included
    painter.fillRect(QRect(visible.left(), 0, visible.width(), FRulerWidth.y()),
                     palette().color(QPalette::Window));
    painter.fillRect(QRect(0, visible.top(), FRulerWidth.x(), visible.height()),
                     palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    const int labelRoom = painter.fontMetrics().horizontalAdvance(QStringLiteral("00000"));
    // the top ruler: ticks from the form's left edge on
    const int x0 = FRulerWidth.x() + frame;
    const int firstX = std::max(0, (visible.left() - labelRoom - x0) / kTickStep);
    for (int k = firstX;; ++k) {
        const int x = x0 + k * kTickStep;
        if (x > visible.right())
            break;
        const int length = TickLength(k);
        painter.drawLine(x, FRulerWidth.y() - 2, x, FRulerWidth.y() - length);
        if (length == 20)
            painter.drawText(QRect(x + 4, 2, labelRoom, FRulerWidth.y()),
                             Qt::AlignLeft | Qt::AlignTop, QString::number(k * kTickStep));
    }
    // the left ruler, likewise from the form's top edge
    const int y0 = FRulerWidth.y() + frame;
    const int lineHeight = painter.fontMetrics().height();
    const int firstY = std::max(0, (visible.top() - lineHeight - y0) / kTickStep);
    for (int k = firstY;; ++k) {
        const int y = y0 + k * kTickStep;
        if (y > visible.bottom())
            break;
        const int length = TickLength(k);
        painter.drawLine(FRulerWidth.x() - 2, y, FRulerWidth.x() - length, y);
        if (length == 20)
            painter.drawText(QRect(2, y + 2, labelRoom, lineHeight), Qt::AlignLeft | Qt::AlignTop,
                             QString::number(k * kTickStep));
    }
}

void TFormDesignContainer::PaintFrame(QPainter& painter) const {
    const QPoint origin = FormOrigin();
    const int fs = FFrameSize;
    const int l = origin.x();
    const int t = origin.y();
    const int w = FForm->width();
    const int h = FForm->height();
    const int r = l + w;
    const int b = t + h;
    const QBrush hatch(FramePattern());
    painter.fillRect(QRect(QPoint(l - fs, t - fs), QPoint(l - 1, b + fs - 1)), hatch);
    painter.fillRect(QRect(QPoint(r, t - fs), QPoint(r + fs - 1, b + fs - 1)), hatch);
    painter.fillRect(QRect(QPoint(l, t - fs), QPoint(r - 1, t - 1)), hatch);
    painter.fillRect(QRect(QPoint(l, b), QPoint(r - 1, b + fs - 1)), hatch);
    // the markers sit just outside the form; the white one is the corner to drag
    const struct {
        QPoint at;
        QColor fill;
    } markers[] = {
        {{l - fs, t - fs}, kGrey}, {{l - fs, t + (h - fs) / 2}, kGrey},
        {{l - fs, b}, kGrey},      {{l + (w - fs) / 2, t - fs}, kGrey},
        {{r, t - fs}, kGrey},      {{r, b}, Qt::white},
    };
    painter.setPen(QPen(Qt::black, 1));
    for (const auto& marker : markers) {
        const QRect box(marker.at, QSize(fs, fs));
        painter.fillRect(box, marker.fill);
        painter.drawRect(box.adjusted(0, 0, -1, -1));
    }
}

} // namespace kelp::studio
