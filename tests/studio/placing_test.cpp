// What the operator sees of components placed from the palette and moved on the form.

#include "designer/grab_handle.h"
#include "designer_test_util.h"
#include "skin/component.h"
#include "skin/form.h"
#include "skin/skin_classes.h"
#include "studio/main_window.h"
#include "studio/palette.h"

#include <QAction>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kelp::studio {
namespace {

namespace c = skin::classes;
using designer::test::Click;

class PlacingTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        window = std::make_unique<TFRMSkinStudio>(QStringLiteral(KELP_TEST_LOGIN), StudioPrompts(),
                                                  dir.filePath(QStringLiteral("SkinStudio.ini")));
        window->FormDesigner().ShowPopupEditor = false; // a menu would wait for a choice
        window->show();
        window->Action(QStringLiteral("actNew"))->trigger();
        Form().resize(640, 480);
    }

    skin::TuForm& Form() { return *window->SkinForm(); }
    designer::TCustomDesigner& Designer() { return window->FormDesigner(); }

    // Chooses cls on the palette and presses on the form at "at": the control placed.
    QWidget* Place(const skin::ClassInfo& cls, QPoint at) {
        TComponentPalette& palette = window->Palette();
        QListWidgetItem* item = palette.ItemOf(&cls);
        if (!item)
            return nullptr;
        QTest::mouseClick(palette.viewport(), Qt::LeftButton, {},
                          palette.visualItemRect(item).center());
        Click(Form(), at);
        if (Designer().SelectionCount() != 1)
            return nullptr;
        auto* placed = qobject_cast<QWidget*>(Designer().GetSelection(0));
        const skin::TuComponent* component = skin::AsComponent(placed);
        return placed != &Form() && component && &component->Class() == &cls ? placed : nullptr;
    }
    void Deselect() { Click(Form(), {Form().width() - 3, Form().height() - 3}); }

    QTemporaryDir dir;
    std::unique_ptr<TFRMSkinStudio> window;
};

// The smallest size at which a placed component is of use; a label must hold its caption.
struct Usable {
    const skin::ClassInfo& (*cls)();
    QSize minimum;
};

void PrintTo(const Usable& usable, std::ostream* out) {
    *out << usable.cls().name;
}

class PlacedComponentTest : public PlacingTest, public testing::WithParamInterface<Usable> {};

TEST_P(PlacedComponentTest, IsSeenAndUsableOnceDeselected) {
    const skin::ClassInfo& cls = GetParam().cls();
    const QImage empty = Form().grab().toImage();
    QWidget* placed = Place(cls, {40, 40});
    ASSERT_TRUE(placed) << cls.name;
    Deselect();
    ASSERT_EQ(Designer().GetSelection(0), &Form());
    const QRect bounds = placed->geometry();
    EXPECT_GE(bounds.width(), GetParam().minimum.width()) << cls.name;
    EXPECT_GE(bounds.height(), GetParam().minimum.height()) << cls.name;
    if (auto* label = qobject_cast<QLabel*>(placed)) {
        const QFontMetrics metrics(label->font());
        EXPECT_GE(bounds.width(),
                  metrics.horizontalAdvance(QString::fromStdString(cls.paletteCaption)));
        EXPECT_GE(bounds.height(), metrics.height());
    }
    ASSERT_TRUE(Form().rect().contains(bounds));

    // the form as the operator sees it: the component's place is no longer the bare form
    const QImage shown = Form().grab().toImage();
    int changed = 0;
    for (int y = bounds.top(); y <= bounds.bottom(); ++y)
        for (int x = bounds.left(); x <= bounds.right(); ++x)
            changed += shown.pixel(x, y) != empty.pixel(x, y);
    // at least its outline, dashed or not
    EXPECT_GE(changed, bounds.width() + bounds.height()) << cls.name;
    // and lines or text darker than the form, not a pale box that merely hides the grid
    int ink = 0;
    for (int y = bounds.top(); y <= bounds.bottom(); ++y)
        for (int x = bounds.left(); x <= bounds.right(); ++x)
            ink += qGray(shown.pixel(x, y)) < 200;
    EXPECT_GE(ink, std::min(bounds.width(), bounds.height())) << cls.name;
}

std::vector<Usable> PaletteClasses() {
    std::vector<Usable> all = {
        {c::TuStartBtton, {60, 24}},
        {c::TuMinimizeButton, {60, 24}},
        {c::TuCloseButton, {60, 24}},
        {c::TuURLButton, {60, 24}},
        {c::TuConfigButton, {60, 24}},
        {c::TuRegisterButton, {60, 24}},
        {c::TuChangePassButton, {60, 24}},
        {c::TuGetBackPassButton, {60, 24}},
        {c::TuLable, {24, 12}},
        {c::TuInfLable, {24, 12}},
        {c::TuImage, {48, 48}},
        {c::TuTreeView, {160, 160}},
        {c::TuServerCombobox, {100, 20}},
        {c::TuCurProgressBar, {100, 12}},
        {c::TuAllProgressBar, {100, 12}},
        {c::TuWebBrowser, {240, 160}},
    };
    return all;
}

