#include "designer/component_editor.h"
#include "designer/design_notifications.h"
#include "designer/nonvisual_icon.h"
#include "designer/properties_manager.h"
#include "designer_test_util.h"
#include "skin/image.h"
#include "skin/image_button.h"
#include "skin/labels.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace kelp::designer::test {
namespace {

namespace c = skin::classes;

// Searches the whole tree below the form and keeps the handles Qt reports as visible, in child
// order. Handles may stay in the tree while hidden, so counting children alone would not tell what
// the user sees; the form itself must be shown, or the result is empty.
std::vector<THandlePoint*> VisibleHandles(const QWidget& form) {
    std::vector<THandlePoint*> out;
    for (THandlePoint* h : form.findChildren<THandlePoint*>())
        if (h->isVisible())
            out.push_back(h);
    return out;
}

// The name is the class name less one leading T of either case, plus the first free number:
// TuImage gives uImage1, and uImage2 once that is taken. A bare "T" keeps its letter, since
// dropping it would leave nothing but the number.
TEST(Designer, UniqueNamesDropOneLeadingT) {
    DesignedForm f;
    TCustomDesigner& d = f.Design();
    EXPECT_EQ(d.UniqueName("T"), "T1");
    EXPECT_EQ(d.UniqueName("TuImage"), "uImage1");
    f.Add(c::TuImage(), {0, 0, 10, 10}, "uImage1");
    EXPECT_EQ(d.UniqueName("TuImage"), "uImage2");
    EXPECT_EQ(d.UniqueName("tLabel"), "Label1");
}

TEST(Designer, DesignedControlsNeverAct) {
    DesignedForm f;
    auto& combo = static_cast<QComboBox&>(f.Add(c::TuServerCombobox(), {100, 10, 80, 20}));
    combo.addItem("一区");
    auto& tree = static_cast<QTreeWidget&>(f.Add(c::TuTreeView(), {100, 40, 80, 80}));
    // The group needs a child: an item without children cannot expand, and the check at the end
    // would then pass whatever the designer did.
    auto* group = new QTreeWidgetItem(&tree, QStringList{"电信"}); // owned by the tree
    new QTreeWidgetItem(group, QStringList{"一区"});               // owned by its group
    auto& button = static_cast<QAbstractButton&>(f.Add(c::TuURLButton(), {10, 10, 60, 20}));
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    Click(button);
    ASSERT_EQ(clicks, 1); // the button works before it is designed
    TCustomDesigner& d = f.Design();
    // From here the same click and the space key must leave the counter at 1, while the press
    // still selects the button.
    Click(button);
    QTest::keyClick(&button, Qt::Key_Space);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(d.GetSelection(0), &button);
    Click(combo, {70, 10});
    EXPECT_FALSE(combo.view()->isVisible());
    const QRect row = tree.visualItemRect(group);
    Click(*tree.viewport(), row.center());
    // A double-click and the plus key each expand a group in a working tree, so both are tried.
    // Events go to the viewport because that is the child widget that receives a tree's mouse
    // input.
    SendMouse(*tree.viewport(), QEvent::MouseButtonDblClick, row.center(), Qt::LeftButton);
    QTest::keyClick(tree.viewport(), Qt::Key_Plus);
    EXPECT_FALSE(group->isExpanded());
    EXPECT_EQ(d.GetSelection(0), &tree); // the viewport stands for its tree
}

TEST(Designer, PressesSelectAsTheRulesSay) {
    DesignedForm f;
    QWidget& a = f.Add(c::TuImage(), {10, 10, 50, 40});
    QWidget& b = f.Add(c::TuLable(), {100, 10, 50, 20});
    QWidget& tree = f.Add(c::TuTreeView(), {200, 100, 80, 80});
    TCustomDesigner& d = f.Design();
    // Design starts with the form itself selected, so the selection is not empty before the first
    // press.
    EXPECT_EQ(d.SelectedComponents(), std::vector<QObject*>{f.form.get()});

    Click(a);
    EXPECT_EQ(d.SelectedComponents(), std::vector<QObject*>{&a});
    Click(b, {2, 2}, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(d.SelectedComponents(), (std::vector<QObject*>{&a, &b}));
    // a right press on one of the group keeps it
    Click(b, {2, 2}, Qt::RightButton);
    EXPECT_EQ(d.SelectedComponents(), (std::vector<QObject*>{&a, &b}));
    // Shift on a selected item takes it out
    Click(a, {2, 2}, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(d.SelectedComponents(), std::vector<QObject*>{&b});
    // a right press on an unselected control selects it alone
    Click(a, {2, 2}, Qt::RightButton);
    EXPECT_EQ(d.SelectedComponents(), std::vector<QObject*>{&a});
    // Ctrl and the left button: a windowed control is selected, a plain one is not
    Click(tree, {5, 5}, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(d.SelectedComponents(), std::vector<QObject*>{&tree});
    Click(b, {2, 2}, Qt::LeftButton, Qt::ControlModifier);
    // The Ctrl press on the label does not merely fail to select it: the tree selected just before
    // is dropped too, leaving nothing selected.
    EXPECT_EQ(d.SelectionCount(), 0);
}

TEST(Designer, ShiftPressOnTheFormLeavesHandlesHiddenUntilTheRelease) {
    DesignedForm f;
    QWidget& a = f.Add(c::TuImage(), {10, 10, 50, 40});
    f.Design();
    Click(a);
    EXPECT_EQ(VisibleHandles(*f.form).size(), 8u);
    // The point is bare form, away from the image. While the button is down no handle shows; the
    // eight that return on release show that a Shift press on the form does not lose the
    // selection.
    Press(*f.form, {300, 250}, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_TRUE(VisibleHandles(*f.form).empty());
    Release(*f.form, {300, 250}, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(VisibleHandles(*f.form).size(), 8u);
}

TEST(Designer, HandlesSitOnTheBoundsAndOnlyCornersShowForAGroup) {
    DesignedForm f;
    QWidget& a = f.Add(c::TuImage(), {10, 20, 50, 40});
    QWidget& b = f.Add(c::TuLable(), {100, 10, 50, 20});
    TCustomDesigner& d = f.Design();
    Click(a);
    // Keyed by direction so that child order does not matter. A direction with no visible handle
    // reads as an empty rectangle and fails its comparison.
    std::map<THandlePointDirect, QRect> at;
    for (THandlePoint* h : VisibleHandles(*f.form))
        at[h->Direct()] = h->geometry();
    using D = THandlePointDirect;
    // S = 4, h = 2 around (10, 20, 50, 40)
    EXPECT_EQ(at[D::hpdLeftUp], QRect(8, 18, 4, 4));
    // A handle is centred on its point of the bounds: the middle of the top edge is x = 10 + 50 /
    // 2 = 35, y = 20, and taking 2 from each gives (33, 18). The right edge is at 10 + 50 = 60,
    // not at QRect's right(), which would be 59.
    EXPECT_EQ(at[D::hpdUp], QRect(33, 18, 4, 4));
    EXPECT_EQ(at[D::hpdRight], QRect(58, 38, 4, 4));
    EXPECT_EQ(at[D::hpdRightDown], QRect(58, 58, 4, 4));
    EXPECT_EQ(at[D::hpdLeft], QRect(8, 38, 4, 4));

    Click(b, {2, 2}, Qt::LeftButton, Qt::ShiftModifier);
    const auto visible = VisibleHandles(*f.form);
    ASSERT_EQ(visible.size(), 8u); // four corners each
    for (THandlePoint* h : visible) {
        EXPECT_TRUE(IsCorner(h->Direct()));
        // The plain arrow tells the user that these handles only mark the group and cannot be
        // dragged.
        EXPECT_EQ(h->cursor().shape(), Qt::ArrowCursor);
    }
    // Grabs the handle alone, so pixel (1, 1) is in handle coordinates, inside its 4 by 4 square.
    QImage shot = visible.front()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(1, 1), d.MutilSelectedColor);
    // a group's corner does not size
    const QRect before = a.geometry();
    THandlePoint* corner = d.SelectionCount() == 2 ? visible.front() : nullptr;
    // Taken once, before the press, so that the drag target does not depend on where the widgets
    // are by then.
    const QPoint g = corner->mapToGlobal(QPoint(1, 1));
    Press(*corner, {1, 1});
    DragTo(*corner, g + QPoint(30, 30));
    ReleaseAt(*corner, g + QPoint(30, 30));
    EXPECT_EQ(a.geometry(), before);
    EXPECT_EQ(b.geometry(), QRect(100, 10, 50, 20));
}

// Finds the visible handle for one direction, or null when there is none, which callers assert on
// before pressing. It suits a single selected control; in a group several handles share a
// direction and the first in child order would be returned.
THandlePoint* HandleOf(QWidget& form, THandlePointDirect direct) {
    for (THandlePoint* h : VisibleHandles(form))
        if (h->Direct() == direct)
            return h;
    return nullptr;
}

// Offsets count from the press point, not from the last event. The width starts at 20: +1 is held
// back, +2 gives 22, -40 would give -20 and is refused rather than clamped, so 22 stays, and -18
// gives 20 - 18 = 2, the smallest width allowed.
TEST(Designer, HandleSizingAccumulatesAndNeverGoesBelowTwoPixels) {
    DesignedForm f;
    QWidget& a = f.Add(c::TuImage(), {50, 50, 20, 10});
    f.Design();
    Click(a);
    THandlePoint* right = HandleOf(*f.form, THandlePointDirect::hpdRight);
    ASSERT_TRUE(right);
    // Kept in global coordinates because the handle follows the edge it sizes; a position local to
    // the handle would shift with each step.
    const QPoint g = right->mapToGlobal(QPoint(2, 2));
    Press(*right, {2, 2});
    DragTo(*right, g + QPoint(1, 0)); // one pixel: not yet
    EXPECT_EQ(a.width(), 20);
    DragTo(*right, g + QPoint(2, 0)); // two in all
    EXPECT_EQ(a.width(), 22);
    DragTo(*right, g + QPoint(-40, 0)); // far past the left edge: refused whole
    EXPECT_EQ(a.width(), 22);
    DragTo(*right, g + QPoint(-18, 0)); // leaves exactly 2
    EXPECT_EQ(a.width(), 2);
    ReleaseAt(*right, g + QPoint(-18, 0));

    THandlePoint* leftUp = HandleOf(*f.form, THandlePointDirect::hpdLeftUp);
    ASSERT_TRUE(leftUp);
    const QRect before = a.geometry();
    const QPoint corner = leftUp->mapToGlobal(QPoint(2, 2));
    Press(*leftUp, {2, 2});
    DragTo(*leftUp, corner + QPoint(-5, -6));
    ReleaseAt(*leftUp, corner + QPoint(-5, -6));
    // The top left corner moves and the opposite one stays: (50, 50, 2, 10) becomes (45, 44, 7,
    // 16), so position and size change together.
    EXPECT_EQ(a.geometry(), before.adjusted(-5, -6, 0, 0));
}

// The whole selection follows the pointer with no snapping to the grid. The second offset replaces
// the first instead of adding to it: the image ends at (10 + 10, 10 + 7) = (20, 17), not (23, 21).
// Press to release is one undo step for both controls.
TEST(Designer, DraggingMovesTheSelectionByTheRawDelta) {
    DesignedForm f;
    QWidget& a = f.Add(c::TuImage(), {10, 10, 50, 40});
    QWidget& b = f.Add(c::TuLable(), {100, 10, 50, 20});
    TCustomDesigner& d = f.Design();
    Click(a);
    Click(b, {2, 2}, Qt::LeftButton, Qt::ShiftModifier);
    const QPoint g = a.mapToGlobal(QPoint(5, 5));
    Press(a, {5, 5});
    DragTo(a, g + QPoint(3, 4));
    DragTo(a, g + QPoint(10, 7));
    ReleaseAt(a, g + QPoint(10, 7));
    EXPECT_EQ(a.pos(), QPoint(20, 17));
    EXPECT_EQ(b.pos(), QPoint(110, 17));
    EXPECT_EQ(d.UndoStack().count(), 1);
    d.UndoStack().undo();
    EXPECT_EQ(a.pos(), QPoint(10, 10));
    EXPECT_EQ(b.pos(), QPoint(100, 10));

    // a deletion while the mouse is still down ends the drag first
    Press(a, {5, 5});
    // The pointer has moved but the button is still down when Delete arrives, so the designer must
    // close the move as a step of its own before it removes the controls.
    DragTo(a, g + QPoint(4, 0));
    QTest::keyClick(f.form.get(), Qt::Key_Delete);
    ReleaseAt(*f.form, g + QPoint(4, 0)); // the pressed control is gone; the form gets it
    EXPECT_TRUE(f.form->findChildren<skin::TuImage*>().isEmpty());
    // The first undo brings the deleted controls back, the second takes back the unfinished drag
    // of 4 pixels. The image is then looked up anew, because the reference from before the
    // deletion no longer stands for a live control.
    d.UndoStack().undo();
    d.UndoStack().undo();
    ASSERT_EQ(f.form->findChildren<skin::TuImage*>().size(), 1);
    QWidget& again = *f.form->findChildren<skin::TuImage*>().front();
    EXPECT_EQ(again.pos(), QPoint(10, 10));
    // Running both steps forward and back again checks that the move still finds its control after
    // the deletion has removed and restored it.
    d.UndoStack().redo();
    d.UndoStack().redo();
    d.UndoStack().undo();
    d.UndoStack().undo();

    // With Locked set, the same kind of drag must leave the image where it is.
    d.Locked = true;
    QWidget& image = *f.form->findChildren<skin::TuImage*>().front();
    Press(image, {5, 5});
    DragTo(image, g + QPoint(20, 20));
    ReleaseAt(image, g + QPoint(20, 20));
    EXPECT_EQ(image.pos(), QPoint(10, 10));
}

// The band runs from (120, 60) up and left to (40, 5), so it also covers dragging backwards. It
// crosses the image (x 10 to 60) and the first label (x 100 to 150) without enclosing either;
// touching is enough. The label at (300, 200) stays out. The result is in child order although the
// band started nearer the label.
TEST(Designer, RubberBandSelectsWhatItTouchesInChildOrder) {
    DesignedForm f;
    QWidget& a = f.Add(c::TuImage(), {10, 10, 50, 40});
    QWidget& b = f.Add(c::TuLable(), {100, 10, 50, 20});
    f.Add(c::TuLable(), {300, 200, 50, 20});
    TCustomDesigner& d = f.Design();
    Press(*f.form, {120, 60});
    DragTo(*f.form, f.form->mapToGlobal(QPoint(40, 5)));
    ReleaseAt(*f.form, f.form->mapToGlobal(QPoint(40, 5)));
    EXPECT_EQ(d.SelectedComponents(), (std::vector<QObject*>{&a, &b}));
    // a click on the bare form selects the form
    Click(*f.form, {390, 5});
    EXPECT_EQ(d.SelectedComponents(), std::vector<QObject*>{f.form.get()});
}

// Ctrl with an arrow moves by one pixel, also when Shift is held; Shift alone sizes by one pixel.
// Keys go to the form, not to the selected controls, and the designer applies them to the
// selection.
TEST(Designer, KeyboardMovesAndSizesTheSelection) {
    DesignedForm f;
    QWidget& a = f.Add(c::TuImage(), {10, 10, 50, 40});
    QWidget& thin = f.Add(c::TuLable(), {100, 10, 2, 20});
    TCustomDesigner& d = f.Design();
    QSignalSpy keyDowns(&d, &TCustomDesigner::keyDown);

    // With nothing selected a key is not even reported through keyDown.
    d.Select({});
    QTest::keyClick(f.form.get(), Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(keyDowns.count(), 0);

    // The form alone is no target either: the arrow and Delete are not reported, and the form's
    // children stay in place.
    d.Select({f.form.get()});
    QTest::keyClick(f.form.get(), Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(f.form.get(), Qt::Key_Delete);
    EXPECT_EQ(keyDowns.count(), 0);
    EXPECT_EQ(a.pos(), QPoint(10, 10));

    d.Select({&a, &thin});
    // Rows build on each other: each gives the geometry after its key and all keys before it. The
    // label starts 2 wide and keeps that width under both Shift+Right and Shift+Left, while its
    // height still shrinks from 20 to 19.
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QRect a, thin;
    } cases[] = {
        {Qt::Key_Right, Qt::ControlModifier, {11, 10, 50, 40}, {101, 10, 2, 20}},
        {Qt::Key_Down, Qt::ControlModifier, {11, 11, 50, 40}, {101, 11, 2, 20}},
        {Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, {10, 11, 50, 40}, {100, 11, 2, 20}},
        {Qt::Key_Right, Qt::ShiftModifier, {10, 11, 51, 40}, {100, 11, 2, 20}},
        {Qt::Key_Left, Qt::ShiftModifier, {10, 11, 50, 40}, {100, 11, 2, 20}},
        {Qt::Key_Up, Qt::ShiftModifier, {10, 11, 50, 39}, {100, 11, 2, 19}},
        {Qt::Key_Up, Qt::NoModifier, {10, 11, 50, 39}, {100, 11, 2, 19}},
    };
    for (const Case& k : cases) {
        QTest::keyClick(f.form.get(), k.key, k.mods);
        EXPECT_EQ(a.geometry(), k.a) << k.key << " " << k.mods;
        EXPECT_EQ(thin.geometry(), k.thin) << k.key << " " << k.mods;
    }
    // Seven keys, seven signals: the last row, an arrow without modifiers, changes nothing and is
    // reported all the same.
    EXPECT_EQ(keyDowns.count(), static_cast<int>(std::size(cases)));
    // the three moves in a row are one step: undoing the sizes and then it goes back to the start
    EXPECT_EQ(d.UndoStack().count(), 3);
    // Three sizing keys left only two steps above the move, so two undos restore the 50 by 40 size
    // at the moved position.
    d.UndoStack().undo();
    d.UndoStack().undo();
    EXPECT_EQ(a.geometry(), QRect(10, 11, 50, 40));
    d.UndoStack().undo();
    EXPECT_EQ(a.geometry(), QRect(10, 10, 50, 40));
    EXPECT_EQ(thin.geometry(), QRect(100, 10, 2, 20));
    d.UndoStack().redo();
    d.UndoStack().redo();
    d.UndoStack().redo();

    QTest::keyClick(f.form.get(), Qt::Key_Delete);
    EXPECT_TRUE(f.form->findChildren<skin::TuImage*>().isEmpty());
}

TEST(Designer, GridDotsLieUnderTheComponents) {
    DesignedForm f;
    f.Add(c::TuImage(), {0, 0, 40, 40}); // an empty picture paints nothing
    QWidget& label = f.Add(c::TuLable(), {100, 100, 60, 30});
    // The label must paint its own background; otherwise the form's dots would show through it and
    // the check for a covered point would fail.
    label.setAutoFillBackground(true);
    TCustomDesigner& d = f.Design();
    const QColor grey(0x80, 0x80, 0x80);
    QImage shot = f.form->grab().toImage();
    EXPECT_EQ(shot.pixelColor(200, 200), grey);
    EXPECT_EQ(shot.pixelColor(16, 16), grey);
    EXPECT_NE(shot.pixelColor(201, 200), grey);
    EXPECT_NE(shot.pixelColor(120, 120), grey); // covered by the label
    d.SetShowGrid(false);
    // The grid is part of what the form paints, so a fresh grab is needed to see it gone.
    shot = f.form->grab().toImage();
    EXPECT_NE(shot.pixelColor(200, 200), grey);
}

TEST(Designer, RenameCheckRefusesInvalidAndTakenNames) {
    DesignedForm f;
    QWidget& a = f.Add(c::TuImage(), {0, 0, 40, 40}, "uImage1");
    f.Add(c::TuImage(), {50, 0, 40, 40}, "uImage2");
    TCustomDesigner& d = f.Design();
    for (const char* bad : {"uImage2", "UIMAGE2", "1abc", "a b", "名称"}) {
        const bool taken = QString::fromUtf8(bad).startsWith(u'u', Qt::CaseInsensitive);
        try {
            d.ValidateRename(a, QString::fromUtf8(bad));
            ADD_FAILURE() << bad;
        } catch (const EDesignPropertyError& e) {
            // a name that could never be a component's is not "taken"
            if (taken)
                EXPECT_EQ(e.what(), "A component named " + std::string(bad) + " already exists");
            else
                EXPECT_EQ(e.what(), "“" + std::string(bad) +
                                        "”不是有效的组件名称：名称须以字母或下划线开头，"
                                        "只含字母、数字和下划线");
        }
    }
    EXPECT_NO_THROW(d.ValidateRename(a, ""));
    EXPECT_NO_THROW(d.ValidateRename(a, "uImage1"));
    EXPECT_NO_THROW(d.ValidateRename(a, "Logo"));
}

// The form alone gets the edit and tab order entries, one control gets all four, and several
// controls lose the one that is about a single control. With nothing selected there is no menu at
// all, so callers must check for null.
TEST(Designer, ContextMenuFollowsTheSelection) {
    DesignedForm f;
    QWidget& a = f.Add(c::TuImage(), {0, 0, 40, 40});
    QWidget& b = f.Add(c::TuImage(), {50, 0, 40, 40});
    TCustomDesigner& d = f.Design();
    auto titles = [](const QMenu& menu) {
        QStringList out;
        for (const QAction* action : menu.actions())
            out << action->text();
        return out;
    };
    d.Select({f.form.get()});
    auto menu = d.BuildPopupMenu();
    EXPECT_EQ(titles(*menu), (QStringList{"编辑", "Tab顺序"}));
    const QMenu* edit = menu->actions().front()->menu();
    EXPECT_EQ(titles(*edit), (QStringList{"复制", "剪切", "粘贴", "删除"}));
    // The first entry is copy; it is disabled for the form and enabled further down for two
    // controls.
    EXPECT_FALSE(edit->actions().front()->isEnabled());

    d.Select({&a});
    EXPECT_EQ(titles(*d.BuildPopupMenu()), (QStringList{"编辑", "Tab顺序", "控件", "位置和大小"}));
    d.Select({&a, &b});
    menu = d.BuildPopupMenu();
    EXPECT_EQ(titles(*menu), (QStringList{"编辑", "Tab顺序", "位置和大小"}));
    EXPECT_TRUE(menu->actions().front()->menu()->actions().front()->isEnabled());
    d.Select({});
    EXPECT_EQ(d.BuildPopupMenu(), nullptr);
}

// Two verbs on progress bars; the first is what a double-click runs. It sets the bar's Style
// through the designer, so the change is an undoable edit.
class BarEditor : public TComponentEditor {
public:
    using TComponentEditor::TComponentEditor;
    static constexpr const char* kClassName = "BarEditor";
    void ExecuteVerb(int index) override {
        // Going through the designer rather than setting the property directly is what puts the
        // change on the undo stack.
        GetDesigner()->SetPropertyValue({GetComponent()}, "Style",
                                        skin::Ident{index == 0 ? "pbsRed" : "pbsGreen"});
    }
    QString GetVerb(int index) const override { return index == 0 ? "滚动" : "普通"; }
    int GetVerbCount() const override { return 2; }
};

TEST(Designer, ComponentEditorsGiveVerbsAndTheDoubleClick) {
    // Registered by class before any designer exists, so the editor is in place when the menu is
    // built.
    TCustomDesigner::RegisterComponentEditor(c::TuCurProgressBar(),
                                             ComponentEditorClassOf<BarEditor>());
    DesignedForm f;
    QWidget& bar = f.Add(c::TuCurProgressBar(), {10, 10, 100, 12});
    TCustomDesigner& d = f.Design();
    const skin::PropInfo* style = c::TuCurProgressBar().FindProp("Style");
    d.Select({&bar});
    auto menu = d.BuildPopupMenu();
    const QList<QAction*> actions = menu->actions();
    // The verbs come first, in index order, and a separator divides them from the standard
    // entries.
    ASSERT_GE(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), "滚动");
    EXPECT_EQ(actions[1]->data().toInt(), 256);
    EXPECT_TRUE(actions[2]->isSeparator());
    actions[1]->trigger();
    EXPECT_EQ(style->get(bar), skin::Value(skin::Ident{"pbsGreen"}));

    SendMouse(bar, QEvent::MouseButtonDblClick, {5, 5}, Qt::LeftButton);
    EXPECT_EQ(style->get(bar), skin::Value(skin::Ident{"pbsRed"}));
    EXPECT_EQ(d.UndoStack().count(), 2);
    // Leaves one step in force and one undone. The next edit discards the undone one, which
    // matters for the count below.
    d.UndoStack().undo();
    EXPECT_EQ(style->get(bar), skin::Value(skin::Ident{"pbsGreen"}));
    // while a value is being typed, its edits are one step
    d.SetPropertyTyping(true);
    for (const char* text : {"a", "ab", "abc"})
        d.SetPropertyValue({&bar}, "Hint", std::string(text));
    d.SetPropertyTyping(false);
    // typed again later: a step of its own, not part of the run before
    d.SetPropertyTyping(true);
    d.SetPropertyValue({&bar}, "Hint", std::string("abcd"));
    d.SetPropertyTyping(false);
    d.SetPropertyValue({&bar}, "Hint", std::string("abc!"));
    // One step remains from the verbs, "a", "ab" and "abc" merge into a second, "abcd" is the
    // third and "abc!", set with typing off, the fourth. Two undos therefore land on "abc" and a
    // third on the empty hint.
    EXPECT_EQ(d.UndoStack().count(), 4);
    d.UndoStack().undo();
    d.UndoStack().undo();
    EXPECT_EQ(bar.toolTip(), "abc");
    d.UndoStack().undo();
    EXPECT_EQ(bar.toolTip(), "");
}

TEST(Designer, ThePropertiesManagerFollowsTheSelection) {
    TuPropertiesManager manager; // outlives the designer, which tells it of the design's end
    DesignedForm f;
    QWidget& a = f.Add(c::TuImage(), {10, 10, 40, 40}, "Logo");
    QWidget& b = f.Add(c::TuLable(), {60, 10, 40, 16});
    TCustomDesigner& d = f.Design();
    d.SetPropertiesManager(&manager);
    auto names = [&manager] {
        QStringList out;
        for (int i = 0; i < manager.PropList().Count(); ++i)
            out << manager.PropList().Items(i).Property().GetName();
        return out;
    };
    Click(a);
    EXPECT_TRUE(names().contains("Stretch"));
    EXPECT_EQ(names().front(), "Name");
    Click(b, {2, 2}, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_FALSE(names().contains("Stretch")); // a label has none
    EXPECT_FALSE(names().contains("Name"));    // names are never shared
    EXPECT_TRUE(names().contains("Left"));
}

// A view of the manager's rows that records the keys the designer hands it to start typing.
struct TypingPainter : IuRttiPainter {
    QString keys;
    void RebuildRows() override {}
    void Refresh() override {}
    void RestoreFocused(const QString&, bool) override {}
    void ModalEdit(QChar key, QWidget*) override { keys += key; }
    TuPropertyRec* FocusedRecord() const override { return nullptr; }
};

TEST(Designer, OnlyTypedCharactersStartAnEditorsTyping) {
    TuPropertiesManager manager;
    TypingPainter painter;
    manager.SetActivePainter(&painter);
    DesignedForm f;
    QWidget& a = f.Add(c::TuImage(), {10, 10, 40, 40}, "Logo");
    TCustomDesigner& d = f.Design();
    d.SetPropertiesManager(&manager);
    Click(a);
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_C, Qt::ControlModifier},
        {Qt::Key_Tab, {}},
        {Qt::Key_Return, {}},
        {Qt::Key_Escape, {}},
        {Qt::Key_Backspace, {}},
        {Qt::Key_X, Qt::AltModifier},
        {Qt::Key_B, {}},
        {Qt::Key_5, {}},
    };
    for (const auto& [key, mods] : keys)
        QTest::keyClick(&a, key, mods);
    EXPECT_EQ(painter.keys, QStringLiteral("b5"));
    d.SetPropertiesManager(nullptr);
}

// A component that is no control, as the designer shows it by an icon.
class Timer : public QObject, public skin::TuComponent {
public:
    using QObject::QObject;
    const skin::ClassInfo& Class() const override {
        // Static, because the caller gets a reference that must outlive the call.
        static const skin::ClassInfo c{"TTimer", nullptr};
        return c;
    }
};

TEST(Designer, ComponentsThatAreNoControlsShowAsIcons) {
    DesignedForm f;
    auto* timer = new Timer(f.form.get()); // owned by the form
    timer->setObjectName("Timer1");
    SetDesignInfo(*timer, {40, 60});
    auto* hidden = new Timer(f.form.get());
    hidden->setObjectName("Hidden");
    // Built here instead of through the form helper, because the creation hook must be set before
    // Design makes the icons. Returning false from the hook keeps the component but gives it no
    // icon.
    auto d = std::make_unique<TCustomDesigner>();
    d->OnNonVisbleComponentCreate = [](QObject* c) { return c->objectName() != "Hidden"; };
    d->Design(*f.form);
    const auto icons = f.form->findChildren<TNonVisibleComponentDesgn*>();
    ASSERT_EQ(icons.size(), 1);
    TNonVisibleComponentDesgn& icon = *icons.front();
    EXPECT_EQ(icon.geometry(), QRect(40, 60, 28, 28));
    EXPECT_EQ(icon.ComponentName()->Name(), "Timer1");
    // The caption sits right under the icon: 60 + 28 = 88, and 64 + 28 = 92 after the drag.
    EXPECT_EQ(icon.ComponentName()->y(), 88);

    Click(icon, {5, 5});
    EXPECT_EQ(d->GetSelection(0), timer);
    const QPoint g = icon.mapToGlobal(QPoint(5, 5));
    Press(icon, {5, 5});
    DragTo(icon, g + QPoint(10, 4));
    ReleaseAt(icon, g + QPoint(10, 4));
    // A component without a window keeps its design position in one integer, y in the high 16 bits
    // and x in the low: (40, 60) moved by (10, 4) gives y 64 and x 50.
    EXPECT_EQ(DesignInfo(*timer), (64 << 16) | 50);
    EXPECT_EQ(icon.ComponentName()->y(), 92);

    d->SetPropertyValue({timer}, "Name", std::string("Clock"));
    EXPECT_EQ(icon.ComponentName()->Name(), "Clock");
    d->QuitDesign();
    EXPECT_TRUE(f.form->findChildren<TNonVisibleComponentDesgn*>().isEmpty());
}

// Logs each call as a sign and a name: + inserted, x deleted, = selected, with "-" for a null
// component.
struct Recorder : IComponentsMonitor {
    QStringList events;
    static QString Name(QObject* c) { return c ? c->objectName() : QStringLiteral("-"); }
    void ComponentInserted(QObject* c) override { events << "+" + Name(c); }
    void ComponentDeleted(QObject* c) override { events << "x" + Name(c); }
    void ComponentSelected(QObject* c) override { events << "=" + Name(c); }
};

TEST(Designer, MonitorsHearOfInsertsSelectionsAndDeletions) {
    DesignedForm f;
    QWidget& a = f.Add(c::TuImage(), {10, 10, 40, 40}, "a");
    TCustomDesigner& d = f.Design();
    Recorder monitor;
    d.RegisterComponentsMonitor(monitor);
    QObject* inserted = d.InsertNewComponent(c::TuCloseButton(), {100, 100});
    ASSERT_TRUE(inserted);
    EXPECT_EQ(inserted->objectName(), "uCloseButton1");
    Click(a, {2, 2}, Qt::LeftButton, Qt::ShiftModifier);
    Click(a, {2, 2}, Qt::LeftButton, Qt::ShiftModifier);
    d.Delete();
    d.UndoStack().undo();
    // the form is selected before the deleted component goes, so no one looks at it freed
    EXPECT_EQ(monitor.events,
              (QStringList{"+uCloseButton1", "=uCloseButton1", "=-", "=uCloseButton1", "=Form1",
                           "xuCloseButton1", "+uCloseButton1"}));
    d.UnRegisterComponentsMonitor(monitor);
}

// Records only opening, changes and closing; selection and insertion are ignored, so the click in
// the test below adds no entry.
struct Notified : IDesignNotification {
    QStringList heard;
    void ItemDeleted(IDesigner&, QObject*) override {}
    void ItemInserted(IDesigner&, QObject*) override {}
    void ItemsModified(IDesigner&) override { heard << "modified"; }
    void SelectionChanged(IDesigner&, const IDesignerSelections&) override {}
    void DesignerOpened(IDesigner&, bool) override { heard << "opened"; }
    void DesignerClosed(IDesigner&, bool) override { heard << "closed"; }
};

TEST(Designer, QuittingLeavesTheFormAsItWas) {
    DesignedForm f;
    auto& button = static_cast<QAbstractButton&>(f.Add(c::TuURLButton(), {10, 10, 60, 20}));
    Notified notified;
    // Registered before Design and removed after QuitDesign, or the opening and closing calls
    // would be missed.
    RegisterDesignNotification(notified);
    TCustomDesigner& d = f.Design();
    Click(button);
    QTest::keyClick(f.form.get(), Qt::Key_Right, Qt::ControlModifier);
    EXPECT_FALSE(VisibleHandles(*f.form).empty());
    d.QuitDesign();
    UnregisterDesignNotification(notified);
    EXPECT_EQ(notified.heard, (QStringList{"opened", "modified", "closed"}));
    // Counts hidden handles as well, so they must be gone and not just out of sight.
    EXPECT_TRUE(f.form->findChildren<THandlePoint*>().isEmpty());
    EXPECT_FALSE(skin::AsComponent(&button)->Designing());
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    Click(button);
    // The press reaches the button itself again, the reverse of what happens while it is designed.
    EXPECT_EQ(clicks, 1);
}

} // namespace
} // namespace kelp::designer::test
