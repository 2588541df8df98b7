// What the designer does with the designed form's mouse, keys and paint events.

#include "designer/component_editor.h"
#include "designer/custom_designer.h"
#include "designer/keep_reachable.h"
#include "designer/nonvisual_icon.h"
#include "designer/properties_manager.h"
#include "designer/undo_commands.h"
#include "skin/component.h"
#include "skin/form.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRubberBand>

#include <array>
#include <cstdlib>
#include <vector>

namespace kelp::designer {
namespace {

// Turns mouse, key and paint events of the form under design into selecting, dragging, resizing
// and keyboard commands, so its controls do not act on them. eventFilter is the entry: it finds
// the component a widget belongs to and hands the event to the matching handler. A press sets
// FDragging or FSelecting, which the following moves and the release read. Grab handles take a
// separate path through HandlePress, HandleMove and HandleRelease. Both kinds of drag change
// geometry live, keep the starting rectangles in FDragStart and pass them to PushGeometry when
// they end.
bool IsMouse(QEvent::Type type) {
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
}

// A character typed, as an editor would take it: not a command chord, not a control key.
bool IsTyped(const QKeyEvent& key) {
    // Shift is not among the refused modifiers, so Shift+A still counts as the typed letter "A",
    // while Ctrl+A does not count.
    if (key.text().isEmpty() ||
        (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    // Enter, Escape and Backspace do carry text, but it is a control character, which isPrint
    // refuses. The empty text was ruled out above, as front() needs at least one character.
    const QChar first = key.text().front();
    return first.isPrint();
}

// Screen coordinates, because a drag moves the widget under the cursor: a position local to that
// widget would shift with each step and distort the next delta.
QPoint Global(const QMouseEvent& event) {
    return event.globalPosition().toPoint();
}

// Restores the handles however a keyboard command ends.
class HandlesBack {
public:
    explicit HandlesBack(TCustomDesigner& designer)
        : designer_(designer) {
        designer_.ShowGrabHandle(false);
    }
    ~HandlesBack() { designer_.ShowGrabHandle(true); }
    // A copy would show the handles at its own end, before the command is done.
    HandlesBack(const HandlesBack&) = delete;
    HandlesBack& operator=(const HandlesBack&) = delete;

private:
    TCustomDesigner& designer_;
};

} // namespace

// isAncestorOf is false for the form itself, hence the separate comparison, and false for widgets
// in another window, such as a popup opened from the form. Once the form is destroyed the QPointer
// is null and nothing counts as designed.
bool TCustomDesigner::IsDesigned(const QWidget* widget) const {
    return FDesignForm && widget && (widget == FDesignForm || FDesignForm->isAncestorOf(widget));
}

// Walks up the parents from the widget that got the event and stops at the first one the designer
// knows. The result is the form when nothing matches, so callers may dereference it as long as a
// form is being designed.
QWidget* TCustomDesigner::DesignedSender(QWidget* widget) const {
    // an inner part of a composite control (a tree's viewport, a browser's view) stands for
    // the control that holds it
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (w == FDesignForm || skin::AsComponent(w) || qobject_cast<TNonVisibleComponentDesgn*>(w))
            return w;
        // Captions and grab handles end the walk too; otherwise a part of one would be taken for
        // the form behind it.
        if (qobject_cast<TNonVisibleComponentName*>(w) || qobject_cast<THandlePoint*>(w))
            return w;
    }
    return FDesignForm;
}

// Returning true keeps the event from the widget, returning false lets it through. Mouse and key
// events of designed widgets are withheld, while painting, moving and resizing must reach them for
// the form to look alive.
bool TCustomDesigner::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !IsDesigned(widget))
        return false;
    const QEvent::Type type = event->type();
    if (qobject_cast<THandlePoint*>(widget) || qobject_cast<TNonVisibleComponentName*>(widget))
        return false; // handles size by themselves; captions are left to themselves
    switch (type) {
    case QEvent::Paint:
        // PaintGrid has the form paint itself, so the event must be withheld afterwards: a second
        // painting by the form would cover the dots.
        if (widget == FDesignForm && FShowGrid) {
            PaintGrid(static_cast<QPaintEvent&>(*event));
            return true;
        }
        return false;
    case QEvent::Move:
    case QEvent::Resize:
        if (skin::AsComponent(widget) || widget == FDesignForm)
            WindowPosChanged(*widget);
        return false;
    case QEvent::Close:
        if (widget == FDesignForm) {
            // A close event starts out accepted, and withholding it alone would still let the
            // window close; ignoring it keeps the form open while it is designed.
            event->ignore();
            return true;
        }
        return false;
    case QEvent::KeyPress: {
        auto& key = static_cast<QKeyEvent&>(*event);
        QWidget* sender = DesignedSender(widget);
        // Shortcuts run before the character is offered to the properties manager. Chords such as
        // Ctrl+C fail IsTyped, so they are not also entered as a value.
        KeyDown(*sender, key);
        if (IsTyped(key)) {
            if (FPropManager)
                FPropManager->ModalEdit(key.text().front());
            emit keyPress(sender, &key);
        }
        return true;
    }
    case QEvent::KeyRelease:
        emit keyUp(DesignedSender(widget), static_cast<QKeyEvent*>(event));
        return true;
    case QEvent::ContextMenu:
        return true; // the designer's own menu opens on the release
    case QEvent::Wheel:
    case QEvent::ShortcutOverride:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::HoverLeave:
    case QEvent::Enter:
    case QEvent::Leave:
        // Withheld from the controls, so they neither scroll nor light up under the cursor; the
        // form itself still receives them.
        return widget != FDesignForm;
    default:
        break;
    }
    if (!IsMouse(type))
        return false;
    auto& mouse = static_cast<QMouseEvent&>(*event);
    QWidget* sender = DesignedSender(widget);
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
        MousePress(*sender, mouse);
    else if (type == QEvent::MouseMove)
        MouseMove(*sender, mouse);
    else
        MouseRelease(*sender, mouse);
    return true;
}

