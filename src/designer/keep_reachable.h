#pragma once

#include <QPoint>
#include <QRect>

#include <span>

namespace kelp::designer {

// A control dragged or keyed off its parent's client area vanishes and can then be found only
// through the component list. Moves and resizes therefore stop where a control would keep less
// than one pixel inside, in either axis. A control that is already further out (as a stored
// skin may place it) is not pulled in; it only cannot go further out.

// Of delta, what the group of bounds can move by together so that each keeps its place.
QPoint ReachableDelta(std::span<const QRect> bounds, QRect area, QPoint delta);

// The resize from before to after, its moved edges held back where the control would leave area.
QRect ReachableResize(QRect before, QRect after, QRect area);

} // namespace kelp::designer
