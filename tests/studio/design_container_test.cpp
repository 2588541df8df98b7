/*
 * Tests the surface that hosts a form under design and the drop-down that lists its components.
 * Both fixtures own a designed form and, declared after it, the widget under test, so the widget
 * is destroyed first. The surface tests send mouse and key events and then read the form's
 * geometry, the scroll offset, the undo stack or grabbed pixels. The list tests change the form
 * through its designer, or behind its back, and compare the entries with the components the form
 * really has.
 */
#include "designer_test_util.h"
#include "skin/skin_classes.h"
#include "studio/component_list.h"
#include "studio/form_design_container.h"

#include <QAbstractItemView>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kelp::studio {
namespace {

namespace c = skin::classes;
using designer::test::SendMouse;
using Zone = TFormDesignContainer::TSizeZone;

// The form's resize as the main window makes it: both client sizes in one undoable step.
void ResizeAsHost(designer::TCustomDesigner& designer, QWidget& form, QSize size) {
    // The macro folds both property changes into one entry, so a single undo restores width and
    // height together and the stack index grows by one.
    designer.UndoStack().beginMacro(QStringLiteral("窗体大小"));
    designer.SetPropertyValue({&form}, "ClientWidth", std::int64_t{size.width()});
    designer.SetPropertyValue({&form}, "ClientHeight", std::int64_t{size.height()});
    designer.UndoStack().endMacro();
}

// Shows a 600 by 400 surface that has no form until a test calls Host(). Tests that need a big
// form resize it first, so that the scroll range is already right when the form is taken in.
class SurfaceTest : public ::testing::Test {
protected:
    SurfaceTest() {
        surface.resize(600, 400);
        surface.show();
    }

    // Starts the design before the surface takes the form, and returns the designer for tests that
    // watch its selection or undo stack. The form still belongs to the fixture.
    designer::TCustomDesigner& Host() {
        designer::TCustomDesigner& d = form.Design();
        surface.SetForm(form.form.get());
        return d;
    }
    QWidget& Viewport() { return *surface.viewport(); }
    // The form's bottom right corner on the viewport, as the surface shows it now.
    QPoint Corner() {
        // Origin less scroll offset plus size: for the 400 by 300 form, unscrolled, (35 + 400, 31
        // + 300) = (435, 331). That is one pixel beyond the form's last row and column, so offset
        // 0 already lies outside it.
        return surface.FormOrigin() - surface.ScrollPos() +
               QPoint(form.form->width(), form.form->height());
    }
    void Press(QPoint at) { SendMouse(Viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton); }
    void Move(QPoint at) {
        // A move has no button of its own but reports those held down. The left one is reported
        // just while a drag runs, so the same helper serves for hovering and for dragging.
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(Viewport().mapToGlobal(at)),
                         Qt::NoButton, surface.IsDragging() ? Qt::LeftButton : Qt::NoButton, {});
        QApplication::sendEvent(&Viewport(), &move);
    }
    void Release(QPoint at) {
        SendMouse(Viewport(), QEvent::MouseButtonRelease, at, Qt::LeftButton);
    }

    designer::test::DesignedForm form;
    // after the form: it goes first and hands the form back
    TFormDesignContainer surface;
};

TEST_F(SurfaceTest, FormSitsAtTheOriginTheRulersAndFrameLeave) {
    Host();
    EXPECT_EQ(surface.RulerWidth(), QPoint(27, 23));
    EXPECT_EQ(form.form->parentWidget(), surface.viewport());
    EXPECT_TRUE(form.form->isVisible());
    struct Case {
        bool ruler, frame;
        QPoint origin;
    };
    // The origin is the ruler size plus the frame size on each axis: 27 + 8 = 35 and 23 + 8 = 31
    // with both shown. A hidden part adds nothing.
    for (const Case& c : {Case{true, true, {35, 31}}, Case{false, true, {8, 8}},
                          Case{false, false, {0, 0}}, Case{true, false, {27, 23}}}) {
        surface.SetShowRuler(c.ruler);
        surface.SetShowFrame(c.frame);
        EXPECT_EQ(surface.FormOrigin(), c.origin) << c.ruler << c.frame;
        EXPECT_EQ(form.form->pos(), c.origin) << c.ruler << c.frame;
    }
    surface.SetShowRuler(true);
    surface.SetShowFrame(true);
    surface.SetFrameSize(0); // ignored
    surface.SetFrameSize(-3);
    // Zero and negative sizes leave the old value standing. The 12 set next is accepted and moves
    // the form to 27 + 12 = 39 and 23 + 12 = 35.
    EXPECT_EQ(surface.FrameSize(), 8);
    surface.SetFrameSize(12);
    EXPECT_EQ(form.form->pos(), QPoint(39, 35));
}