// Follows geometry changes made outside a drag. During a drag each step raises Move or Resize
// events of its own, which are ignored here because the drag handlers look after the handles. With
// one component selected the signal is sent whichever widget changed, and it carries the form.
void TCustomDesigner::WindowPosChanged(QWidget& widget) {
    if (FDragging || FHandleDragging || FSelection.Count() != 1)
        return;
    emit formSizeChange(FDesignForm);
    if (IsSelected(&widget) && &widget != FDesignForm)
        ShowGrabHandle(true);
}

// Settles the selection first and then, depending on button and modifiers, arms a move drag or a
// rubber band. The handles are hidden at the start and come back here or with the release. A
// double-click goes to the component editor instead and changes neither selection nor drag state.
void TCustomDesigner::MousePress(QWidget& sender, QMouseEvent& event) {
    const Qt::MouseButton button = event.button();
    const Qt::KeyboardModifiers mods = event.modifiers();
    // Brings the focus into the form, so that the keys pressed next pass through eventFilter.
    FDesignForm->setFocus(Qt::MouseFocusReason);
    if (event.type() == QEvent::MouseButtonDblClick && button == Qt::LeftButton) {
        // the editor's own edits are undoable commands and report the change themselves
        if (std::unique_ptr<IComponentEditor> editor =
                FindComponentEditor(Represented(&sender), this))
            editor->Edit();
        return;
    }
    ShowGrabHandle(false);
    // A second left press during a drag, or a press on an icon's caption, leaves the selection and
    // the drag state as they are; only the signals below are sent.
    const bool skip =
        (FDragging && button == Qt::LeftButton) || qobject_cast<TNonVisibleComponentName*>(&sender);
    if (!skip) {
        if (mods & Qt::ShiftModifier) {
            if (&sender == FDesignForm)
                return; // the handles come back with the release
            if (IsSelected(Represented(&sender)) || IsSelected(&sender)) {
                RemoveSelection(Represented(&sender));
            } else {
                AddSelection(Represented(&sender));
                ShowGrabHandle(true);
            }
        } else if (button == Qt::LeftButton &&
                   ((mods & Qt::ControlModifier) || &sender == FDesignForm)) {
            // Ctrl with the left button, or a left press on the form, starts a band even over a
            // container that would otherwise be dragged. The container is selected for now; the
            // release replaces it with what the band touches.
            ClearSelection();
            if (IsWindowed(&sender))
                AddSelection(&sender);
            if (HasChildControls(&sender)) {
                // The start is kept in screen coordinates, while the band is a child of the
                // pressed widget and needs its geometry in that widget's coordinates.
                FPointStart = Global(event);
                FSelecting = true;
                FBand = std::make_unique<QRubberBand>(QRubberBand::Rectangle, &sender);
                FBand->setGeometry(QRect(sender.mapFromGlobal(FPointStart), QSize(1, 1)));
                FBand->show();
            }
        } else {
            bool keep = false;
            if (button == Qt::MiddleButton && IsSelected(&sender))
                keep = true;
            if (button == Qt::RightButton && IsSelected(&sender) && FSelection.Count() >= 2 &&
                &sender != FDesignForm) {
                keep = true;
                // the group keeps the controls that share the pressed one's parent, in their
                // stacking order
                std::vector<QObject*> group;
                // Collected before ClearSelection, after which IsSelected would no longer find
                // them. With A and B on one panel and C on the form all selected, a right press on
                // A leaves A and B.
                for (QObject* sibling : sender.parentWidget()->children())
                    if (IsSelected(sibling))
                        group.push_back(sibling);
                ClearSelection();
                for (QObject* item : group)
                    AddSelection(item);
            }
            // A left press on a member of a group keeps the whole group, so that the drag can move
            // it together.
            if (button == Qt::LeftButton && IsSelected(&sender))
                keep = true;
            if (!keep) {
                ClearSelection();
                AddSelection(Represented(&sender));
            }
            if (button == Qt::LeftButton && &sender != FDesignForm) {
                // Armed after the selection is settled, so the snapshot covers what will move.
                // FDragControls and FDragStart are parallel: entry i of one belongs to entry i of
                // the other, and the rectangles stay untouched until the undo step is made.
                FDragging = true;
                FDraggingControl = &sender;
                FBeforDragPos = Global(event);
                FDragControls.clear();
                FDragStart.clear();
                for (QWidget* control : SelectedControls()) {
                    FDragControls.emplace_back(control);
                    FDragStart.push_back(control->geometry());
                }
            } else {
                FDragging = false;
                ShowGrabHandle(true);
            }
        }
    }
    emit mouseDown(&sender, &event);
    emit elementSelected(&sender);
}

