/*
 * Draws the small square windows around a control, puts them on its bounds and passes mouse
 * presses, moves and releases on them to the designer. Handles start hidden and unplaced, as
 * siblings of the control, so placing, choosing a cursor and showing are separate steps after
 * creation. The manager keeps them through guarded pointers, because the parent widget may delete
 * a handle before the manager does.
 */
#include "designer/grab_handle.h"

#include "designer/custom_designer.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace kelp::designer {

bool IsCorner(THandlePointDirect direct) {
    switch (direct) {
    case THandlePointDirect::hpdLeftUp:
    case THandlePointDirect::hpdRightUp:
    case THandlePointDirect::hpdRightDown:
    case THandlePointDirect::hpdLeftDown:
        return true;
    default:
        return false;
    }
}

THandlePoint::THandlePoint(TCustomDesigner& designer, QWidget& control, THandlePointDirect direct)
    : QWidget(control.parentWidget())
    , FControl(&control)
    , FDirect(direct)
    , FDesigner(designer) {
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
}

void THandlePoint::SetColor(const QColor& color) {
    if (FColor != color) {
        FColor = color;
        update();
    }
}

// Centres the handle on its corner or edge midpoint. With a size of 4, a control at (10, 20)
// measuring 100 by 50 gets its hpdRight handle at (10 + 100 - 2, 20 + (50 - 4) / 2) = (108, 43).
// Nothing happens once the control has been destroyed.
void THandlePoint::Place() {
    if (!FControl)
        return;
    const int s = FPointSize;
    const int h = s / 2;
    const QRect r = FControl->geometry();
    const int l = r.x(), t = r.y(), w = r.width(), ht = r.height();
    QPoint at;
    switch (FDirect) {
    case THandlePointDirect::hpdLeftUp:
        at = {l - h, t - h};
        break;
    case THandlePointDirect::hpdUp:
        at = {l + (w - s) / 2, t - h};
        break;
    case THandlePointDirect::hpdRightUp:
        at = {l + w - h, t - h};
        break;
    case THandlePointDirect::hpdRight:
        at = {l + w - h, t + (ht - s) / 2};
        break;
    case THandlePointDirect::hpdRightDown:
        at = {l + w - h, t + ht - h};
        break;
    case THandlePointDirect::hpdDown:
        at = {l + (w - s) / 2, t + ht - h};
        break;
    case THandlePointDirect::hpdLeftDown:
        at = {l - h, t + ht - h};
        break;
    case THandlePointDirect::hpdLeft:
        at = {l - h, t + (ht - s) / 2};
        break;
    }
    // The control's geometry can be used unconverted because both widgets have the same parent and
    // so the same coordinates.
    setGeometry(at.x(), at.y(), s, s);
    raise();
}

void THandlePoint::UpdateCursor(bool canSize) {
    if (!canSize) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    // Opposite handles resize along the same line, so each pair shares one cursor.
    switch (FDirect) {
    case THandlePointDirect::hpdLeftUp:
    case THandlePointDirect::hpdRightDown:
        setCursor(Qt::SizeFDiagCursor);
        break;
    case THandlePointDirect::hpdRightUp:
    case THandlePointDirect::hpdLeftDown:
        setCursor(Qt::SizeBDiagCursor);
        break;
    case THandlePointDirect::hpdUp:
    case THandlePointDirect::hpdDown:
        setCursor(Qt::SizeVerCursor);
        break;
    case THandlePointDirect::hpdLeft:
    case THandlePointDirect::hpdRight:
        setCursor(Qt::SizeHorCursor);
        break;
    }
}

void THandlePoint::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), FColor);
    painter.setPen(Qt::black);
    // A one pixel pen draws the right and bottom edges one pixel outside the rectangle given, so
    // it is shrunk to keep the border visible.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void THandlePoint::mousePressEvent(QMouseEvent* event) {
    FDesigner.HandlePress(*this, *event);
}

void THandlePoint::mouseMoveEvent(QMouseEvent* event) {
    FDesigner.HandleMove(*this, *event);
}

void THandlePoint::mouseReleaseEvent(QMouseEvent* event) {
    FDesigner.HandleRelease(*this, *event);
}

// A control without a parent gets no handles, since they need a parent to sit in beside it.
void THandlePointManager::Create(QWidget& control, int pointSize) {
    if (!control.parentWidget())
        return;
    // The cast relies on THandlePointDirect having exactly the values 0 to 7.
    for (int d = 0; d < 8; ++d) {
        auto* handle = new THandlePoint(FDesigner, control, static_cast<THandlePointDirect>(d));
        handle->SetPointSize(pointSize);
        handles_.emplace_back(handle); // owned here; the parent only frees it with itself
    }
}

// Also sweeps out handles whose control is already destroyed and entries whose handle the parent
// deleted; deleting the null pointer of such an entry does nothing.
void THandlePointManager::Free(const QWidget* control) {
    std::erase_if(handles_, [control](const QPointer<THandlePoint>& h) {
        if (h && h->Control() != control && h->Control())
            return false;
        delete h.data();
        return true;
    });
}

void THandlePointManager::FreeAll() {
    for (const QPointer<THandlePoint>& h : handles_)
        delete h.data();
    handles_.clear();
}

void THandlePointManager::ForEach(const std::function<void(THandlePoint&)>& visit) const {
    for (const QPointer<THandlePoint>& h : handles_)
        if (h)
            visit(*h);
}

// The result follows creation order, which is the order of THandlePointDirect.
std::vector<THandlePoint*> THandlePointManager::HandlesOf(const QWidget* control) const {
    std::vector<THandlePoint*> out;
    for (const QPointer<THandlePoint>& h : handles_)
        if (h && h->Control() == control)
            out.push_back(h);
    return out;
}

} // namespace kelp::designer
