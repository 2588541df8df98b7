/*
 * Checks the table that gives skin properties their Chinese row names and editor kinds, together
 * with two helpers: the filter that decides whether a row name is shown, and the mapping between
 * URLKind identifiers and their Chinese texts. The table test fills a registry of its own and
 * looks up pairs of class and property path, so it needs no form or inspector.
 */
#include "skin/skin_classes.h"
#include "studio/inspector/skin_presentation.h"

#include <gtest/gtest.h>

namespace kelp::studio {
namespace {

namespace c = skin::classes;
using designer::TuEditorKind;

TEST(SkinPresentation, MostSpecificRowNamesEachProperty) {
    designer::TuPresentationRegistry r;
    RegisterSkinPresentation(r);
    struct Case {
        const skin::ClassInfo& cls;
        const char* path;
        const char* name;
        TuEditorKind editor;
    };
    // The same path can give a different name by class: Picture is 图片 on TuImage but 正常状态图片 on
    // TuURLButton.
    const Case cases[] = {
        {c::TuImage(), "Left", "左边距", TuEditorKind::Plain},
        {c::TuImage(), "Stretch", "拉伸", TuEditorKind::CheckBox},
        {c::TuImage(), "Picture", "图片", TuEditorKind::Picture},
        // the buttons' own picture rows win over the one for any picture
        {c::TuURLButton(), "Picture", "正常状态图片", TuEditorKind::Picture},
        {c::TuStartBtton(), "pictureDOWN", "鼠标按下时显示图片", TuEditorKind::Picture},
        {c::TuURLButton(), "URLKind", "功能链接类型", TuEditorKind::ValueList},
        {c::TuInfLable(), "Caption", "标签内容", TuEditorKind::Plain},
        {c::TuInfLable(), "Font", "字体设置", TuEditorKind::Font},
        {c::TuServerCombobox(), "BevelKind", "斜面样式", TuEditorKind::ValueList},
        {c::TuServerCombobox(), "Color", "背景色", TuEditorKind::Color},
        {c::TuForm(), "Name", "名称", TuEditorKind::Plain},
        {c::TuForm(), "AlphaBlend", "透明显示", TuEditorKind::CheckBox},
        {c::TuForm(), "TransparentColorValue", "透明色", TuEditorKind::Color},
        {c::TuForm(), "AlphaBlendValue", "透明度", TuEditorKind::Plain},
        {c::TuAllProgressBar(), "Style", "进度条样式", TuEditorKind::ValueList},
        {c::TuCurProgressBar(), "BackgroundColor", "背景色", TuEditorKind::Color},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.cls.name + "." + k.path);
        const auto found = r.Find(k.cls, k.path);
        // found is dereferenced below, so a missing row has to end the test here.
        ASSERT_TRUE(found);
        EXPECT_EQ(found->displayName, QString::fromUtf8(k.name));
        EXPECT_EQ(found->editor, k.editor);
        EXPECT_TRUE(found->visible);
    }
    // what no skin editor names stays unregistered, so keeps its English name
    EXPECT_FALSE(r.Find(c::TuImage(), "Hint"));
    EXPECT_FALSE(r.Find(c::TuImage(), "Font.Color"));
    EXPECT_FALSE(r.Find(c::TuLable(), "Transparent"));
}

TEST(SkinPresentation, RowFilterHidesNamesBeginningWithAnAsciiLetter) {
    EXPECT_FALSE(IsShownRowName(QStringLiteral("Left")));
    // The first character alone decides, and only an ASCII letter hides the row: z宽 is hidden
    // despite its Chinese character, while Ä, a digit and an underscore pass.
    EXPECT_FALSE(IsShownRowName(QStringLiteral("z宽")));
    EXPECT_TRUE(IsShownRowName(QStringLiteral("宽")));
    EXPECT_TRUE(IsShownRowName(QStringLiteral("_Tag")));
    EXPECT_TRUE(IsShownRowName(QStringLiteral("1st")));
    EXPECT_TRUE(IsShownRowName(QStringLiteral("Ärger")));
}

TEST(SkinPresentation, LinkKindTextsMapBothWays) {
    EXPECT_EQ(URLKindTexts(),
              (QStringList{QStringLiteral("自定义网址"), QStringLiteral("访问主页"),
                           QStringLiteral("访问充值页面"), QStringLiteral("访问联系页面")}));
    EXPECT_EQ(URLKindText(QStringLiteral("ukPayPage")), QStringLiteral("访问充值页面"));
    EXPECT_EQ(URLKindFromText(QStringLiteral("访问主页")), QStringLiteral("ukHomePage"));
    // The text must match exactly. A trailing space makes it unknown, and so does passing the
    // identifier itself; unknown text falls back to ukCustom.
    EXPECT_EQ(URLKindFromText(QStringLiteral("访问主页 ")), QStringLiteral("ukCustom"));
    EXPECT_EQ(URLKindFromText(QStringLiteral("ukHomePage")), QStringLiteral("ukCustom"));
}

} // namespace
} // namespace kelp::studio