TEST_F(SurfaceTest, BarsAreHiddenWithoutAFormAndDeadForASmallOne) {
    EXPECT_FALSE(surface.horizontalScrollBar()->isVisible());
    EXPECT_FALSE(surface.verticalScrollBar()->isVisible());
    EXPECT_EQ(surface.ScrollRange(), QPoint(0, 0));
    Host(); // 400 by 300 in 600 by 400
    for (QScrollBar* bar : {surface.horizontalScrollBar(), surface.verticalScrollBar()}) {
        EXPECT_TRUE(bar->isVisible());
        EXPECT_FALSE(bar->isEnabled());
    }
    EXPECT_EQ(surface.ScrollRange(), QPoint(0, 0));
    // With a range of 0 on both axes the request is cut back to 0, so a form that fits cannot be
    // pushed off its origin.
    surface.SetScrollPos({50, 50});
    EXPECT_EQ(surface.ScrollPos(), QPoint(0, 0));
    EXPECT_EQ(form.form->pos(), QPoint(35, 31));
    // handed back: a hidden window again, and the bars go
    surface.SetForm(nullptr);
    EXPECT_EQ(form.form->parentWidget(), nullptr);
    EXPECT_FALSE(form.form->isVisible());
    EXPECT_FALSE(surface.horizontalScrollBar()->isVisible());
}

TEST_F(SurfaceTest, ABigFormScrollsWithinItsRange) {
    form.form->resize(1000, 800);
    Host();
    const QSize client = surface.viewport()->size();
    // Origin plus form size, less the visible client area, plus 20 pixels of room past the form's
    // far edges. The client size is read from the viewport because bars and borders take their
    // share of the 600 by 400.
    const QPoint range(35 + 1000 - client.width() + 20, 31 + 800 - client.height() + 20);
    ASSERT_EQ(surface.ScrollRange(), range);
    QScrollBar& h = *surface.horizontalScrollBar();
    QScrollBar& v = *surface.verticalScrollBar();
    EXPECT_TRUE(h.isEnabled());
    EXPECT_EQ(h.maximum(), range.x());
    // The page step sets the length of the bar's thumb, here one visible height. It does not set
    // the distance of a page command, which is 10 as checked below.
    EXPECT_EQ(v.pageStep(), client.height());

    // Each axis is clamped by itself: 5000 falls to the maximum, and in the next request -4 rises
    // to 0 while 7 is kept. Bars, offset and form position must agree afterwards.
    surface.SetScrollPos({5000, 5000});
    EXPECT_EQ(surface.ScrollPos(), range);
    EXPECT_EQ(form.form->pos(), QPoint(35, 31) - range);
    EXPECT_EQ(h.value(), range.x());
    surface.SetScrollPos({-4, 7});
    EXPECT_EQ(surface.ScrollPos(), QPoint(0, 7));

    // the bars' own commands: a line is 1, a page 10, the ends the range
    h.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(surface.ScrollPos(), QPoint(1, 7));
    // The vertical offset goes 7, 17, back to 7, then 6, while the horizontal one stays at 1.
    v.triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(surface.ScrollPos(), QPoint(1, 17));
    v.triggerAction(QAbstractSlider::SliderPageStepSub);
    v.triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(surface.ScrollPos(), QPoint(1, 6));
    h.triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(surface.ScrollPos(), QPoint(range.x(), 6));
    EXPECT_EQ(form.form->pos(), QPoint(35 - range.x(), 31 - 6));

    // a larger surface leaves less to scroll: the offset follows
    surface.resize(1200, 400);
    // The form needs 35 + 1000 + 20 = 1055 pixels across, which now fit, so the horizontal offset
    // drops from its maximum to 0. The height has not changed, so the 6 stays and the form sits at
    // 31 - 6 = 25.
    EXPECT_EQ(surface.ScrollRange().x(), 0);
    EXPECT_EQ(surface.ScrollPos(), QPoint(0, 6));
    EXPECT_FALSE(h.isEnabled());
    EXPECT_EQ(form.form->pos(), QPoint(35, 25));
}

