#include "studio/inspector/skin_presentation.h"

#include "skin/skin_classes.h"

#include <QStringList>

#include <array>
#include <utility>

namespace kelp::studio {
namespace {

namespace c = skin::classes;
using designer::TuEditorKind;
using designer::TuPresentation;
using designer::TuPresentationRegistry;

struct Row {
    const char* path;
    const char* name;
    TuEditorKind editor;
};

void Add(TuPresentationRegistry& registry, const skin::ClassInfo* cls,
         std::initializer_list<Row> rows) {
    for (const Row& r : rows) {
        const QString name = QString::fromUtf8(r.name);
        registry.Register(cls, r.path, TuPresentation{name, r.editor, IsShownRowName(name)});
    }
}

constexpr std::array<std::pair<const char*, const char*>, 4> kURLKinds = {{
    {"ukCustom", "自定义网址"},
    {"ukHomePage", "访问主页"},
    {"ukPayPage", "访问充值页面"},
    {"ukContactPage", "访问联系页面"},
}};

} // namespace

bool IsShownRowName(const QString& displayName) {
    if (displayName.isEmpty())
        return true;
    const QChar first = displayName.front();
    return !((first >= u'A' && first <= u'Z') || (first >= u'a' && first <= u'z'));
}

bool IsPasswordRow(const QString& displayName) {
    return displayName == QStringLiteral("密码");
}

void RegisterSkinPresentation(TuPresentationRegistry& registry) {
    using K = TuEditorKind;
    const std::initializer_list<Row> controlRows = {
        {"Name", "名称", K::Plain},           {"Align", "对齐方式", K::ValueList},
        {"Cursor", "鼠标样式", K::ValueList}, {"Left", "左边距", K::Plain},
        {"Top", "顶边距", K::Plain},          {"Width", "宽", K::Plain},
        {"Height", "高", K::Plain},
    };
    // Our windowed controls keep these properties only where they have them, so the rows the
    // platform gave every windowed control sit on TControl and show where the property exists.
    const std::initializer_list<Row> windowedRows = {
        {"BevelInner", "内斜面样式", K::ValueList},
        {"BevelOuter", "外斜面样式", K::ValueList},
        {"BevelKind", "斜面样式", K::ValueList},
        {"Color", "背景色", K::Color},
    };
    // Any class: the picture and font rows follow the property's type, which only these
    // names carry in our tables; the buttons' own picture rows below are more specific.
    Add(registry, nullptr, {{"Picture", "图片", K::Picture}, {"Font", "字体设置", K::Font}});
    Add(registry, &c::TControl(), controlRows);
    Add(registry, &c::TControl(), windowedRows);
    // The form's table does not descend from TControl as the platform's form did, so it takes
    // the control and windowed rows itself; the platform's TCustomForm rows are TuCustomForm's.
    // A form stores its client size, not its outer one, so that is what its 宽 and 高 edit.
    Add(registry, &c::TForm(), controlRows);
    Add(registry, &c::TForm(), {{"ClientWidth", "宽", K::Plain}, {"ClientHeight", "高", K::Plain}});
    Add(registry, &c::TForm(), windowedRows);
    Add(registry, &c::TuCustomForm(),
        {{"AlphaBlend", "透明显示", K::CheckBox},
         {"TransparentColor", "对指定颜色透明", K::CheckBox},
         {"AutoSize", "自适应大小", K::CheckBox},
         {"TransparentColorValue", "透明色", K::Color},
         {"AlphaBlendValue", "透明度", K::Plain}});
    Add(registry, &c::TuImage(),
        {{"Center", "居中显示", K::CheckBox},
         {"Stretch", "拉伸", K::CheckBox},
         {"Transparent", "透明显示", K::CheckBox},
         {"AutoSize", "自适应大小", K::CheckBox}});
    Add(registry, &c::TuURLButton(),
        {{"URLKind", "功能链接类型", K::ValueList}, {"URL", "网址", K::Plain}});
    Add(registry, &c::TuLable(), {{"Caption", "标签内容", K::Plain}});
    Add(registry, &c::TuInfLable(), {{"Caption", "标签内容", K::Plain}});
    Add(registry, &c::TuTreeView(), {{"Color", "背景色", K::Color}});
    // The platform's TW7CustomProgressBar is our two progress bar classes.
    for (const skin::ClassInfo* bar : {&c::TuCurProgressBar(), &c::TuAllProgressBar()})
        Add(registry, bar,
            {{"BackgroundColor", "背景色", K::Color},
             {"Transparent", "透明显示", K::CheckBox},
             {"Style", "进度条样式", K::ValueList}});
    Add(registry, &c::TuImageButton(),
        {{"Picture", "正常状态图片", K::Picture},
         {"PictureHot", "获取焦时显示图片", K::Picture},
         {"PictureDown", "鼠标按下时显示图片", K::Picture},
         {"PictureDisabled", "禁用时显示图片", K::Picture}});
}

QString URLKindText(const QString& identifier) {
    for (const auto& [ident, text] : kURLKinds)
        if (identifier.compare(QLatin1String(ident), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(text);
    return identifier;
}

QString URLKindFromText(const QString& text) {
    for (const auto& [ident, shown] : kURLKinds)
        if (text.compare(QString::fromUtf8(shown), Qt::CaseInsensitive) == 0)
            return QLatin1String(ident);
    return QStringLiteral("ukCustom");
}

QStringList URLKindTexts() {
    QStringList out;
    for (const auto& kind : kURLKinds)
        out << QString::fromUtf8(kind.second);
    return out;
}

} // namespace kelp::studio
