// What the operator sees of components placed from the palette and moved on the form.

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

} // namespace
} // namespace kelp::studio