TEST_F(SurfaceTest, TogglingTheRulersScrollsBackAndMovesTheForm) {
    form.form->resize(1000, 800);
    Host();
    surface.SetScrollPos({50, 40});
    // Scrolled, the form stands at (-15, -9). Hiding the rulers changes the origin, and the offset
    // goes back to 0 with it, which leaves the form at the bare frame width of 8.
    ASSERT_EQ(form.form->pos(), QPoint(35 - 50, 31 - 40));
    surface.SetShowRuler(false);
    EXPECT_EQ(surface.ScrollPos(), QPoint(0, 0));
    EXPECT_EQ(form.form->pos(), QPoint(8, 8));
    surface.SetScrollPos({30, 30});
    surface.SetShowFrame(false);
    EXPECT_EQ(surface.ScrollPos(), QPoint(0, 0));
    EXPECT_EQ(form.form->pos(), QPoint(0, 0));
}

TEST_F(SurfaceTest, EdgeZonesReachFivePixelsOutside) {
    form.form->resize(1000, 800);
    Host();
    const QSize client = surface.viewport()->size();
    // the corner scrolled into view, so the offsets take part
    surface.SetScrollPos({1000 - client.width() + 100, 800 - client.height() + 100});
    ASSERT_GT(surface.ScrollPos().x(), 0);
    const QPoint corner = Corner();
    struct Case {
        QPoint offset; // from the corner
        Zone zone;
    };
    // An edge zone covers offsets 0 to 5; -1 is still the form and 6 is too far. Where both edges
    // match, the corner wins. Along the edge the first pixel is left out: with a height of 800,
    // -799 hits the right edge and -800, level with the form's top row, does not.
    const Case cases[] = {
        {{0, -50}, Zone::Right},   {{5, -50}, Zone::Right},  {{6, -50}, Zone::None},
        {{-1, -50}, Zone::None},   {{-50, 0}, Zone::Bottom}, {{-50, 5}, Zone::Bottom},
        {{-50, 6}, Zone::None},    {{5, 5}, Zone::Corner},   {{0, 0}, Zone::Corner},
        {{3, 2}, Zone::Corner},    {{5, -799}, Zone::Right}, {{5, -800}, Zone::None},
        {{-999, 5}, Zone::Bottom}, {{-1000, 5}, Zone::None},
    };
    for (const Case& c : cases) {
        const QPoint at = corner + c.offset;
        EXPECT_EQ(surface.SizeZone(at), c.zone) << c.offset.x() << "," << c.offset.y();
        // No button is held, so this is a plain hover; the cursor must follow the zone, and go
        // back to the arrow outside the zones.
        Move(at);
        const Qt::CursorShape cursor = c.zone == Zone::Corner   ? Qt::SizeFDiagCursor
                                       : c.zone == Zone::Right  ? Qt::SizeHorCursor
                                       : c.zone == Zone::Bottom ? Qt::SizeVerCursor
                                                                : Qt::ArrowCursor;
        EXPECT_EQ(surface.viewport()->cursor().shape(), cursor)
            << c.offset.x() << "," << c.offset.y();
    }
}

TEST_F(SurfaceTest, PressSixPixelsRightStartsNoDragFivePixelsDoes) {
    Host();
    const QPoint corner = Corner();
    Press(corner + QPoint(6, -100));
    EXPECT_FALSE(surface.IsDragging());
    Release(corner + QPoint(6, -100));

    Press(corner + QPoint(5, -100));
    EXPECT_TRUE(surface.IsDragging());
    // The mouse travels 20 across and 40 down from the press. The right zone takes the 20, giving
    // 420, and ignores the 40.
    Move(corner + QPoint(25, -60)); // only the right edge follows
    EXPECT_EQ(form.form->size(), QSize(420, 300));
    Release(corner + QPoint(25, -60));
    EXPECT_FALSE(surface.IsDragging());
    EXPECT_EQ(form.form->size(), QSize(420, 300)); // no host hook: the size stays
}

