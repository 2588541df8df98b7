#include "designer/keep_reachable.h"

#include <algorithm>

namespace kelp::designer {
namespace {

// The range of moves along one axis that keeps [first, last] touching [low, high], widened to
// hold no move at all.
struct Range {
    int least, most;
};
Range AllowedMoves(int first, int last, int low, int high) {
    return {std::min(low - last, 0), std::max(high - first, 0)};
}

} // namespace

QPoint ReachableDelta(std::span<const QRect> bounds, QRect area, QPoint delta) {
    int dx = delta.x(), dy = delta.y();
    for (const QRect& r : bounds) {
        const Range x = AllowedMoves(r.left(), r.right(), area.left(), area.right());
        const Range y = AllowedMoves(r.top(), r.bottom(), area.top(), area.bottom());
        dx = std::clamp(dx, x.least, x.most);
        dy = std::clamp(dy, y.least, y.most);
    }
    return {dx, dy};
}

QRect ReachableResize(QRect before, QRect after, QRect area) {
    // an edge that moves away from the area may go no further than the area's far side, or
    // than where it was when it was already past that
    if (after.right() < before.right())
        after.setRight(std::max(after.right(), std::min(area.left(), before.right())));
    if (after.left() > before.left())
        after.setLeft(std::min(after.left(), std::max(area.right(), before.left())));
    if (after.bottom() < before.bottom())
        after.setBottom(std::max(after.bottom(), std::min(area.top(), before.bottom())));
    if (after.top() > before.top())
        after.setTop(std::min(after.top(), std::max(area.bottom(), before.top())));
    return after;
}

} // namespace kelp::designer