INSTANTIATE_TEST_SUITE_P(EveryPaletteClass, PlacedComponentTest,
                         testing::ValuesIn(PaletteClasses()),
                         [](const testing::TestParamInfo<Usable>& info) {
                             return info.param.cls().name;
                         });

TEST_F(PlacingTest, EveryPaletteClassIsInTheTable) {
    std::vector<const skin::ClassInfo*> listed;
    for (const Usable& u : PaletteClasses())
        listed.push_back(&u.cls());
    for (const PaletteEntry& entry : PaletteEntries()) {
        if (!entry.componentClass)
            continue;
        EXPECT_NE(std::find(listed.begin(), listed.end(), entry.componentClass), listed.end())
            << entry.componentClass->name;
    }
}

TEST_F(PlacingTest, OutlinesAreForTheDesignerOnly) {
    QWidget* button = Place(c::TuStartBtton(), {40, 40});
    QWidget* label = Place(c::TuLable(), {40, 100});
    QWidget* image = Place(c::TuImage(), {200, 40});
    ASSERT_TRUE(button && label && image);
    Deselect();
    if (const QByteArray keep = qgetenv("KELP_STUDIO_SHOT_DIR"); !keep.isEmpty())
        Form().grab().save(QString::fromLocal8Bit(keep) + QStringLiteral("/placed-empty.png"));

    // the preview shows the skin as the launcher will: nothing where nothing was given
    skin::TuForm* preview = window->Preview();
    ASSERT_TRUE(preview);
    const QImage shown = preview->grab().toImage();
    const QRgb bare = shown.pixel(preview->width() - 2, preview->height() - 2);
    for (QWidget* placed : {button, label, image}) {
        int inked = 0;
        const QRect bounds = placed->geometry();
        for (int y = bounds.top(); y <= bounds.bottom(); ++y)
            for (int x = bounds.left(); x <= bounds.right(); ++x)
                inked += shown.pixel(x, y) != bare;
        EXPECT_EQ(inked, 0) << placed->objectName().toStdString();
    }

    // a caption is shown as the launcher shows it, without an outline
    auto* text = qobject_cast<QLabel*>(label);
    text->setText(QStringLiteral("欢迎"));
    const QImage captioned = Form().grab().toImage();
    label->hide();
    const QImage bareForm = Form().grab().toImage();
    for (const QPoint corner : {label->geometry().topRight(), label->geometry().bottomLeft()})
        EXPECT_EQ(captioned.pixel(corner), bareForm.pixel(corner));
}

// At least one pixel of the control in each axis of its parent's client area.
// The handle on the right edge of the one selected control.
designer::THandlePoint* RightHandle(QWidget& form) {
    for (auto* handle : form.findChildren<designer::THandlePoint*>())
        if (handle->isVisible() && handle->Direct() == designer::THandlePointDirect::hpdRight)
            return handle;
    return nullptr;
}

bool Reachable(const QWidget& control) {
    const QRect inside = control.geometry().intersected(control.parentWidget()->rect());
    return inside.width() >= 1 && inside.height() >= 1;
}

// QTest moves by points of the widget, which itself moves under the mouse: steer by the screen.
void MoveTo(QWidget& w, QPoint global) {
    QTest::mouseMove(&w, w.mapFromGlobal(global));
}
void ReleaseAt(QWidget& w, QPoint global) {
    QTest::mouseRelease(&w, Qt::LeftButton, {}, w.mapFromGlobal(global));
}

TEST_F(PlacingTest, AMoveDragKeepsTheControlsOnTheForm) {
    QWidget* image = Place(c::TuImage(), {40, 40});
    QWidget* button = Place(c::TuStartBtton(), {300, 300});
    ASSERT_TRUE(image && button);
    const QRect imageAt = image->geometry(), buttonAt = button->geometry();
    Click(*image, {5, 5}, Qt::LeftButton, Qt::ShiftModifier); // both selected
    ASSERT_EQ(Designer().SelectionCount(), 2);
    const QPoint grip = image->mapToGlobal(QPoint(5, 5));

    // far past each side; the group keeps its shape, the last one in stays at the edge
    const struct {
        QPoint by;
        QPoint moved; // of the group, from where it was
    } drags[] = {
        {{-5000, 0}, {-imageAt.right(), 0}},
        {{5000, 0}, {Form().width() - 1 - buttonAt.left(), 0}},
        {{0, -5000}, {0, -imageAt.bottom()}},
        {{0, 5000}, {0, Form().height() - 1 - buttonAt.top()}},
        {{-5000, 5000}, {-imageAt.right(), Form().height() - 1 - buttonAt.top()}},
    };
    for (const auto& drag : drags) {
        SCOPED_TRACE(testing::Message() << drag.by.x() << "," << drag.by.y());
        QTest::mousePress(image, Qt::LeftButton, {}, {5, 5});
        MoveTo(*image, grip + drag.by / 2);
        MoveTo(*image, grip + drag.by);
        ReleaseAt(*image, grip + drag.by);
        EXPECT_TRUE(Reachable(*image));
        EXPECT_TRUE(Reachable(*button));
        EXPECT_EQ(image->geometry(), imageAt.translated(drag.moved));
        EXPECT_EQ(button->geometry(), buttonAt.translated(drag.moved));
        // the step undone and redone is the clamped one
        const QRect dropped = image->geometry();
        Designer().UndoStack().undo();
        EXPECT_EQ(image->geometry(), imageAt);
        EXPECT_EQ(button->geometry(), buttonAt);
        Designer().UndoStack().redo();
        EXPECT_EQ(image->geometry(), dropped);
        Designer().UndoStack().undo();
    }

    // back from beyond the edge: the control waits for the mouse to come back to its grip
    QTest::mousePress(image, Qt::LeftButton, {}, {5, 5});
    MoveTo(*image, grip + QPoint(-5000, 0));
    MoveTo(*image, grip + QPoint(-imageAt.right() - 20, 0));
    EXPECT_EQ(image->x(), imageAt.x() - imageAt.right());
    MoveTo(*image, grip + QPoint(-imageAt.right() + 10, 0));
    EXPECT_EQ(image->x(), imageAt.x() - imageAt.right() + 10);
    ReleaseAt(*image, grip + QPoint(-imageAt.right() + 10, 0));
}