TEST_F(SurfaceTest, APressBelowRightOfTheCornerDragsBothEdges) {
    Host();
    const QPoint press = Corner() + QPoint(5, 4);
    Press(press);
    ASSERT_TRUE(surface.IsDragging());
    // The size changes by the distance travelled, not to the mouse position: 400 + 30 and 300 -
    // 40. Pressing a few pixels outside the corner therefore causes no jump.
    Move(press + QPoint(30, -40));
    EXPECT_EQ(form.form->size(), QSize(430, 260));
    EXPECT_EQ(form.form->pos(), QPoint(35, 31));
    // never below the least size, however far the mouse goes
    Move(press - QPoint(900, 900));
    EXPECT_EQ(form.form->size(),
              QSize(TFormDesignContainer::kMinDragSize, TFormDesignContainer::kMinDragSize));
    Release(press - QPoint(900, 900));
}

TEST_F(SurfaceTest, ADragEndsAsOneUndoableStepThroughTheHost) {
    designer::TCustomDesigner& designer = Host();
    std::vector<QSize> asked;
    // Stands in for the main window. The surface restores the old size before it calls, so the
    // designer records the change from 400 by 300 and undo has the right size to go back to.
    surface.OnFormResized = [&](QSize size) {
        // the form is back at its old size when the host is asked
        EXPECT_EQ(form.form->size(), QSize(400, 300));
        asked.push_back(size);
        ResizeAsHost(designer, *form.form, size);
    };
    const int before = designer.UndoStack().index();
    const QPoint press = Corner() + QPoint(2, 2);
    Press(press);
    // Each move is measured from the press, not from the move before: after 10 and then 40 the
    // width is 440, not 450. The host hears of the final size alone.
    Move(press + QPoint(10, 10));
    Move(press + QPoint(40, 20));
    Release(press + QPoint(40, 20));
    ASSERT_EQ(asked, std::vector<QSize>{QSize(440, 320)});
    EXPECT_EQ(form.form->size(), QSize(440, 320));
    EXPECT_EQ(designer.UndoStack().index(), before + 1);
    EXPECT_FALSE(designer.UndoStack().isClean());
    designer.UndoStack().undo();
    EXPECT_EQ(form.form->size(), QSize(400, 300));
    designer.UndoStack().redo();
    EXPECT_EQ(form.form->size(), QSize(440, 320));

    // a press and release in place changes nothing and asks nothing
    Press(Corner() + QPoint(1, 1));
    Release(Corner() + QPoint(1, 1));
    // The size has not changed, so the host is not called and no empty step lands on the undo
    // stack.
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(designer.UndoStack().index(), before + 1);
}

TEST_F(SurfaceTest, AFormFreedWhileHostedIsForgotten) {
    Host();
    const QPoint press = Corner() + QPoint(2, 2);
    Press(press);
    ASSERT_TRUE(surface.IsDragging());
    // The designer goes before the form it designs. The form then dies in the middle of a drag,
    // and the surface has to drop both its pointer and the drag, or the move and release below
    // would reach a deleted widget.
    form.designer.reset();
    form.form.reset();
    EXPECT_EQ(surface.Form(), nullptr);
    EXPECT_FALSE(surface.IsDragging());
    EXPECT_FALSE(surface.verticalScrollBar()->isVisible());
    Move(press + QPoint(10, 10)); // nothing left to size
    Release(press + QPoint(10, 10));
    EXPECT_EQ(surface.SizeZone(press), Zone::None);
}

