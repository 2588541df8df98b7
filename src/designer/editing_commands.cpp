// The designer's commands on its selection: insert, align, size, clipboard, delete.

#include "base/format_error.h"
#include "designer/component_editor.h"
#include "designer/custom_designer.h"
#include "designer/nonvisual_icon.h"
#include "designer/undo_commands.h"
#include "format/stream/component_text.h"
#include "format/stream/skin_document.h"
#include "skin/component.h"
#include "skin/form.h"
#include "skin/skin_stream.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QMenu>
#include <QMimeData>

#include <cmath>
#include <map>
#include <set>

namespace kelp::designer {
namespace {

// A verb's menu item carries this plus the verb's index.
constexpr int kEditorFlagStart = 255;

// Round half to even, as the platform rounds.
int Round(double v) {
    // nearbyint follows the current floating-point rounding mode, whose default sends halves to
    // the even neighbour: 2.5 gives 2 and 3.5 gives 4, where std::round would give 3 for the
    // former.
    return static_cast<int>(std::nearbyint(v));
}

// A QPointer turns null when its widget is destroyed, so PushGeometry can skip such an entry
// instead of following a dangling pointer.
std::vector<QPointer<QWidget>> Guarded(const std::vector<QWidget*>& controls) {
    return {controls.begin(), controls.end()};
}

// Components hold no components among the classes designed here; a clipboard that says
// otherwise came from elsewhere.
bool HoldsComponents(const StreamObject& object) {
    return !object.children.empty();
}

// The names a paste must avoid, gathered once: asking the designer walks the whole form for
// every name, and a paste of thousands onto their own originals asks thousands of times each.
class PasteNames {
public:
    // Names are kept in lower case because lookups ignore case: "Label1" and "label1" count as the
    // same name. The form's own name is reserved too.
    PasteNames(const std::vector<QObject*>& components, const QWidget& form) {
        for (const QObject* component : components)
            taken_.insert(component->objectName().toLower());
        taken_.insert(form.objectName().toLower());
    }

    // Settles the object's own name before its children's, and reserves each result at once. Two
    // objects in one paste that share a free name therefore end up different: the first keeps it,
    // the second gets a numbered one.
    void Rename(StreamObject& object) {
        const QString name = QString::fromStdString(object.name);
        // names from the clipboard may come from any program: only valid, free ones stay
        if (!IsValidIdent(name) || taken_.count(name.toLower()))
            object.name = Unique(QString::fromStdString(object.className)).toStdString();
        taken_.insert(QString::fromStdString(object.name).toLower());
        for (StreamObject& child : object.children)
            Rename(child);
    }

private:
    // The designer's own choice, the lowest free number after the class name without its T;
    // names only join during a paste, so the search goes on where it last stopped.
    QString Unique(QString base) {
        // The size check keeps a class name that is just "T" from becoming an empty base.
        if (base.size() > 1 && (base[0] == QLatin1Char('T') || base[0] == QLatin1Char('t')))
            base.remove(0, 1);
        // A new map entry starts at 0, so the first number tried is 1. With Label1 and Label2
        // taken, a TLabel gets Label3, and the next search for that base starts at 4. The counter
        // is held by reference, so the increments in the loop outlast the call.
        int& n = next_[base.toLower()];
        for (;;) {
            const QString candidate = base + QString::number(++n);
            if (!taken_.count(candidate.toLower()))
                return candidate;
        }
    }