void TCustomDesigner::MouseMove(QWidget& sender, QMouseEvent& event) {
    if (FDragging && FDraggingControl) {
        if (Locked)
            return;
        QWidget* parent = FDraggingControl->parentWidget();
        std::vector<QWidget*> moved;
        std::vector<QRect> bounds;
        for (QObject* item : FSelection.Items()) {
            auto* control = qobject_cast<QWidget*>(item);
            if (!control) {
                FSelection.Remove(item);
                continue;
            }
            // Only siblings of the dragged control move, as positions are relative to the parent
            // and one limit is worked out against that parent's rectangle. The form itself is
            // never moved.
            if (control != FDesignForm && control->parentWidget() == parent) {
                moved.push_back(control);
                bounds.push_back(control->geometry());
            }
        }
        // The movement since the last position taken, not since the press. If the drag stands at x
        // = 100, the cursor is at 130 and the edge allows 12, the position taken becomes 112; the
        // group then moves back only when the cursor is left of 112.
        QPoint delta = Global(event) - FBeforDragPos;
        if (parent)
            delta = ReachableDelta(bounds, parent->rect(), delta);
        for (QWidget* control : moved)
            control->move(control->pos() + delta);
        // what the edge held back is not taken: the group follows again once the mouse is back
        // where it would be had the form been endless
        FBeforDragPos += delta;
    } else if (FSelecting && FBand) {
        // Normalized, so the band may be drawn from any corner towards any other.
        const QRect band = QRect(FPointStart, Global(event)).normalized();
        FBand->setGeometry(QRect(FBand->parentWidget()->mapFromGlobal(band.topLeft()),
                                 band.size().expandedTo(QSize(1, 1))));
    }
    emit mouseMove(&sender, &event);
}