TEST_F(SurfaceTest, KeysOfTheFocusedSurfaceReachTheDesigner) {
    QWidget& image = form.Add(c::TuImage(), {10, 20, 50, 40});
    designer::TCustomDesigner& designer = Host();
    surface.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&surface));
    EXPECT_TRUE(surface.hasFocus()); // taken with the form
    designer.Select({&image});
    int keyDowns = 0;
    QObject::connect(&designer, &designer::TCustomDesigner::keyDown,
                     [&](QWidget* sender, QKeyEvent*) {
                         // The keys are typed into the surface, yet the designer is told that the
                         // form sent them.
                         EXPECT_EQ(sender, form.form.get());
                         ++keyDowns;
                     });
    const int before = designer.UndoStack().index();
    QTest::keyClick(&surface, Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(&surface, Qt::Key_Down, Qt::ShiftModifier);
    // Ctrl with Right moved the picture one pixel, 10 to 11; Shift with Down made it one pixel
    // taller, 40 to 41.
    EXPECT_EQ(image.geometry(), QRect(11, 20, 50, 41));
    EXPECT_EQ(keyDowns, 2);
    // tab stays on the surface and goes to the designer too
    QTest::keyClick(&surface, Qt::Key_Tab);
    // Qt would normally use Tab to move the focus on, so the surface has to keep that key for the
    // designer.
    EXPECT_TRUE(surface.hasFocus());
    EXPECT_EQ(keyDowns, 3);
    QTest::keyClick(&surface, Qt::Key_Delete);
    EXPECT_EQ(designer.GetComponent(QStringLiteral("c1")), nullptr);
    EXPECT_GT(designer.UndoStack().index(), before);
}

TEST_F(SurfaceTest, AKeyTheFormLeavesIsNotSentToItTwice) {
    // no designer: the form ignores the key, which then climbs through the surface
    surface.SetForm(form.form.get());
    surface.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&surface));
    // Counts key presses that arrive at the form and returns false, so the events go on as if it
    // were not there.
    struct Counter : QObject {
        int keys = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            keys += event->type() == QEvent::KeyPress;
            return false;
        }
    } counter;
    form.form->installEventFilter(&counter);
    QTest::keyClick(&surface, Qt::Key_A);
    EXPECT_EQ(counter.keys, 1);
    form.form->setFocusPolicy(Qt::StrongFocus);
    form.form->setFocus();
    ASSERT_TRUE(form.form->hasFocus());
    QTest::keyClick(form.form.get(), Qt::Key_A);
    // This key starts at the form, which ignores it, and climbs to the surface. Passing it down
    // again would count it twice and give 3.
    EXPECT_EQ(counter.keys, 2);
}

// A pixel is ink when it is clearly darker than the white surface.
bool Ink(const QImage& image, int x, int y) {
    // The frame's grey 0x80 has a grey value of exactly 128 and so does not count as ink; ticks
    // and digits must be darker.
    return qGray(image.pixel(x, y)) < 128;
}

TEST_F(SurfaceTest, RulersFrameAndMarkersAreDrawnAroundTheForm) {
    // White is set first because Ink and the colour checks below compare against a white
    // background.
    surface.SetColor(Qt::white);
    Host();
    QImage shot = surface.viewport()->grab().toImage();
    // the top ruler: the long tick at the form's left edge, from y 21 up to y 3
    EXPECT_TRUE(Ink(shot, 35, 21));
    EXPECT_TRUE(Ink(shot, 35, 4));
    EXPECT_FALSE(Ink(shot, 35, 22));
    EXPECT_TRUE(Ink(shot, 40, 20));  // a short one, 5 pixels on
    EXPECT_FALSE(Ink(shot, 40, 14)); // ... and short
    // Ticks stand 5 pixels apart, so the tenth is at 35 + 50 = 85. It reaches y 14 but not 12,
    // between the short ticks and the long one.
    EXPECT_TRUE(Ink(shot, 85, 14));  // every tenth tick is half as long
    EXPECT_FALSE(Ink(shot, 85, 12));
    // the label "100" just right of its tick
    bool label = false;
    for (int y = 2; y < 16; ++y)
        for (int x = 139; x < 160; ++x)
            label = label || Ink(shot, x, y);
    EXPECT_TRUE(label);
    // the left ruler mirrors it
    EXPECT_TRUE(Ink(shot, 25, 31));
    EXPECT_TRUE(Ink(shot, 8, 31));
    // the hatch: white and grey pixels in turn
    const QPoint band(30, 100);
    // The point lies in the left frame band, x 27 to 34. The pixel to the right differs and the
    // one diagonally below it is equal again, which is what a chequered pattern gives.
    const QColor a = shot.pixelColor(band);
    const QColor b = shot.pixelColor(band + QPoint(1, 0));
    EXPECT_NE(a, b);
    EXPECT_TRUE(a == Qt::white || a == QColor(0x80, 0x80, 0x80));
    EXPECT_TRUE(b == Qt::white || b == QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(shot.pixelColor(band + QPoint(1, 1)), a);
    // markers: grey top left, white bottom right, outlined in black
    EXPECT_EQ(shot.pixelColor(31, 27), QColor(0x80, 0x80, 0x80));
    const QPoint corner = Corner();
    EXPECT_EQ(shot.pixelColor(corner + QPoint(4, 4)), QColor(Qt::white));
    EXPECT_EQ(shot.pixelColor(corner + QPoint(7, 7)), QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(corner.x() + 4, 27), QColor(0x80, 0x80, 0x80)); // top right

    // the frame goes while an edge is dragged
    Press(corner + QPoint(2, 2));
    shot = surface.viewport()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(band), QColor(Qt::white));
    Release(corner + QPoint(2, 2));

    // rulers and frame scroll with the form
    form.form->resize(1000, 800);
    // The form was resized directly, past the surface, so the range is worked out anew here before
    // a scroll offset is asked for.
    surface.AdjustScroll();
    surface.SetScrollPos({10, 0});
    shot = surface.viewport()->grab().toImage();
    EXPECT_TRUE(Ink(shot, 25, 17)); // the long tick of 0, 10 pixels left
    EXPECT_FALSE(Ink(shot, 35, 17));
}

