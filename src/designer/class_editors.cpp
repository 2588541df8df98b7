/*
 * Property editors for values that stand for objects: nested class properties, fonts and
 * references to components. Nested rows come from ListNestedProperties, which gets the objects to
 * list and the path prefix for their properties. A font edit reads the current sub-values into a
 * QFont, asks a chooser or the dialog for another, and writes back the differences as one edit
 * group. References travel as names: read as text, resolved through the designer, and written as
 * an identifier or as an empty value for nil. Without a designer, font writes go straight to the
 * property setters and references do not resolve.
 */
#include "designer/class_editors.h"

#include "designer/list_properties.h"
#include "skin/component.h"
#include "skin/types.h"

#include <QApplication>
#include <QFontInfo>

#include <algorithm>

namespace kelp::designer {
namespace {

using A = TPropertyAttribute;

// Built on first use, so it is ready however early it is called. It is returned by reference
// because SetFontChooser assigns to the same object ChooseFont reads.
TFontChooser& FontChooser() {
    static TFontChooser chooser;
    return chooser;
}

std::optional<TFontChoice> ChooseFont(const TFontChoice& initial) {
    if (FontChooser())
        return FontChooser()(initial);
    return TFontColorDialog::Execute(initial, QApplication::activeWindow());
}

// QFont gives a pixel size of -1 when the size was set in points; QFontInfo then supplies the size
// in pixels, so that two fonts can be compared in one unit.
int PixelSize(const QFont& font) {
    return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
}

// The members come in a fixed order, which lets Edit compare two styles as plain lists: a bold
// underlined font gives fsBold, fsUnderline whichever was set first.
skin::SetValue StyleOf(const QFont& font) {
    skin::SetValue style;
    if (font.bold())
        style.members.push_back("fsBold");
    if (font.italic())
        style.members.push_back("fsItalic");
    if (font.underline())
        style.members.push_back("fsUnderline");
    if (font.strikeOut())
        style.members.push_back("fsStrikeOut");
    return style;
}

// A colour as the stream stores it: 0x00BBGGRR.
std::int64_t StoredColor(const QColor& color) {
    // Red goes into the low byte, and alpha is dropped. Red 255, green 128, blue 0 gives 255 +
    // 32768 = 33023, which is 0x000080FF.
    return static_cast<std::int64_t>(color.red()) | (color.green() << 8) | (color.blue() << 16);
}

// Ends the group of edits it began, however the edits end.
class TEditGroup {
public:
    // A null designer makes the group do nothing, so Edit need not test for one.
    TEditGroup(IDesigner* designer, const QString& text)
        : designer_(designer) {
        if (designer_)
            designer_->BeginEditGroup(text);
    }
    ~TEditGroup() {
        if (designer_)
            designer_->EndEditGroup();
    }
    // A copy would end the same group a second time.
    TEditGroup(const TEditGroup&) = delete;
    TEditGroup& operator=(const TEditGroup&) = delete;

private:
    IDesigner* designer_;
};

} // namespace

void SetFontChooser(TFontChooser chooser) {
    FontChooser() = std::move(chooser);
}

TPropertyAttributes TClassProperty::OwnAttributes() const {
    return {A::paSubProperties, A::paMultiSelect, A::paReadOnly};
}

// A class named TFont shows as (TFont); a type without class information shows its own name
// instead.
QString TClassProperty::ValueText() const {
    const skin::ClassInfo* cls = GetPropType()->classType;
    return QStringLiteral("(%1)").arg(
        QString::fromStdString(cls ? cls->name : GetPropType()->name));
}

// Each selected object yields a target with the same instance but the nested class, and a prefix
// ending in a dot, so Name below Font is addressed as Font.Name. If one of the objects has no
// nested class, no rows are listed.
void TClassProperty::GetProperties(const TGetPropProc& proc) const {
    std::vector<TPropTarget> targets;
    for (const TInstProp& p : FPropList) {
        if (!p.propInfo->type->classType)
            return;
        targets.push_back({p.instance, p.propInfo->type->classType, p.path + "."});
    }
    ListNestedProperties(targets, FDesigner, Registry(), proc);
}

TPropertyAttributes TFontProperty::OwnAttributes() const {
    return {A::paSubProperties, A::paDialog, A::paMultiSelect, A::paReadOnly};
}

// A sub-property that is missing, unreadable or of another type leaves the default of the new
// TFontChoice. The getters receive the component itself, not a separate font object. The index
// must lie within FPropList.
TFontChoice TFontProperty::CurrentChoice(int index) const {
    TFontChoice choice;
    QFont& font = choice.font;
    const skin::ClassInfo* cls = GetPropType()->classType;
    const QObject& instance = *FPropList[static_cast<std::size_t>(index)].instance;
    auto read = [&](const char* name) -> skin::Value {
        const skin::PropInfo* p = cls ? cls->FindProp(name) : nullptr;
        return p && p->get ? p->get(instance) : skin::Value{};
    };
    const skin::Value family = read("Name");
    if (const auto* name = std::get_if<std::string>(&family))
        font.setFamily(QString::fromStdString(*name));
    const skin::Value height = read("Height");
    // The sign is dropped, so -12 and 12 both give 12 pixels. Zero is skipped because QFont takes
    // only sizes above zero.
    if (const auto* h = std::get_if<std::int64_t>(&height); h && *h != 0)
        font.setPixelSize(static_cast<int>(*h < 0 ? -*h : *h));
    const skin::Value style = read("Style");
    if (const auto* s = std::get_if<skin::SetValue>(&style)) {
        auto has = [s](const char* m) {
            return std::find(s->members.begin(), s->members.end(), m) != s->members.end();
        };
        font.setBold(has("fsBold"));
        font.setItalic(has("fsItalic"));
        font.setUnderline(has("fsUnderline"));
        font.setStrikeOut(has("fsStrikeOut"));
    }
    const skin::Value color = read("Color");
    if (const auto* c = std::get_if<std::int64_t>(&color))
        choice.color = skin::types::ToQColor(*c);
    return choice;
}

void TFontProperty::WriteSub(const char* name, const skin::Value& value) {
    const std::string path = Path() + "." + name;
    try {
        // One call covers the whole selection, so the designer can treat the write as a single
        // change. The path joins this property and the sub-property, such as Font.Height.
        if (FDesigner) {
            std::vector<QObject*> instances;
            for (const TInstProp& p : FPropList)
                instances.push_back(p.instance);
            FDesigner->SetPropertyValue(instances, path, value);
            return;
        }
        // With no designer the setters are called directly; an instance whose class lacks the
        // sub-property or a setter for it is passed over.
        for (const TInstProp& p : FPropList) {
            const skin::ClassInfo* cls = p.propInfo->type->classType;
            if (const skin::PropInfo* sub = cls ? cls->FindProp(name) : nullptr; sub && sub->set)
                sub->set(*p.instance, value);
        }
    } catch (const skin::PropertyError& e) {
        throw EDesignPropertyError(e.what());
    }
}

void TFontProperty::Edit() {
    // The first selected component is the baseline for the dialog and for the comparisons below.
    const TFontChoice initial = CurrentChoice(0);
    const auto chosen = ChooseFont(initial);
    if (!chosen)
        return;
    const QFont& font = chosen->font;
    const int pixels = PixelSize(font);
    const skin::SetValue style = StyleOf(font);
    // only what the operator changed in the dialog is written, to every selected component:
    // an untouched system colour stays one, and the others keep what they had of the rest
    const bool name = initial.font.family() != font.family();
    const bool height = PixelSize(initial.font) != pixels;
    const bool styles = StyleOf(initial.font).members != style.members;
    // rgb() ignores alpha, which StoredColor could not keep anyway.
    const bool color = chosen->color.isValid() && initial.color.rgb() != chosen->color.rgb();
    // Leaving here means that no edit group is begun when nothing changed.
    if (!name && !height && !styles && !color)
        return;
    const TEditGroup step(FDesigner, QStringLiteral("字体设置"));
    if (name)
        WriteSub("Name", font.family().toStdString());
    // Heights are written negative: 16 pixels becomes -16, which CurrentChoice reads back as 16.
    if (height)
        WriteSub("Height", std::int64_t{-pixels});
    if (styles)
        WriteSub("Style", style);
    if (color)
        WriteSub("Color", StoredColor(chosen->color));
}

// Accepts both an identifier and a string; other values, nil among them, give an empty name, which
// the other methods treat as no reference.
QString TComponentProperty::ReferencedName(int index) const {
    const skin::Value v = ReadValue(index);
    if (const auto* ident = std::get_if<skin::Ident>(&v))
        return QString::fromStdString(ident->name);
    if (const auto* s = std::get_if<std::string>(&v))
        return QString::fromStdString(*s);
    return {};
}

TPropertyAttributes TComponentProperty::OwnAttributes() const {
    TPropertyAttributes attributes{A::paMultiSelect};
    if (ReadOnly()) {
        attributes += A::paReadOnly;
    } else {
        attributes += A::paValueList;
        attributes += A::paSortList;
        attributes += A::paRevertable;
    }
    try {
        // The nested rows belong to the one referenced component, so all selected objects must
        // name the same one, and another reference means other rows.
        if (GReferenceExpandable && AllEqual() && GetComponentReference()) {
            attributes += A::paSubProperties;
            attributes += A::paVolatileSubProperties;
        }
    } catch (const std::exception&) {
        // an unreadable reference does not expand
    }
    return attributes;
}

// Names are compared without regard to case, as component names are looked up. A single object
// counts as equal.
bool TComponentProperty::AllEqual() const {
    for (int i = 1; i < PropCount(); ++i)
        if (ReferencedName(i).compare(ReferencedName(0), Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

QObject* TComponentProperty::GetComponentReference() const {
    const QString name = ReferencedName(0);
    if (name.isEmpty() || !FDesigner)
        return nullptr;
    return FDesigner->GetComponent(name);
}

QString TComponentProperty::ValueText() const {
    if (QObject* referenced = GetComponentReference())
        return FDesigner->GetComponentName(*referenced);
    // A name that does not resolve is still shown as stored.
    return ReferencedName(0);
}

void TComponentProperty::GetValues(const TGetStrProc& proc) const {
    // a reference to a class the skin does not have can only be nil
    const skin::ClassInfo* cls = GetPropType()->classType;
    if (!FDesigner || !cls)
        return;
    for (const QString& name : FDesigner->GetComponentNames(*cls, true))
        proc(name);
}

// The stored name is the designer's spelling, not the typed one: typing button1 for Button1 stores
// Button1. RaiseInvalidValue has to throw, because component is dereferenced right after it.
void TComponentProperty::SetValue(const QString& value) {
    if (value.isEmpty()) {
        WriteValue(skin::Value{});
        return;
    }
    QObject* component = FDesigner ? FDesigner->GetComponent(value) : nullptr;
    if (!component)
        RaiseInvalidValue();
    WriteValue(skin::Ident{FDesigner->GetComponentName(*component).toStdString()});
}

void TComponentProperty::GetProperties(const TGetPropProc& proc) const {
    QObject* referenced = GetComponentReference();
    const skin::TuComponent* component = skin::AsComponent(referenced);
    if (!component)
        return;
    // The prefix is empty because these rows start at the referenced component, so edits in them
    // change that component and not the selected one.
    ListNestedProperties({{referenced, &component->Class(), {}}}, FDesigner, Registry(), proc);
}

} // namespace kelp::designer