void TCustomDesigner::MouseRelease(QWidget& sender, QMouseEvent& event) {
    if (FDragging) {
        EndDrag();
    } else if (FSelecting) {
        FSelecting = false;
        QWidget* area = FBand ? FBand->parentWidget() : nullptr;
        // Read before the band is destroyed on the next line. As the band is a child of the area,
        // this rectangle is in the same coordinates as the geometry of the area's children.
        const QRect band = FBand ? FBand->geometry() : QRect();
        FBand.reset();
        if (area && IsWindowed(area)) {
            ClearSelection();
            // grab handles join the area's children as items are added: walk a copy
            const QObjectList children = area->children();
            for (QObject* child : children) {
                auto* control = qobject_cast<QWidget*>(child);
                if (!control ||
                    !(skin::AsComponent(child) || qobject_cast<TNonVisibleComponentDesgn*>(child)))
                    continue;
                // Touching the band is enough; a control need not lie wholly inside it.
                if (control->geometry().intersects(band))
                    AddSelection(Represented(child));
            }
            // A plain click on an empty spot leaves a band that touches nothing, and so selects
            // the container itself.
            if (FSelection.Count() == 0)
                AddSelection(area);
        }
    }
    ShowGrabHandle(true);
    emit mouseUp(&sender, &event);
    // after this event is done: a command chosen in the menu may delete the pressed control
    if (event.button() == Qt::RightButton && ShowPopupEditor)
        QMetaObject::invokeMethod(
            this, [this, at = Global(event)] { ShowPopup(at); }, Qt::QueuedConnection);
}

// Does nothing without a drag, so other commands may call it at any time. The flag and the lists
// are reset before PushGeometry, so code reached from there finds no drag in progress.
void TCustomDesigner::EndDrag() {
    if (!FDragging)
        return;
    FDragging = false;
    FDraggingControl = nullptr;
    const auto controls = std::move(FDragControls);
    const auto before = std::move(FDragStart);
    FDragControls.clear();
    FDragStart.clear();
    PushGeometry(QStringLiteral("移动"), controls, before, MergeKind::None);
}

// Resizing works on a single control only. FDragStart keeps its rectangle for the undo step, while
// FBeforDragPos advances with the drag.
void TCustomDesigner::HandlePress(THandlePoint& handle, QMouseEvent& event) {
    if (Locked || FSelection.Count() >= 2 || event.button() != Qt::LeftButton)
        return;
    FHandleDragging = true;
    FBeforDragPos = Global(event);
    FDragControls = {handle.Control()};
    FDragStart = {handle.Control()->geometry()};
}