// Lists a designed form with three named components. The list is attached after the design has
// begun, so the entries start out in the form's own order.
class ComponentListTest : public ::testing::Test {
protected:
    ComponentListTest() {
        image = &form.Add(c::TuImage(), {10, 10, 40, 40}, QStringLiteral("Logo"));
        label = &form.Add(c::TuLable(), {10, 60, 80, 20}, QStringLiteral("Title"));
        button = &form.Add(c::TuURLButton(), {10, 90, 60, 20}, QStringLiteral("Home"));
        designer = &form.Design();
        list.SetDesigner(designer);
        list.show();
    }

    QStringList Texts() const {
        QStringList out;
        for (int i = 0; i < list.count(); ++i)
            out << list.itemText(i);
        return out;
    }
    // The components of the form as the designer has them, root first.
    QStringList Expected() const {
        // Walks the form's children at all depths and keeps those that count as skin components,
        // so helper objects do not turn up in the expected names.
        QStringList out{form.form->objectName()};
        for (QObject* child : form.form->findChildren<QObject*>())
            if (skin::AsComponent(child))
                out << child->objectName();
        return out;
    }
    // Drops the order, for cases where undo may bring components back in another one. It also
    // hides duplicates, so the tests check the number of entries as well.
    static QSet<QString> AsSet(const QStringList& names) {
        return QSet<QString>(names.begin(), names.end());
    }
    // As the operator picks from the open drop-down.
    void Pick(int index) {
        // Goes through the real popup with a Return key, since setting the index from code would
        // not be a pick by the operator. The popup is closed if the key has left it open.
        list.showPopup();
        QAbstractItemView& view = *list.view();
        view.setCurrentIndex(view.model()->index(index, 0));
        QTest::keyClick(&view, Qt::Key_Return);
        if (view.isVisible())
            list.hidePopup();
    }

    designer::test::DesignedForm form;
    // The three widgets belong to the form and the designer to the fixture's form member; these
    // are plain pointers that go stale once a test frees their target.
    QWidget* image;
    QWidget* label;
    QWidget* button;
    designer::TCustomDesigner* designer;
    TuComponentList list;
};

TEST_F(ComponentListTest, ListsTheFormThenItsComponentsAndFollowsTheSelection) {
    EXPECT_EQ(Texts(), QStringList({QStringLiteral("Form1"), QStringLiteral("Logo"),
                                    QStringLiteral("Title"), QStringLiteral("Home")}));
    EXPECT_EQ(list.ComponentAt(0), form.form.get());
    EXPECT_EQ(list.ComponentAt(2), label);
    EXPECT_EQ(list.currentIndex(), 0); // the designer starts on the form
    designer->Select({label});
    EXPECT_EQ(list.currentIndex(), 2);
    designer->Select({label, button});
    // Several selected components have no single entry to show, so the list shows none.
    EXPECT_EQ(list.currentIndex(), -1);
    EXPECT_EQ(designer->SelectionCount(), 2); // the list's own move selects nothing
    designer->Select({button});
    EXPECT_EQ(list.currentIndex(), 3);
}