    std::set<QString> taken_;
    std::map<QString, int> next_;
};

} // namespace

QObject* TCustomDesigner::InsertNewComponent(const skin::ClassInfo& cls) {
    if (!FDesignForm)
        return nullptr;
    // The cursor position is global, while the overload below expects a point in the container's
    // coordinates.
    return InsertNewComponent(cls, Container()->mapFromGlobal(QCursor::pos()));
}

// Makes, names, places and registers one component, records it as an undo step, then makes it the
// sole selection. The point is relative to the container. Returns nullptr when there is no form or
// the class has no create function.
QObject* TCustomDesigner::InsertNewComponent(const skin::ClassInfo& cls, QPoint at) {
    if (!FDesignForm || !cls.create)
        return nullptr;
    QWidget* container = Container();
    std::unique_ptr<QObject> made = cls.create(container);
    QObject* component = made.release(); // owned by the container from here on
    component->setObjectName(UniqueName(QString::fromStdString(cls.name)));
    if (auto* control = qobject_cast<QWidget*>(component)) {
        // sized now, before it is shown: a widget shown without a size shrinks to its hint,
        // which for a label without a caption is a few pixels
        if (const skin::TuComponent* placed = skin::AsComponent(component);
            placed && placed->InsertSize().isValid())
            control->resize(placed->InsertSize());
        control->move(at);
        control->show();
    } else {
        // A component that is not a widget has no geometry, so its position is stored as design
        // info. That position is relative to the form, hence the mapping from the container's
        // coordinates.
        SetDesignInfo(*component, container->mapTo(FDesignForm, at));
    }
    // The id has to be set before the undo record is built, since the record refers to the
    // component by id and not by pointer.
    SetDesignId(*component, FNextId);
    AfterComponentMade(*component);
    // Written only after name, size, position and id are set, so that the record holds the
    // component as it was placed.
    std::vector<KeptComponent> kept{{DesignId(component), skin::WriteSkinComponent(*component)}};
    FUndoStack.push(new ComponentsCommand(*this,
                                          QStringLiteral("插入 %1").arg(component->objectName()),
                                          ComponentsCommand::Kind::Insert, std::move(kept)));
    ClearSelection();
    AddSelection(component);
    // A newly made widget lies on top of its siblings, so the icons are raised again to keep them
    // from being covered.
    for (TNonVisibleComponentDesgn* icon : FNVCHandleManager->Icons())
        icon->raise();
    ShowGrabHandle(true);
    emit afterAddComponent(component);
    return component;
}

// Expects the controls to have their new geometry already: it compares that with the rectangles
// saved earlier, matched by index. Destroyed and unmoved controls are left out, and if nothing is
// left no step is pushed, so aligning controls that are already aligned adds nothing to the undo
// history.
void TCustomDesigner::PushGeometry(const QString& text,
                                   const std::vector<QPointer<QWidget>>& controls,
                                   const std::vector<QRect>& before, MergeKind merge) {
    std::vector<GeometryChange> changes;
    for (std::size_t i = 0; i < controls.size() && i < before.size(); ++i)
        if (controls[i] && controls[i]->geometry() != before[i])
            changes.push_back({DesignId(controls[i]), before[i], controls[i]->geometry()});
    if (changes.empty())
        return;
    FUndoStack.push(new GeometryCommand(*this, text, std::move(changes), merge));
}

// Qt keeps child widgets in stacking order, so the ids come out from back to front. Only direct
// children of the form are listed. The id is read straight from the property, and a component
// without one would yield 0, which is why callers run DesignId over the components first.
std::vector<int> TCustomDesigner::StackingOrder() const {
    std::vector<int> order;
    if (!FDesignForm)
        return order;
    for (QObject* child : FDesignForm->children())
        if (skin::AsComponent(child) && child->isWidgetType())
            order.push_back(child->property("kelpDesignId").toInt());
    return order;
}

// Raising the controls one by one from back to front rebuilds the order: for 3, 1, 2 the control
// with id 2 ends on top. An id that no longer leads to a widget is skipped. The icons come last so
// that they stay above everything raised before them.
void TCustomDesigner::ApplyStackingOrder(const std::vector<int>& order) {
    for (int id : order)
        if (auto* control = qobject_cast<QWidget*>(FindById(id)))
            control->raise();
    StackLikeTheLauncher();
    for (TNonVisibleComponentDesgn* icon : FNVCHandleManager->Icons())
        icon->raise();
}

// Finds the lowest windowed control and moves each windowless one above it to just beneath it,
// which keeps the order within both groups. With windowed A and C and windowless b and d, the
// order A, b, C, d becomes b, A, C, d and then b, d, A, C.
void TCustomDesigner::StackLikeTheLauncher() {
    // a control without a window of its own is painted on its parent, so on the launcher it
    // lies under every windowed one, and a skin lists it first: show only what a skin keeps
    if (!FDesignForm)
        return;
    QWidget* lowestWindowed = nullptr;
    const QObjectList children = FDesignForm->children(); // stackUnder reorders them
    for (QObject* child : children) {
        auto* control = qobject_cast<QWidget*>(child);
        if (!control || !skin::AsComponent(control))
            continue;
        // Children run from back to front, so the first windowed one met is the lowest. Windowless
        // controls met before it already lie beneath it and stay put.
        if (IsWindowed(control))
            lowestWindowed = lowestWindowed ? lowestWindowed : control;
        else if (lowestWindowed)
            control->stackUnder(lowestWindowed);
    }
}

// Runs the change and records the stacking before and after it. The comparison comes after the
// launcher's rule is applied, so raising a windowless control over a windowed one, which the rule
// takes back, leaves no undo step.
void TCustomDesigner::PushZOrder(const QString& text, const std::function<void()>& change) {
    // The result is dropped on purpose: the call is made so that every component has its id before
    // StackingOrder reads the property.
    for (QObject* component : Components())
        DesignId(component);
    const std::vector<int> before = StackingOrder();
    change();
    StackLikeTheLauncher();
    const std::vector<int> after = StackingOrder();
    if (before != after)
        FUndoStack.push(new ZOrderCommand(*this, text, before, after));
}

// Computes all new rectangles in a copy, applies them together and records one undo step. The
// first control in the list is the reference that the edge, centre and size-independent spacing
// cases start from. Snap to grid and the two stacking commands return early, since they change no
// geometry.
void TCustomDesigner::Align(TAlignAffect affect) {
    using A = TAlignAffect;
    const int n = FSelection.Count();
    // Even spacing needs three items because the first and last stay where they are and only those
    // between them move. Commands that relate an item to the container, the grid or the stacking
    // work with one; the rest need a second item to relate to the first.
    const int needed =
        (affect == A::alHSpace || affect == A::alVSpace) ? 3
        : (affect == A::alHWinCenter || affect == A::alVWinCenter || affect == A::alAlignToGrid ||
           affect == A::alSnapToGrid || affect == A::alSendToBack || affect == A::alBringToFront)
            ? 1
            : 2;
    if (n < needed)
        return;
    if (affect == A::alSnapToGrid) {
        // Only the mode is toggled: no control moves and no undo step is made.
        FSnapToGrid = !FSnapToGrid;
        return;
    }
    // This can hold fewer items than the selection count checked above, because selected
    // components need not be widgets. The check for an empty list also protects the front and back
    // calls below.
    const std::vector<QWidget*> items = SelectedControls();
    if (items.empty())
        return;
    ShowGrabHandle(false);
    if (affect == A::alSendToBack || affect == A::alBringToFront) {
        PushZOrder(affect == A::alSendToBack ? QStringLiteral("置后") : QStringLiteral("置前"),
                   [&] {
                       for (QWidget* item : items)
                           affect == A::alSendToBack ? item->lower() : item->raise();
                   });
        ShowGrabHandle(true);
        return;
    }
    // The old rectangles stay untouched for the undo step while the cases below work on the second
    // copy.
    std::vector<QRect> before, r;
    for (QWidget* item : items) {
        before.push_back(item->geometry());
        r.push_back(item->geometry());
    }
    const QRect first = r.front();
    const int fl = first.x(), ft = first.y(), fw = first.width(), fh = first.height();
    const std::size_t count = r.size();
    const QRect last = r.back();
    QWidget* container = AlignContainer();
    switch (affect) {
    case A::alTop:
        for (std::size_t i = 1; i < count; ++i)
            r[i].moveTop(ft);
        break;
    case A::alLeft:
        for (std::size_t i = 1; i < count; ++i)
            r[i].moveLeft(fl);
        break;
    case A::alBottom:
        // Adds the height to the top instead of using QRect::bottom, which is one less than that
        // sum. With a reference at 10 and 30 high, an item 20 high moves to 20, and both end at
        // 40.
        for (std::size_t i = 1; i < count; ++i)
            r[i].moveTop(ft + fh - r[i].height());
        break;
    case A::alRight:
        for (std::size_t i = 1; i < count; ++i)
            r[i].moveLeft(fl + fw - r[i].width());
        break;
    case A::alHCenter:
        // Each half is an integer division of its own: a reference 31 high and an item 20 high
        // give 15 - 10, so the item starts 5 below the reference's top.
        for (std::size_t i = 1; i < count; ++i)
            r[i].moveTop(ft + fh / 2 - r[i].height() / 2);
        break;
    case A::alVCenter:
        for (std::size_t i = 1; i < count; ++i)
            r[i].moveLeft(fl + fw / 2 - r[i].width() / 2);
        break;
    case A::alHSpace:
    case A::alVSpace: {
        // The earlier check counted the whole selection; this one counts the controls, and also
        // keeps the divisor below at 2 or more.
        if (count < 3)
            break;
        const bool h = affect == A::alHSpace;
        // The step is the distance between left or top edges, not the gap between items. For four
        // items whose first is at 10 and last at 111, 101 / 3 rounds to 34, so the middle ones go
        // to 44 and 78 and the last stays at 111.
        const int step =
            Round(((h ? last.x() : last.y()) - (h ? fl : ft)) / static_cast<double>(count - 1));
        for (std::size_t k = 1; k + 1 < count; ++k) {
            const int v = (h ? fl : ft) + step * static_cast<int>(k);
            h ? r[k].moveLeft(v) : r[k].moveTop(v);
        }
        break;
    }
    case A::alHWinCenter: {
        // The whole group shifts by one amount, so distances within it are kept. In a container
        // 400 wide, with the first item at 50 and the last ending at 150, a is 200 and d is 50:
        // everything moves by 100 and the span becomes 150 to 250.
        const int a = Round(container->width() / 2.0);
        const int d = Round((last.x() + last.width() - fl) / 2.0);
        for (QRect& item : r)
            item.moveLeft(a + item.x() - d - fl);
        break;
    }
    case A::alVWinCenter: {
        const int a = Round(container->height() / 2.0);
        const int d = Round((last.y() + last.height() - ft) / 2.0);
        for (QRect& item : r)
            item.moveTop(a + item.y() - d - ft);
        break;
    }
    case A::alHSpaceInc:
    case A::alHSpaceDec:
        // Item k moves by k pixels, so each distance between neighbours changes by exactly one
        // while the first item stays.
        for (std::size_t k = 1; k < count; ++k)
            r[k].moveLeft(r[k].x() + (affect == A::alHSpaceInc ? 1 : -1) * static_cast<int>(k));
        break;
    case A::alVSpaceInc:
    case A::alVSpaceDec:
        for (std::size_t k = 1; k < count; ++k)
            r[k].moveTop(r[k].y() + (affect == A::alVSpaceInc ? 1 : -1) * static_cast<int>(k));
        break;
    case A::alHSpaceDel:
        // Each item is compared with its predecessor's already updated position, so closed gaps
        // add up: items 20 wide at 0, 30 and 60 end at 0, 20 and 40. Items that touch or overlap
        // are not moved.
        for (std::size_t k = 1; k < count; ++k)
            if (r[k - 1].x() + r[k - 1].width() < r[k].x())
                r[k].moveLeft(r[k - 1].x() + r[k - 1].width());
        break;
    case A::alVSpaceDel:
        for (std::size_t k = 1; k < count; ++k)
            if (r[k - 1].y() + r[k - 1].height() < r[k].y())
                r[k].moveTop(r[k - 1].y() + r[k - 1].height());
        break;
    case A::alAlignToGrid: {
        // A grid size of 0 or less counts as 1, which avoids dividing by zero. With a grid of 8,
        // both 12 (1.5 cells) and 20 (2.5 cells) land on 16, because halves round to even.
        const int g = std::max(1, GridSize);
        for (QRect& item : r)
            item.moveTo(Round(item.x() / static_cast<double>(g)) * g,
                        Round(item.y() / static_cast<double>(g)) * g);
        break;
    }
    default:
        break;
    }
    for (std::size_t i = 0; i < count; ++i)
        items[i]->setGeometry(r[i]);
    // Must follow the loop above, since PushGeometry reads the new geometry back from the widgets.
    // A size limited by a widget's minimum or maximum is thus recorded as it really came out.
    PushGeometry(QStringLiteral("对齐"), Guarded(items), before, MergeKind::None);
    ShowGrabHandle(true);
}

// Gives the other controls the first one's width, height or both. Any other affect does nothing,
// and the second parameter is not used.
void TCustomDesigner::Size(TSizeAffect affect, int) {
    const std::vector<QWidget*> items = SelectedControls();
    if (items.empty() || (affect != TSizeAffect::saWidths && affect != TSizeAffect::saHeights &&
                          affect != TSizeAffect::saWidthHeight))
        return;
    std::vector<QRect> before;
    for (QWidget* item : items)
        before.push_back(item->geometry());
    const QSize first = items.front()->size();
    for (std::size_t i = 1; i < items.size(); ++i) {
        QSize s = items[i]->size();
        // Testing for the opposite affect lets saWidthHeight pass both conditions.
        if (affect != TSizeAffect::saHeights)
            s.setWidth(first.width());
        if (affect != TSizeAffect::saWidths)
            s.setHeight(first.height());
        items[i]->resize(s);
    }
    PushGeometry(QStringLiteral("大小"), Guarded(items), before, MergeKind::None);
    ShowGrabHandle(true);
}

bool TCustomDesigner::CanCopyElements() const {
    // The form itself cannot be copied, and only the first selected item is tested for it.
    return FSelection.Count() > 0 && GetSelection(0) != FDesignForm;
}

bool TCustomDesigner::CanPasteElements() const {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && (data->hasFormat(QString::fromLatin1(kComponentsMime)) ||
                    data->hasFormat(QString::fromLatin1(kComponentsMimeAlt)));
}

// Offers the selection in two forms, a binary list and, where possible, text. One component that
// cannot be written as text withdraws the text for all of them, so that it never holds just part
// of the selection.
void TCustomDesigner::Copy() {
    if (!CanCopyElements())
        return;
    std::vector<StreamObject> objects;
    std::string text;
    bool textFails = false;
    for (QObject* item : SelectedComponents()) {
        if (item == FDesignForm || !skin::AsComponent(item))
            continue;
        objects.push_back(skin::WriteSkinComponent(*item));
        try {
            text += WriteComponentText(objects.back());
        } catch (const FormatError&) {
            textFails = true; // a name the text form cannot hold; the binary form still goes
        }
    }
    const Bytes list = WriteComponentList(objects);
    auto data = std::make_unique<QMimeData>();
    data->setData(QString::fromLatin1(kComponentsMime),
                  QByteArray(reinterpret_cast<const char*>(list.data()),
                             static_cast<qsizetype>(list.size())));
    if (!textFails)
        data->setText(QString::fromStdString(text));
    QApplication::clipboard()->setMimeData(data.release()); // the clipboard owns it
}

void TCustomDesigner::Cut() {
    if (!CanCopyElements())
        return;
    // Copying has to come first, as it reads the components that Remove takes away.
    Copy();
    Remove(QStringLiteral("剪切"));
}

// Reads the binary list if the clipboard has one and falls back to text otherwise. Everything is
// parsed before the selection or the form is touched, so unusable data leaves both as they were.
void TCustomDesigner::Paste() {
    if (!FDesignForm)
        return;
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data)
        return;
    std::vector<StreamObject> objects;
    // a clipboard holds no more than a skin may: anything larger is not copied components
    constexpr auto kMost = static_cast<qsizetype>(kMaxSkinStreamBytes);
    try {
        if (data->hasFormat(QString::fromLatin1(kComponentsMime))) {
            const QByteArray bytes = data->data(QString::fromLatin1(kComponentsMime));
            if (bytes.size() > kMost)
                return;
            objects =
                ReadComponentList(ByteView(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                           static_cast<std::size_t>(bytes.size())));
        } else if (data->hasText()) {
            const QString text = data->text();
            if (text.size() > kMost)
                return;
            objects = ReadComponentTexts(text.toStdString());
        }
    } catch (const FormatError&) {
        return; // not components: nothing to paste
    }
    if (objects.empty())
        return;
    ClearSelection();
    // Built after parsing and before the first component is made; from then on Rename itself adds
    // the names used by this paste.
    PasteNames names(Components(), *FDesignForm);
    std::vector<KeptComponent> kept;
    std::vector<QObject*> made;
    for (StreamObject& object : objects) {
        if (HoldsComponents(object))
            continue;
        // Renaming precedes creation, so the component is built from data that already carries a
        // free name.
        names.Rename(object);
        skin::LoadReport report;
        try {
            QObject& component =
                skin::ReadSkinComponent(object, *Container(), *FDesignForm, report);
            SetDesignId(component, FNextId);
            AfterComponentMade(component, false);
            if (auto* control = qobject_cast<QWidget*>(&component))
                control->show();
            kept.push_back({DesignId(&component), skin::WriteSkinComponent(component)});
            made.push_back(&component);
        } catch (const FormatError&) {
            continue; // a class this program does not know: the others still come
        }
    }
    // stacking walks all the form's controls: once for the batch, not once per component
    StackLikeTheLauncher();
    // All pasted components share one step, so a single undo takes the whole paste back.
    if (!made.empty())
        FUndoStack.push(new ComponentsCommand(*this, QStringLiteral("粘贴"),
                                              ComponentsCommand::Kind::Insert, std::move(kept)));
    // The old selection is already cleared, so the form is selected when no component could be
    // made.
    if (made.empty())
        made.push_back(FDesignForm);
    Select(made);
    for (TNonVisibleComponentDesgn* icon : FNVCHandleManager->Icons())
        icon->raise();
    ShowGrabHandle(true);
}