void TCustomDesigner::HandleMove(THandlePoint& handle, QMouseEvent& event) {
    QWidget* control = handle.Control();
    if (!FHandleDragging || !control)
        return;
    const QPoint cursor = Global(event);
    // Start minus cursor, so dx is positive to the left and dy upwards. Dragging 10 pixels left
    // from a width of 100 gives dx = 10: the left edge makes it w + dx = 110, the right edge w -
    // dx = 90.
    const int dx = FBeforDragPos.x() - cursor.x();
    const int dy = FBeforDragPos.y() - cursor.y();
    // FBeforDragPos stays as it is here, so a movement of one pixel is not lost but counts towards
    // the next event.
    if (std::abs(dx) < 2 && std::abs(dy) < 2)
        return;
    // each edge takes the movement only when it applies it, so small steps add up
    const QPoint taken = FBeforDragPos;
    QRect r = control->geometry();
    const int w = r.width(), h = r.height();
    auto left = [&] {
        // Each edge refuses a step that would leave less than 2 pixels. setLeft keeps the right
        // edge in place and setWidth the left one, so the side opposite the handle stays put.
        if (w + dx > 1) {
            r.setLeft(r.left() - dx);
            FBeforDragPos.setX(cursor.x());
        }
    };
    auto right = [&] {
        if (w - dx > 1) {
            r.setWidth(w - dx);
            FBeforDragPos.setX(cursor.x());
        }
    };
    auto top = [&] {
        if (h + dy > 1) {
            r.setTop(r.top() - dy);
            FBeforDragPos.setY(cursor.y());
        }
    };
    auto bottom = [&] {
        if (h - dy > 1) {
            r.setHeight(h - dy);
            FBeforDragPos.setY(cursor.y());
        }
    };
    switch (handle.Direct()) {
    case THandlePointDirect::hpdLeftUp:
        left();
        top();
        break;
    case THandlePointDirect::hpdUp:
        top();
        break;
    case THandlePointDirect::hpdRightUp:
        right();
        top();
        break;
    case THandlePointDirect::hpdRight:
        right();
        break;
    case THandlePointDirect::hpdRightDown:
        right();
        bottom();
        break;
    case THandlePointDirect::hpdDown:
        bottom();
        break;
    case THandlePointDirect::hpdLeftDown:
        left();
        bottom();
        break;
    case THandlePointDirect::hpdLeft:
        left();
        break;
    }
    if (const QWidget* parent = control->parentWidget()) {
        const QRect was = control->geometry();
        r = ReachableResize(was, r, parent->rect());
        // what the form's side held back is not taken: the edge follows again once the mouse
        // is back where the edge stopped, as a moved control does
        auto applied = [](int near, int far) { return near != 0 ? near : far; };
        // An axis still equal to taken was refused or does not belong to this handle, and keeps
        // its full distance for later. Otherwise only the applied part counts: with taken at 500,
        // a right edge asked to go 30 but limited to 12 gives 512. Only one side of an axis moves,
        // so the nonzero difference is the one to use.
        if (FBeforDragPos.x() != taken.x())
            FBeforDragPos.setX(taken.x() + applied(r.left() - was.left(), r.right() - was.right()));
        if (FBeforDragPos.y() != taken.y())
            FBeforDragPos.setY(taken.y() + applied(r.top() - was.top(), r.bottom() - was.bottom()));
    }
    control->setGeometry(r);
    // the handle being dragged keeps the mouse, so the handles stay and follow the control
    ShowGrabHandle(true);
}

void TCustomDesigner::HandleRelease(THandlePoint&, QMouseEvent&) {
    if (!FHandleDragging)
        return;
    FHandleDragging = false;
    // One step from the rectangle at the press to the present one, whatever number of moves came
    // between.
    PushGeometry(QStringLiteral("改变大小"), FDragControls, FDragStart, MergeKind::None);
    FDragControls.clear();
    FDragStart.clear();
    ShowGrabHandle(true);
}

