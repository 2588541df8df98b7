/*
 * Looks up display names registered per class and property path, and checks which entry answers
 * when several could: the one for the most derived class, then the one registered last.
 */
#include "designer/presentation.h"
#include "skin/skin_classes.h"

#include <gtest/gtest.h>

namespace kelp::designer {
namespace {

namespace c = skin::classes;

QString Shown(const TuPresentationRegistry& r, const skin::ClassInfo& cls, std::string_view path) {
    const auto p = r.Find(cls, path);
    return p ? p->displayName : QStringLiteral("(none)");
}

TEST(Presentation, MostDerivedClassThenNewestWins) {
    TuPresentationRegistry r;
    r.Register(&c::TuImageButton(), "Left", {"按钮左边", TuEditorKind::Plain});
    // A null class is the fallback for classes with no closer entry, here TuForm.
    r.Register(nullptr, "Left", {"左边"});
    r.Register(&c::TControl(), "Left", {"控件左边"});
    EXPECT_EQ(Shown(r, c::TuStartBtton(), "Left"), "按钮左边");
    EXPECT_EQ(Shown(r, c::TuImage(), "left"), "控件左边");
    EXPECT_EQ(Shown(r, c::TuForm(), "Left"), "左边");
    EXPECT_EQ(Shown(r, c::TuForm(), "Top"), "(none)");
    r.Register(&c::TControl(), "Left", {"新左边"});
    EXPECT_EQ(Shown(r, c::TuImage(), "Left"), "新左边");
    EXPECT_EQ(Shown(r, c::TuImageButton(), "Left"), "按钮左边");
}

TEST(Presentation, KeepsEditorKindAndVisibilityByPath) {
    TuPresentationRegistry r;
    r.Register(&c::TuLable(), "Font.Color", {"字体颜色", TuEditorKind::Color});
    r.Register(&c::TuImage(), "Picture", {"图片", TuEditorKind::Picture});
    r.Register(&c::TControl(), "HelpKeyword", {{}, TuEditorKind::Plain, false});
    // Registered for TuLable, found for TuInfLable and in another letter case. The shorter path
    // Font, tried below, does not match the entry for Font.Color.
    const auto color = r.Find(c::TuInfLable(), "font.color");
    ASSERT_TRUE(color);
    EXPECT_EQ(color->editor, TuEditorKind::Color);
    EXPECT_FALSE(r.Find(c::TuLable(), "Font"));
    EXPECT_FALSE(r.Find(c::TuImage(), "HelpKeyword")->visible);
    EXPECT_FALSE(r.Find(c::TuLable(), "Picture"));
}

} // namespace
} // namespace kelp::designer