TEST_F(ComponentListTest, PickingAnEntrySelectsItsComponentAlone) {
    designer->Select({label, button});
    // The list has no current entry at this point, and the pick has to replace both selected
    // components with the form.
    Pick(0);
    ASSERT_EQ(designer->SelectionCount(), 1);
    EXPECT_EQ(designer->GetSelection(0), form.form.get());
    Pick(1);
    ASSERT_EQ(designer->SelectionCount(), 1);
    EXPECT_EQ(designer->GetSelection(0), image);
    EXPECT_EQ(list.currentIndex(), 1);
}

TEST_F(ComponentListTest, InsertDeleteUndoAndRedoKeepTheListRight) {
    QObject* made = designer->InsertNewComponent(c::TuImage(), {100, 100});
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Texts(), Expected());
    // A new component is selected at once, and the list has moved to it.
    EXPECT_EQ(list.currentIndex(), list.IndexOf(made));

    designer->Select({label, image});
    designer->Delete();
    // in the form's order, which puts a picture under the button as a saved skin does
    EXPECT_EQ(Texts(),
              QStringList({QStringLiteral("Form1"), made->objectName(), QStringLiteral("Home")}));
    EXPECT_EQ(list.currentIndex(), 0);
    designer->UndoStack().undo(); // the deleted come back
    // The form and four components: the three of the fixture and the inserted one. Redo takes two
    // away again, leaving 3; undoing both the deletion and the insertion ends at 4.
    EXPECT_EQ(Texts().size(), 5);
    EXPECT_EQ(AsSet(Texts()), AsSet(Expected()));
    designer->UndoStack().redo();
    EXPECT_EQ(Texts().size(), 3);
    designer->UndoStack().undo();
    designer->UndoStack().undo(); // and the insert goes
    EXPECT_EQ(AsSet(Texts()), AsSet(Expected()));
    EXPECT_EQ(Texts().size(), 4);
    // every entry is a live component of the form
    for (int i = 1; i < list.count(); ++i)
        EXPECT_EQ(list.ComponentAt(i)->parent(), form.form.get()) << i;
}

TEST_F(ComponentListTest, ARenameShowsAtOnceAndUndoesToo) {
    // The entry keeps its place and changes its text, and undo takes the same path back.
    designer->SetPropertyValue({label}, "Name", std::string("Caption1"));
    EXPECT_EQ(list.itemText(2), QStringLiteral("Caption1"));
    designer->UndoStack().undo();
    EXPECT_EQ(list.itemText(2), QStringLiteral("Title"));
    designer->SetPropertyValue({form.form.get()}, "Name", std::string("MainForm"));
    EXPECT_EQ(list.itemText(0), QStringLiteral("MainForm"));
}

TEST_F(ComponentListTest, AnotherDesignerOrAnEndedDesignLeavesNoStaleEntries) {
    list.SetDesigner(nullptr);
    EXPECT_EQ(list.count(), 0);
    designer->InsertNewComponent(c::TuImage(), {100, 100}); // no longer told
    EXPECT_EQ(list.count(), 0);
    list.SetDesigner(designer);
    EXPECT_EQ(Texts(), Expected());
    // Ending the design empties the list but does not detach it: the next Design() fills it again
    // without another SetDesigner call.
    designer->QuitDesign();
    EXPECT_EQ(list.count(), 0);
    designer->Design(*form.form); // designed again: listed again
    EXPECT_EQ(Texts(), Expected());
    form.designer.reset();
    EXPECT_EQ(list.count(), 0);
}

TEST_F(ComponentListTest, AComponentFreedBehindTheDesignersBackLosesItsEntry) {
    // The destructor takes the label out of its parent, so the form will not delete it a second
    // time.
    delete label; // owned by the form; freed here as a careless host might
    EXPECT_EQ(Texts(), QStringList({QStringLiteral("Form1"), QStringLiteral("Logo"),
                                    QStringLiteral("Home")}));
    // The button has moved up from row 3 to row 2. Picking it shows that the rows and the
    // components behind them have moved together.
    Pick(2);
    EXPECT_EQ(designer->GetSelection(0), button);
}

} // namespace
} // namespace kelp::studio