void TCustomDesigner::KeyDown(QWidget& sender, QKeyEvent& event) {
    const int key = event.key();
    // With nothing selected no shortcut works, Ctrl+A and Ctrl+V included, and keyDown is not
    // sent.
    if (FSelection.Count() == 0 || key == Qt::Key_Shift || key == Qt::Key_Control)
        return;
    const Qt::KeyboardModifiers mods = event.modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    if (ctrl && key == Qt::Key_A)
        SelectAll();
    else if (ctrl && key == Qt::Key_C)
        Copy();
    else if (ctrl && key == Qt::Key_V)
        Paste();
    else if (ctrl && key == Qt::Key_X)
        Cut();
    // Checked after the shortcuts, so the form alone can still be copied or pasted into, but the
    // arrows cannot move or size it and Delete cannot remove it.
    if (FSelection.Count() == 1 && FSelection.Get(0) == FDesignForm)
        return;
    const bool arrow =
        key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    if (arrow && (ctrl || shift)) {
        const HandlesBack back(*this);
        // Rectangles are recorded before the first change, paired by index with the controls, so
        // that undo can put them back.
        std::vector<QPointer<QWidget>> controls;
        std::vector<QRect> before;
        for (QWidget* control : SelectedControls()) {
            controls.emplace_back(control);
            before.push_back(control->geometry());
        }
        // One pixel for each key press. For a move, the step is passed through the limit of each
        // control in turn, so what is left suits them all.
        QPoint step = key == Qt::Key_Left    ? QPoint(-1, 0)
                      : key == Qt::Key_Right ? QPoint(1, 0)
                      : key == Qt::Key_Up    ? QPoint(0, -1)
                                             : QPoint(0, 1);
        // the selection moves as one: a step that would take any of it off stops all of it
        for (QWidget* control : SelectedControls())
            if (const QWidget* parent = control->parentWidget())
                step = ReachableDelta(std::array{control->geometry()}, parent->rect(), step);
        for (QWidget* control : SelectedControls()) {
            QRect r = control->geometry();
            // Ctrl wins when Shift is held as well. Sizing moves the right or bottom edge and
            // needs more than 2 pixels: a width of 3 shrinks to 2 and stops there.
            if (ctrl) {
                r.translate(step);
            } else if ((key == Qt::Key_Left || key == Qt::Key_Right) && r.width() > 2) {
                r.setWidth(r.width() + (key == Qt::Key_Left ? -1 : 1));
            } else if ((key == Qt::Key_Up || key == Qt::Key_Down) && r.height() > 2) {
                r.setHeight(r.height() + (key == Qt::Key_Up ? -1 : 1));
            }
            if (const QWidget* parent = control->parentWidget(); parent && !ctrl)
                r = ReachableResize(control->geometry(), r, parent->rect());
            control->setGeometry(r);
        }
        PushGeometry(ctrl ? QStringLiteral("移动") : QStringLiteral("改变大小"), controls, before,
                     ctrl ? MergeKind::KeyboardMove : MergeKind::KeyboardSize);
    } else if (key == Qt::Key_Delete && !ctrl && !shift) {
        Delete();
    }
    emit keyDown(&sender, &event);
}

void TCustomDesigner::PaintGrid(QPaintEvent& event) {
    // the form paints itself first; its controls are painted after, over the dots
    static_cast<QObject*>(FDesignForm.data())->event(&event);
    // A pitch of zero would divide by zero below, and a negative one would keep the loops from
    // ending.
    const int pitch = std::max(1, GridSize);
    const QRect box = event.rect();
    QList<QPoint> dots;
    // Rounds up to the first multiple of the pitch within the repainted area: a left edge of 13
    // with a pitch of 8 gives 20 / 8 * 8 = 16. The dots thus stay on the same grid whichever part
    // is repainted.
    const int x0 = (box.left() + pitch - 1) / pitch * pitch;
    const int y0 = (box.top() + pitch - 1) / pitch * pitch;
    for (int y = std::max(0, y0); y <= box.bottom(); y += pitch)
        for (int x = std::max(0, x0); x <= box.right(); x += pitch)
            dots.append(QPoint(x, y));
    QPainter painter(FDesignForm);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawPoints(dots.constData(), static_cast<int>(dots.size()));
}

// exec returns only when the menu has closed, so the menu lives as long as it is open and is
// destroyed on leaving. A null menu means there is nothing to show.
void TCustomDesigner::ShowPopup(QPoint global) {
    if (std::unique_ptr<QMenu> menu = BuildPopupMenu())
        menu->exec(global);
}

} // namespace kelp::designer