TEST_F(PlacingTest, CtrlArrowRunsStopWhereTheControlWouldLeaveTheForm) {
    QWidget* button = Place(c::TuCloseButton(), {4, 6});
    ASSERT_TRUE(button);
    const QRect placed = button->geometry();
    const int steps = std::max(Form().width(), Form().height()) + 50;
    const struct {
        Qt::Key key;
        QRect last;
    } runs[] = {
        {Qt::Key_Left, placed.translated(-placed.right(), 0)},
        {Qt::Key_Up, placed.translated(0, -placed.bottom())},
        {Qt::Key_Right, placed.translated(Form().width() - 1 - placed.left(), 0)},
        {Qt::Key_Down, placed.translated(0, Form().height() - 1 - placed.top())},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(testing::Message() << "key " << run.key);
        for (int i = 0; i < steps; ++i)
            QTest::keyClick(&Form(), run.key, Qt::ControlModifier);
        EXPECT_EQ(button->geometry(), run.last);
        EXPECT_TRUE(Reachable(*button));
        Designer().UndoStack().undo(); // a run is one step
        EXPECT_EQ(button->geometry(), placed);
    }
}

TEST_F(PlacingTest, ResizingLeavesTheControlOnTheForm) {
    QWidget* image = Place(c::TuImage(), {40, 40});
    ASSERT_TRUE(image);
    // mostly past the left edge, one column of it still on the form
    for (int i = 0; i < 40 + image->width() - 1; ++i)
        QTest::keyClick(&Form(), Qt::Key_Left, Qt::ControlModifier);
    ASSERT_EQ(image->geometry().right(), 0);
    ASSERT_EQ(image->width(), 105);
    const QRect before = image->geometry();
    designer::THandlePoint* right = RightHandle(Form());
    ASSERT_TRUE(right);
    QTest::mousePress(right, Qt::LeftButton, {}, {2, 2});
    QTest::mouseMove(right, {-60, 2});
    QTest::mouseRelease(right, Qt::LeftButton, {}, {-60, 2});
    EXPECT_TRUE(Reachable(*image));
    EXPECT_EQ(image->geometry(), before);
    // nor narrower from the keyboard
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(&Form(), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(image->geometry(), before);
}

TEST_F(PlacingTest, AHeldEdgeFollowsTheMouseAgainOnlyWhereItStopped) {
    QWidget* image = Place(c::TuImage(), {40, 40});
    ASSERT_TRUE(image);
    for (int i = 0; i < 40 + image->width() - 40; ++i)
        QTest::keyClick(&Form(), Qt::Key_Left, Qt::ControlModifier);
    ASSERT_EQ(image->geometry().right(), 39);
    designer::THandlePoint* right = RightHandle(Form());
    ASSERT_TRUE(right);
    const QPoint grab = right->mapToGlobal(QPoint(2, 2));
    auto moveTo = [right, grab](int dx) {
        QTest::mouseMove(right, right->mapFromGlobal(grab + QPoint(dx, 0)));
    };
    QTest::mousePress(right, Qt::LeftButton, {}, {2, 2});
    moveTo(-100); // the edge stops at the form's side, 39 pixels on
    EXPECT_EQ(image->geometry().right(), 0);
    moveTo(-59); // the mouse is still 20 pixels left of where the edge stopped
    EXPECT_EQ(image->geometry().right(), 0);
    moveTo(-29); // and past that point the edge follows it one for one
    EXPECT_EQ(image->geometry().right(), 10);
    QTest::mouseRelease(right, Qt::LeftButton, {}, right->mapFromGlobal(grab + QPoint(-29, 0)));
    EXPECT_TRUE(Reachable(*image));
}

} // namespace
} // namespace kelp::studio