void TCustomDesigner::Delete() {
    Remove(QStringLiteral("删除"));
}

// Shared by Cut and Delete, which differ only in the step's name. It saves what undo needs, moves
// the selection to the form and leaves the actual removal to the pushed command.
void TCustomDesigner::Remove(const QString& step) {
    if (!CanDeleteElements())
        return;
    // A drag in progress is ended before the controls it may involve go away.
    EndDrag();
    std::vector<QObject*> items = SelectedComponents();
    std::erase_if(
        items, [this](QObject* item) { return item == FDesignForm || !skin::AsComponent(item); });
    if (items.empty())
        return;
    for (QObject* component : Components())
        DesignId(component);
    // Taken while the components are still on the form, so that the command also holds the places
    // they had in the stacking.
    const std::vector<int> order = StackingOrder();
    std::vector<KeptComponent> kept;
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        kept.push_back({DesignId(*it), skin::WriteSkinComponent(**it)});
    ShowGrabHandle(false);
    // the form is shown before the components go, so nothing looks at them once freed
    ClearSelection();
    AddSelection(FDesignForm);
    FUndoStack.push(new ComponentsCommand(*this, step, ComponentsCommand::Kind::Remove,
                                          std::move(kept), order));
}

// Builds the menu for the present selection, or returns nullptr when nothing is selected. Whether
// an item is enabled is settled here and not updated later, so the menu should be built anew each
// time it is shown. The caller owns it.
std::unique_ptr<QMenu> TCustomDesigner::BuildPopupMenu() {
    const std::vector<QObject*> items = SelectedComponents();
    if (items.empty())
        return nullptr;
    auto menu = std::make_unique<QMenu>();
    if (items.size() == 1) {
        // Verbs are offered only for a single component. The editor is shared because each verb's
        // handler captures a copy, which keeps it alive after this method returns.
        std::shared_ptr<IComponentEditor> editor = FindComponentEditor(items.front(), this);
        for (int i = 0; editor && i < editor->GetVerbCount(); ++i) {
            QAction* verb = menu->addAction(editor->GetVerb(i));
            verb->setData(kEditorFlagStart + i);
            editor->PrepareItem(i, *verb);
            connect(verb, &QAction::triggered, this, [editor, i] { editor->ExecuteVerb(i); });
        }
    }
    if (!menu->isEmpty())
        menu->addSeparator();
    QMenu* edit = menu->addMenu(QStringLiteral("编辑"));
    edit->addAction(QStringLiteral("复制"), this, [this] { Copy(); })
        ->setEnabled(CanCopyElements());
    edit->addAction(QStringLiteral("剪切"), this, [this] { Cut(); })->setEnabled(CanCopyElements());
    edit->addAction(QStringLiteral("粘贴"), this, [this] { Paste(); })
        ->setEnabled(CanPasteElements());
    edit->addAction(QStringLiteral("删除"), this, [this] { Delete(); })
        ->setEnabled(CanCopyElements());
    menu->addAction(QStringLiteral("Tab顺序"), this,
                    [this] {
                        // Checked again on the click, since the callback may have been cleared
                        // after the item was enabled.
                        if (OnTabOrderDialog)
                            OnTabOrderDialog();
                    })
        ->setEnabled(static_cast<bool>(OnTabOrderDialog));
    // With the form selected the menu ends here: the entries below act on controls placed on it.
    if (items.front() == FDesignForm)
        return menu;
    if (items.size() == 1) {
        QMenu* control = menu->addMenu(QStringLiteral("控件"));
        control->addAction(QStringLiteral("停放到前"), this,
                           [this] { Align(TAlignAffect::alBringToFront); });
        control->addAction(QStringLiteral("停放到后"), this,
                           [this] { Align(TAlignAffect::alSendToBack); });
    }
    QMenu* place = menu->addMenu(QStringLiteral("位置和大小"));
    place
        ->addAction(QStringLiteral("控件大小修正"), this,
                    [this] {
                        if (OnPositionSizeDialog)
                            OnPositionSizeDialog();
                    })
        ->setEnabled(static_cast<bool>(OnPositionSizeDialog));
    return menu;
}

} // namespace kelp::designer
