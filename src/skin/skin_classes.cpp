#include "skin/skin_classes.h"

#include "format/stream/skin_names.h"
#include "skin/embedded_files.h"
#include "skin/form.h"
#include "skin/image.h"
#include "skin/image_button.h"
#include "skin/labels.h"
#include "skin/progress_bar.h"
#include "skin/server_views.h"
#include "skin/types.h"
#include "skin/web_browser.h"

#include <QFontInfo>
#include <QFontMetrics>

#include <array>

namespace kelp::skin::classes {
namespace {

namespace t = types;
namespace n = skin_names;

// Dereferences the result of AsComponent unchecked, so tables that use Comp may be applied to skin
// components only.
TuComponent& Comp(QObject& o) {
    return *AsComponent(&o);
}
const TuComponent& Comp(const QObject& o) {
    return *AsComponent(&o);
}
// A static_cast without a runtime check: the object must really be a QWidget. The embedded file
// item's table therefore goes through As instead.
QWidget& W(QObject& o) {
    return static_cast<QWidget&>(o);
}
const QWidget& W(const QObject& o) {
    return static_cast<const QWidget&>(o);
}
// Casting to a reference makes a wrong type throw std::bad_cast instead of yielding a null
// pointer, so a table applied to an object of another class fails at once.
template <typename T> T& As(QObject& o) {
    return dynamic_cast<T&>(o);
}
template <typename T> const T& As(const QObject& o) {
    return dynamic_cast<const T&>(o);
}

// Checks a value against its type the way every setter must before storing it.
Value Checked(const Value& v, const TypeInfo& type) {
    // Returns the converted value, not the one passed in, so the store holds the alternative that
    // belongs to the type, for example an Ident for an enumeration.
    switch (type.kind) {
    case TypeKind::Boolean:
        return AsBool(v);
    case TypeKind::Integer:
    case TypeKind::Int64:
        return AsInteger(v, type);
    case TypeKind::Enumeration:
        return Ident{AsIdent(v, type)};
    case TypeKind::Set:
        return AsSet(v, type);
    case TypeKind::String:
        // References are of kind String but are told apart by the address of their type object, so
        // a copy of that TypeInfo would be treated as plain text. An empty value means no
        // component and an Ident names one; a real string is refused.
        if (&type == &t::ComponentRef()) {
            if (std::holds_alternative<std::monostate>(v) || std::holds_alternative<Ident>(v))
                return v;
            throw PropertyError("a component reference is needed");
        }
        return AsString(v);
    case TypeKind::Binary:
        return AsBinary(v);
    default:
        // Float, Class and Collection end up here. Nested classes and collections are reached
        // through classType and the collection accessors, not through a single stored value.
        throw PropertyError("cannot store a value of " + type.name);
    }
}

// A property kept for the document only.
// initial: the value of a fresh component, when the property has no default.
PropInfo Kept(std::string name, const TypeInfo& type, std::optional<Value> fallback,
              Value initial = {}) {
    // The default doubles as the value of a fresh component, so an untouched property reads equal
    // to its default. PixelsPerInch has no default and passes 96 as initial instead: it reads 96
    // until set, yet counts as stored.
    if (fallback)
        initial = *fallback;
    // Both lambdas hold their own copy of name as the store key. Renaming the finished PropInfo
    // changes what readers see but not the key, which TMargins and TSizeConstraints depend on. The
    // type is held by reference and must outlive the table, so pass a static one.
    return PropInfo{
        name,
        &type,
        [name, initial](const QObject& o) { return Comp(o).Stored(name, initial); },
        [name, &type](QObject& o, const Value& v) { Comp(o).Store(name, Checked(v, type)); },
        std::move(fallback),
    };
}

// For properties with real accessors. The collection, picture and hasIndex parts keep their empty
// defaults; PictureProp fills in the picture part afterwards. The type's address is kept, so it
// must be a static object.
PropInfo Prop(std::string name, const TypeInfo& type, std::function<Value(const QObject&)> get,
              std::function<void(QObject&, Value)> set, std::optional<Value> fallback = {},
              std::function<bool(const QObject&)> stored = {}) {
    return PropInfo{std::move(name),  &type, std::move(get), std::move(set), std::move(fallback),
                    std::move(stored)};
}

// Takes the table function, not the table, so that Nested can name a class before its table
// exists. The first call builds the three nested tables, so none of them may use Nested itself:
// entering this function again while its statics are being initialised is undefined behaviour.
const TypeInfo& ClassType(const ClassInfo& (*cls)()) {
    // one type per nested class, made on first use like the class tables themselves
    static const TypeInfo font{"TFont", TypeKind::Class, {}, {}, 0, 0, &TFont()};
    static const TypeInfo margins{"TMargins", TypeKind::Class, {}, {}, 0, 0, &TMargins()};
    static const TypeInfo constraints{"TSizeConstraints", TypeKind::Class, {}, {}, 0, 0,
                                      &TSizeConstraints()};
    // The choice is made by function address. Whatever is neither TFont nor TMargins falls through
    // to the constraints, so a further nested class needs its own static and its own branch here.
    if (cls == &TFont)
        return font;
    if (cls == &TMargins)
        return margins;
    return constraints;
}

// Leaves get and set empty: a nested property has no value of its own. Its members come from the
// type's classType, and their accessors are given the outer control, which is why the TFont
// accessors work directly on a widget.
PropInfo Nested(std::string name, const ClassInfo& (*cls)(),
                std::function<bool(const QObject&)> stored = {}) {
    PropInfo p{std::move(name), &ClassType(cls)};
    p.stored = std::move(stored);
    return p;
}

// Widens int results such as x() or height(), so that the Value holds its 64-bit integer
// alternative whatever the width of the source.
Value Int(std::int64_t v) {
    return v;
}

// The mapping cannot be reversed, since several numbers share a shape: -11 and -17 both give
// WaitCursor. The Cursor property therefore keeps the number in the store and reads it from there.
// Numbers without a case, positive ones included, give the arrow.
Qt::CursorShape QtCursor(std::int64_t cursor) {
    switch (cursor) {
    case -3:
        return Qt::CrossCursor;
    case -4:
        return Qt::IBeamCursor;
    case -6:
        return Qt::SizeBDiagCursor;
    case -7:
        return Qt::SizeVerCursor;
    case -8:
        return Qt::SizeFDiagCursor;
    case -9:
        return Qt::SizeHorCursor;
    case -10:
        return Qt::UpArrowCursor;
    case -11:
    case -17:
        return Qt::WaitCursor;
    case -13:
    case -18:
        return Qt::ForbiddenCursor;
    case -14:
        return Qt::SplitHCursor;
    case -15:
        return Qt::SplitVCursor;
    case -19:
        return Qt::BusyCursor;
    case -20:
        return Qt::WhatsThisCursor;
    case -21:
        return Qt::PointingHandCursor;
    case -22:
        return Qt::SizeAllCursor;
    case -1:
        return Qt::BlankCursor;
    default:
        return Qt::ArrowCursor;
    }
}

// negative: character height; positive: cell height, about 5/4 of it
int FontPixels(std::int64_t height) {
    // Height -12 gives 12 pixels. Height 15 gives 15 * 4 / 5 = 12, and so does 16, because 64 / 5
    // rounds down; the original height cannot be worked out from the pixels. Height 0 would give 0
    // and is raised to 1.
    const auto pixels = height < 0 ? -height : height * 4 / 5;
    return static_cast<int>(std::clamp<std::int64_t>(pixels, 1, 4096));
}

// QFont::pixelSize is -1 for a font whose size was set in points; QFontInfo then supplies the
// pixel size of the font actually in use.
int FontPixelHeight(const QFont& f) {
    return f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
}

// The font is copied, changed and set back, so attributes that the callback leaves alone survive.
// Ending ParentFont matters for saving: FontStored then reports true and the Font property is
// written for this control.
void ChangeFont(QObject& o, const std::function<void(QFont&)>& change) {
    QFont f = W(o).font();
    change(f);
    W(o).setFont(f);
    Comp(o).SetParentFont(false);
}

// Widgets draw their text with different palette roles: labels use WindowText, item views Text and
// buttons ButtonText. Setting the three together lets one Font.Color serve any of them, in the
// active, inactive and disabled groups alike.
void SetTextColor(QObject& o, std::int64_t color) {
    QPalette p = W(o).palette();
    p.setColor(QPalette::WindowText, t::ToQColor(color));
    p.setColor(QPalette::Text, t::ToQColor(color));
    p.setColor(QPalette::ButtonText, t::ToQColor(color));
    W(o).setPalette(p);
}

// A control that still follows its parent's font leaves Font out of the document, so that it goes
// on following after a reload.
bool FontStored(const QObject& o) {
    return !Comp(o).ParentFont();
}
bool Always(const QObject&) {
    return true;
}

// The accessors are plain function pointers, so the lambdas passed in cannot capture anything.
// AsIdent runs before set, which therefore receives an identifier that belongs to type.
PropInfo EnumMember(std::string name, const TypeInfo& type, std::string (*get)(const QObject&),
                    void (*set)(QObject&, const std::string&), std::optional<Value> fallback) {
    return Prop(
        std::move(name), type, [get](const QObject& o) -> Value { return Ident{get(o)}; },
        [set, &type](QObject& o, const Value& v) { set(o, AsIdent(v, type)); },
        std::move(fallback));
}

// For flags that are bare public fields. A field cannot notice its own change, so the setter asks
// for the repaint. Without a fallback the property has no default and is written even when false.
template <typename Widget, typename Field>
PropInfo BoolField(std::string name, Field Widget::*field, std::optional<bool> fallback) {
    return Prop(
        std::move(name), t::Boolean(),
        [field](const QObject& o) -> Value { return As<Widget>(o).*field; },
        [field](QObject& o, const Value& v) {
            // AsBool throws before the assignment takes place, so a value of the wrong type leaves
            // the field and the picture on screen unchanged.
            As<Widget>(o).*field = AsBool(v);
            W(o).update();
        },
        fallback ? std::optional<Value>(*fallback) : std::nullopt);
}

// The setter decodes the file that file finds in the stored value and hands the picture to
// assign; a reader may take the same two steps apart and decode on another thread.
PropInfo PictureProp(std::string name, std::function<Value(const QObject&)> get,
                     std::function<Bytes(Bytes)> file,
                     std::function<void(QObject&, Picture&&)> assign) {
    // The setter takes its value by value so that TakeBinary can move the bytes out instead of
    // copying a whole picture. Assign runs last: if unwrapping or decoding throws, the component
    // keeps the picture it had. The default is an empty byte string, meaning no picture.
    PropInfo p = Prop(
        std::move(name), t::Picture(), std::move(get),
        [file, assign](QObject& o, Value v) { assign(o, Picture::FromFile(file(TakeBinary(v)))); },
        Bytes{});
    // The setter above captured copies of file and assign. Moving them has to wait until then, or
    // the setter would be left with emptied functions.
    p.picture = PictureAccess{std::move(file), std::move(assign)};
    return p;
}

// A button's stored value is the picture file itself, so the file step hands the bytes through
// unchanged; the Picture of TuImage has a wrapper to take off first. The state is captured by
// value, which lets one helper serve the four button pictures.
PropInfo ButtonPicture(std::string name, TuImageButton::State state) {
    return PictureProp(
        std::move(name),
        [state](const QObject& o) -> Value {
            // The skin:: prefix is needed: in this namespace the bare name finds the table
            // function TuImageButton, not the widget class.
            return As<skin::TuImageButton>(o).GetPicture(state).Data();
        },
        [](Bytes stored) { return stored; },
        [state](QObject& o, Picture&& picture) {
            As<skin::TuImageButton>(o).SetPicture(state, std::move(picture));
        });
}

// qobject_cast yields null when owner is null or not a widget, and the component is then made
// without a parent. With a parent, Qt deletes the child too, so the holder of the unique_ptr must
// release it or destroy the component before the parent goes.
template <typename T> std::function<std::unique_ptr<QObject>(QObject*)> Creates() {
    return [](QObject* owner) -> std::unique_ptr<QObject> {
        return std::make_unique<T>(qobject_cast<QWidget*>(owner));
    };
}

// The number goes into the store as well as the palette, because a palette keeps only the resolved
// colour and could not give back clWindow. The default matches what the constructors of the tree
// and the combo box paint.
PropInfo ListColor() {
    return Prop(
        "Color", t::Color(), [](const QObject& o) { return Comp(o).Stored("Color", t::clWindow); },
        [](QObject& o, const Value& v) {
            // Converted once, before the store and the palette are touched, so that the two cannot
            // end up disagreeing after a bad value.
            const auto color = AsInteger(v, t::Color());
            Comp(o).Store("Color", color);
            SetListColor(W(o), color);
        },
        Int(t::clWindow));
}

// Moves along one axis and takes the other from the widget, so Left and Top may arrive in either
// order. With no default the position is written even when it is 0. TForm uses the same helper, as
// it does not descend from TControl.
PropInfo Left() {
    return Prop(
        "Left", t::Integer(), [](const QObject& o) -> Value { return Int(W(o).x()); },
        [](QObject& o, const Value& v) {
            W(o).move(static_cast<int>(AsInteger(v, t::Integer())), W(o).y());
        });
}

PropInfo Top() {
    return Prop(
        "Top", t::Integer(), [](const QObject& o) -> Value { return Int(W(o).y()); },
        [](QObject& o, const Value& v) {
            W(o).move(W(o).x(), static_cast<int>(AsInteger(v, t::Integer())));
        });
}

// The two progress bars differ in name, caption and factory, and the rest of the table is shared.
// None of the three properties has a default, so they are written whatever their value.
ClassInfo ProgressBarClass(std::string name, std::string caption,
                           std::function<std::unique_ptr<QObject>(QObject*)> create) {
    ClassInfo c{std::move(name), &TControl()};
    c.props = {
        Prop(
            "BackgroundColor", t::Color(),
            [](const QObject& o) -> Value { return As<TuProgressBar>(o).BackgroundColor; },
            [](QObject& o, const Value& v) {
                As<TuProgressBar>(o).BackgroundColor = AsInteger(v, t::Color());
                W(o).update();
            }),
        Prop(
            "Transparent", t::Boolean(),
            [](const QObject& o) -> Value { return As<TuProgressBar>(o).Transparent; },
            [](QObject& o, const Value& v) {
                As<TuProgressBar>(o).Transparent = AsBool(v);
                W(o).update();
            }),
        Prop(
            "Style", t::ProgressBarStyle(),
            [](const QObject& o) -> Value { return Ident{As<TuProgressBar>(o).Style}; },
            [](QObject& o, const Value& v) {
                As<TuProgressBar>(o).Style = AsIdent(v, t::ProgressBarStyle());
                W(o).update();
            }),
    };
    c.create = std::move(create);
    c.paletteCaption = std::move(caption);
    // Puts the bars among the non-windowed controls, which are listed ahead of the windowed ones.
    c.windowed = false;
    return c;
}

// Own properties stay empty and the four pictures come from the TuImageButton table through the
// parent pointer. The result is returned by value and not const, so TuURLButton can add its
// properties before it freezes the table.
ClassInfo ButtonClass(std::string name, std::string caption,
                      std::function<std::unique_ptr<QObject>(QObject*)> create) {
    ClassInfo c{std::move(name), &TuImageButton()};
    c.create = std::move(create);
    c.paletteCaption = std::move(caption);
    return c;
}

// The position of a name is its ordinal in the set, so the order of this list carries meaning: a
// name inserted in the middle would shift the ones after it. The type is static because the
// property table keeps its address.
const TypeInfo& UserInterfaceOptions() {
    static const TypeInfo type{"TUserInterfaceOptions",
                               TypeKind::Set,
                               {"DisableTextSelect", "DisableHelpMenu", "DontUse3DBorders",
                                "DontUseScrollBars", "EnablesFormsAutoComplete",
                                "EnableFlatScrollBars", "EnableThemes", "DisableScriptDebugger",
                                "OpenNewWindow", "ActivateClientHitOnly", "Overrides_Behaviors"}};
    return type;
}

} // namespace

// The object passed to these accessors is the control that owns the font. Values in the store
// carry the prefix Font. so that the font's colour does not collide with a list's own Color, which
// is kept in the same store.
const ClassInfo& TFont() {
    static const ClassInfo c{
        "TFont",
        nullptr,
        {
            Prop(
                "Charset", t::FontCharset(),
                [](const QObject& o) { return Comp(o).Stored("Font.Charset", t::DEFAULT_CHARSET); },
                [](QObject& o, const Value& v) {
                    // The charset is recorded for the document and does not alter the QFont.
                    Comp(o).Store("Font.Charset", AsInteger(v, t::FontCharset()));
                    Comp(o).SetParentFont(false);
                }),
            Prop(
                "Color", t::Color(),
                [](const QObject& o) { return Comp(o).Stored("Font.Color", t::clWindowText); },
                [](QObject& o, const Value& v) {
                    // Text colour lives in the palette, not in QFont, so ChangeFont cannot be used
                    // and ParentFont is ended by hand. The store keeps the number itself, since a
                    // system colour could not be read back from the palette.
                    const auto color = AsInteger(v, t::Color());
                    Comp(o).Store("Font.Color", color);
                    SetTextColor(o, color);
                    Comp(o).SetParentFont(false);
                }),
            Prop(
                "Height", t::Integer(),
                [](const QObject& o) -> Value {
                    // a cell height reads back as set while the font still has its size
                    const Value set = Comp(o).Stored("Font.Height", Value{});
                    // With 16 stored the font has 12 pixels, and 16 is returned as long as that
                    // holds. If the font has since become 20 pixels by another route, the stored
                    // height is stale and the result is -20. A height that was never set leaves
                    // get_if null and takes the same path.
                    if (const auto* h = std::get_if<std::int64_t>(&set);
                        h && FontPixels(*h) == FontPixelHeight(W(o).font()))
                        return *h;
                    return Int(-FontPixelHeight(W(o).font()));
                },
                [](QObject& o, const Value& v) {
                    const auto height = AsInteger(v, t::Integer());
                    // QFont::setPixelSize needs a size above zero, which the lower bound in
                    // FontPixels guarantees even for height 0.
                    ChangeFont(o, [height](QFont& f) { f.setPixelSize(FontPixels(height)); });
                    Comp(o).Store("Font.Height", height);
                }),
            Prop(
                "Name", t::String(),
                [](const QObject& o) -> Value { return W(o).font().family().toStdString(); },
                [](QObject& o, const Value& v) {
                    const QString family = QString::fromStdString(AsString(v));
                    ChangeFont(o, [&family](QFont& f) { f.setFamily(family); });
                }),
            Prop(
                "Style", t::FontStyles(),
                [](const QObject& o) -> Value {
                    const QFont f = W(o).font();
                    // Members are added in a fixed order because SetValue compares its vector
                    // element by element; the same style read twice must come out in the same
                    // sequence to compare equal.
                    SetValue s;
                    if (f.bold())
                        s.members.push_back("fsBold");
                    if (f.italic())
                        s.members.push_back("fsItalic");
                    if (f.underline())
                        s.members.push_back("fsUnderline");
                    if (f.strikeOut())
                        s.members.push_back("fsStrikeOut");
                    return s;
                },
                [](QObject& o, const Value& v) {
                    const SetValue s = AsSet(v, t::FontStyles());
                    auto has = [&s](const char* m) {
                        return std::find(s.members.begin(), s.members.end(), m) != s.members.end();
                    };
                    // The set replaces the whole style: attributes that are not members are
                    // switched off. Setting fsBold alone on an italic font leaves it bold and
                    // upright.
                    ChangeFont(o, [&](QFont& f) {
                        f.setBold(has("fsBold"));
                        f.setItalic(has("fsItalic"));
                        f.setUnderline(has("fsUnderline"));
                        f.setStrikeOut(has("fsStrikeOut"));
                    });
                }),
        },
    };
    return c;
}

const ClassInfo& TMargins() {
    static const ClassInfo c{"TMargins",
                             nullptr,
                             {
                                 Kept("Margins.Left", t::Integer(), Int(3)),
                                 Kept("Margins.Top", t::Integer(), Int(3)),
                                 Kept("Margins.Right", t::Integer(), Int(3)),
                                 Kept("Margins.Bottom", t::Integer(), Int(3)),
                             }};
    // stored under their short names inside the nested class
    static const ClassInfo named = [] {
        // The copied accessors still carry the long key, so only the visible name changes. Cutting
        // the 8 characters of the prefix turns Margins.Left into Left, while the value stays under
        // Margins.Left in the control's store.
        ClassInfo copy = c;
        for (PropInfo& p : copy.props)
            p.name = p.name.substr(std::string("Margins.").size());
        return copy;
    }();
    return named;
}

const ClassInfo& TSizeConstraints() {
    static const ClassInfo c = [] {
        ClassInfo info{"TSizeConstraints", nullptr, {}};
        for (const char* name : {"MaxHeight", "MaxWidth", "MinHeight", "MinWidth"}) {
            // Kept gets the prefixed key first and the short name is put on afterwards. MaxHeight
            // is thus what a reader sees, and Constraints.MaxHeight is where the value lies.
            // Passing the short name to Kept would drop the prefix from the key as well.
            PropInfo p = Kept(std::string("Constraints.") + name, t::Integer(), Int(0));
            p.name = name;
            info.props.push_back(std::move(p));
        }
        return info;
    }();
    return c;
}

// Base table of the visual components apart from the forms. Position, size, cursor and hint act on
// the widget, while the Kept entries are recorded for the document without any effect on it.
const ClassInfo& TControl() {
    static const ClassInfo c{
        "TControl",
        nullptr,
        {
            Left(),
            Top(),
            Prop(
                "Width", t::Integer(), [](const QObject& o) -> Value { return Int(W(o).width()); },
                [](QObject& o, const Value& v) {
                    // A negative width becomes 0, so -5 is accepted as 0 instead of being
                    // rejected. The height is taken from the widget, so either dimension can be
                    // set first.
                    W(o).resize(
                        static_cast<int>(std::max<std::int64_t>(0, AsInteger(v, t::Integer()))),
                        W(o).height());
                }),
            Prop(
                "Height", t::Integer(),
                [](const QObject& o) -> Value { return Int(W(o).height()); },
                [](QObject& o, const Value& v) {
                    W(o).resize(W(o).width(), static_cast<int>(std::max<std::int64_t>(
                                                  0, AsInteger(v, t::Integer()))));
                }),
            Prop(
                "Cursor", t::Cursor(),
                [](const QObject& o) { return Comp(o).Stored("Cursor", t::crDefault); },
                [](QObject& o, const Value& v) {
                    const auto cursor = AsInteger(v, t::Cursor());
                    Comp(o).Store("Cursor", cursor);
                    // unsetCursor lets the widget show its parent's cursor again. Passing the
                    // default through QtCursor would pin an arrow on it instead.
                    if (cursor == t::crDefault)
                        W(o).unsetCursor();
                    else
                        W(o).setCursor(QtCursor(cursor));
                },
                Int(t::crDefault)),
            Prop(
                "Hint", t::String(),
                [](const QObject& o) -> Value { return W(o).toolTip().toStdString(); },
                [](QObject& o, const Value& v) {
                    W(o).setToolTip(QString::fromStdString(AsString(v)));
                },
                std::string()),
            Kept("HelpType", t::HelpType(), Ident{"htContext"}),
            Kept("HelpKeyword", t::String(), std::string()),
            Kept("HelpContext", t::Integer(), Int(0)),
            Nested("Margins", TMargins),
            Kept("CustomHint", t::ComponentRef(), Value{}),
            Kept("ParentCustomHint", t::Boolean(), true),
            Kept("AlignWithMargins", t::Boolean(), false),
            Kept("Tag", t::Integer(), Int(0)),
        },
    };
    return c;
}

const ClassInfo& TForm() {
    static const ClassInfo c{
        "TForm",
        nullptr,
        {
            Prop(
                "Left", t::Integer(),
                [](const QObject& o) -> Value {
                    return Int(As<skin::TuCustomForm>(o).WindowPos().x());
                },
                [](QObject& o, const Value& v) {
                    auto& form = As<skin::TuCustomForm>(o);
                    form.SetWindowPos(
                        {static_cast<int>(AsInteger(v, t::Integer())), form.WindowPos().y()});
                }),
            Prop(
                "Top", t::Integer(),
                [](const QObject& o) -> Value {
                    return Int(As<skin::TuCustomForm>(o).WindowPos().y());
                },
                [](QObject& o, const Value& v) {
                    auto& form = As<skin::TuCustomForm>(o);
                    form.SetWindowPos(
                        {form.WindowPos().x(), static_cast<int>(AsInteger(v, t::Integer()))});
                }),
            EnumMember(
                "BorderStyle", t::BorderStyle(),
                [](const QObject& o) { return As<skin::TuCustomForm>(o).BorderStyle(); },
                [](QObject& o, const std::string& s) {
                    As<skin::TuCustomForm>(o).SetBorderStyle(s);
                },
                Ident{"bsSizeable"}),
            Prop(
                "Caption", t::Caption(),
                [](const QObject& o) -> Value { return W(o).windowTitle().toStdString(); },
                [](QObject& o, const Value& v) {
                    W(o).setWindowTitle(QString::fromStdString(AsString(v)));
                }),
            Prop(
                "ClientHeight", t::Integer(),
                [](const QObject& o) -> Value { return Int(W(o).height()); },
                [](QObject& o, const Value& v) {
                    W(o).resize(W(o).width(), static_cast<int>(std::clamp<std::int64_t>(
                                                  AsInteger(v, t::Integer()), 0, 16384)));
                }),
            Prop(
                "ClientWidth", t::Integer(),
                [](const QObject& o) -> Value { return Int(W(o).width()); },
                [](QObject& o, const Value& v) {
                    W(o).resize(static_cast<int>(
                                    std::clamp<std::int64_t>(AsInteger(v, t::Integer()), 0, 16384)),
                                W(o).height());
                }),
            Prop(
                "Color", t::Color(),
                [](const QObject& o) -> Value { return As<skin::TuCustomForm>(o).ColorValue(); },
                [](QObject& o, const Value& v) {
                    As<skin::TuCustomForm>(o).SetColorValue(AsInteger(v, t::Color()));
                }),
            Nested("Font", TFont, Always),
            EnumMember(
                "Position", t::Position(),
                [](const QObject& o) { return As<skin::TuCustomForm>(o).Position(); },
                [](QObject& o, const std::string& s) { As<skin::TuCustomForm>(o).SetPosition(s); },
                std::nullopt),
            Kept("PixelsPerInch", t::Integer(), std::nullopt, Int(96)),
            Prop(
                "TextHeight", t::Integer(),
                [](const QObject& o) -> Value {
                    // what a document set stays, as the platform keeps it until the form scales
                    return Comp(o).Stored("TextHeight", Int(QFontMetrics(W(o).font()).height()));
                },
                [](QObject& o, const Value& v) {
                    Comp(o).Store("TextHeight", AsInteger(v, t::Integer()));
                }),
        },
    };
    return c;
}

// Items are not widgets and have no component store, so these accessors go straight to the fields
// by way of As.
const ClassInfo& TEmbeddedFileItem() {
    using Item = skin::TEmbeddedFileItem;
    // Makes the getter and setter for one text field from a pointer to member. The pointer is
    // captured by value, so the pair stays usable after this function has returned.
    auto text = [](QString Item::*field) {
        return std::pair{std::function<Value(const QObject&)>([field](const QObject& o) -> Value {
                             return (As<Item>(o).*field).toStdString();
                         }),
                         std::function<void(QObject&, Value)>([field](QObject& o, const Value& v) {
                             As<Item>(o).*field = QString::fromStdString(AsString(v));
                         })};
    };
    auto flag = [](bool Item::*field) {
        return std::pair{std::function<Value(const QObject&)>(
                             [field](const QObject& o) -> Value { return As<Item>(o).*field; }),
                         std::function<void(QObject&, Value)>([field](QObject& o, const Value& v) {
                             As<Item>(o).*field = AsBool(v);
                         })};
    };
    static const ClassInfo c = [&] {
        ClassInfo info{"TEmbeddedFileItem", nullptr, {}};
        auto [pathGet, pathSet] = text(&Item::Path);
        auto [nameGet, nameSet] = text(&Item::FileName);
        auto [zlibGet, zlibSet] = flag(&Item::ZLib);
        auto [replaceGet, replaceSet] = flag(&Item::Replace);
        // The two texts default to empty and can be left out of a document. The two flags have no
        // default and are written for each item.
        info.props = {
            Prop(std::string(n::EmbeddedPath), t::String(), pathGet, pathSet, std::string()),
            Prop(std::string(n::EmbeddedFileName), t::String(), nameGet, nameSet, std::string()),
            Prop(std::string(n::EmbeddedZLib), t::Boolean(), zlibGet, zlibSet),
            Prop(std::string(n::EmbeddedReplace), t::Boolean(), replaceGet, replaceSet),
        };
        return info;
    }();
    return c;
}

const ClassInfo& TuCustomForm() {
    // The property keeps a pointer to this type, hence the static. Its classType tells a reader
    // which table describes the items.
    static const TypeInfo collectionType = [] {
        TypeInfo type{"TEmbeddedFiles", TypeKind::Collection};
        type.classType = &TEmbeddedFileItem();
        return type;
    }();
    static const ClassInfo c = [] {
        ClassInfo info{"TuCustomForm", &TForm(), {}};
        // Get and set stay empty: a collection is read and changed through the five functions
        // below, which call the form's own list.
        PropInfo files{std::string(n::EmbeddedFiles), &collectionType};
        files.collection = CollectionAccess{
            [](const QObject& o) {
                // Builds a fresh vector of pointers in list order, so a position in it is the
                // index that remove and move expect. It has to be fetched again after the list
                // changes.
                const TEmbeddedFiles& list = As<skin::TuCustomForm>(o).EmbeddedFiles();
                std::vector<QObject*> items;
                for (int i = 0; i < list.Count(); ++i)
                    items.push_back(list.Items(i));
                return items;
            },
            [](QObject& o) -> QObject* { return As<skin::TuCustomForm>(o).EmbeddedFiles().Add(); },
            [](QObject& o) { As<skin::TuCustomForm>(o).EmbeddedFiles().Clear(); },
            [](QObject& o, int index) { As<skin::TuCustomForm>(o).EmbeddedFiles().Delete(index); },
            [](QObject& o, int from, int to) {
                As<skin::TuCustomForm>(o).EmbeddedFiles().Move(from, to);
            },
        };
        info.props.push_back(std::move(files));
        return info;
    }();
    return c;
}

const ClassInfo& TuForm() {
    // The accessors cast to TuCustomForm, the base that implements them. No caption follows the
    // factory, so the designer's palette does not offer the form although a stream can create it.
    static const ClassInfo c{
        std::string(n::TuForm),
        &TuCustomForm(),
        {
            Prop(
                "AlphaBlend", t::Boolean(),
                [](const QObject& o) -> Value { return As<skin::TuCustomForm>(o).AlphaBlend(); },
                [](QObject& o, const Value& v) {
                    As<skin::TuCustomForm>(o).SetAlphaBlend(AsBool(v));
                },
                false),
            Prop(
                "AlphaBlendValue", t::Byte(),
                [](const QObject& o) -> Value {
                    return Int(As<skin::TuCustomForm>(o).AlphaBlendValue());
                },
                [](QObject& o, const Value& v) {
                    // The number is checked against the Byte type while still 64 bits wide;
                    // narrowing it first could turn a wrong value into an acceptable one.
                    As<skin::TuCustomForm>(o).SetAlphaBlendValue(
                        static_cast<int>(AsInteger(v, t::Byte())));
                },
                Int(255)),
            Prop(
                "TransparentColor", t::Boolean(),
                [](const QObject& o) -> Value {
                    return As<skin::TuCustomForm>(o).TransparentColor();
                },
                [](QObject& o, const Value& v) {
                    As<skin::TuCustomForm>(o).SetTransparentColor(AsBool(v));
                },
                false),
            Prop(
                "TransparentColorValue", t::Color(),
                [](const QObject& o) -> Value {
                    return As<skin::TuCustomForm>(o).TransparentColorValue();
                },
                [](QObject& o, const Value& v) {
                    As<skin::TuCustomForm>(o).SetTransparentColorValue(AsInteger(v, t::Color()));
                },
                Int(0)),
        },
        Creates<skin::TuForm>(),
    };
    return c;
}

const ClassInfo& TuImageButton() {
    // Parent of the special buttons, which inherit these four pictures. It can be created from a
    // stream but has no palette caption.
    static const ClassInfo c{
        std::string(n::TuImageButton),
        &TControl(),
        {
            ButtonPicture("Picture", skin::TuImageButton::State::Normal),
            ButtonPicture("PictureHot", skin::TuImageButton::State::Hot),
            ButtonPicture("PictureDown", skin::TuImageButton::State::Down),
            ButtonPicture("PictureDisabled", skin::TuImageButton::State::Disabled),
        },
        Creates<skin::TuImageButton>(),
    };
    return c;
}

const ClassInfo& TuURLButton() {
    static const ClassInfo c = [] {
        ClassInfo info =
            ButtonClass(std::string(n::TuURLButton), "超链接按钮", Creates<skin::TuURLButton>());
        // Fills the table's own properties; the pictures still come from the parent. URL can be
        // left out when empty, while URLKind has no default and is written regardless.
        info.props = {
            Prop(
                "URL", t::String(),
                [](const QObject& o) -> Value { return As<skin::TuURLButton>(o).URL; },
                [](QObject& o, const Value& v) { As<skin::TuURLButton>(o).URL = AsString(v); },
                std::string()),
            Prop(
                "URLKind", t::URLKind(),
                [](const QObject& o) -> Value { return Ident{As<skin::TuURLButton>(o).URLKind}; },
                [](QObject& o, const Value& v) {
                    As<skin::TuURLButton>(o).URLKind = AsIdent(v, t::URLKind());
                }),
        };
        return info;
    }();
    return c;
}

// Name is used three times: for the table function, for the stored class name in skin_names and
// for the widget class. The spelling must therefore agree in all three places, including that of
// TuStartBtton.
#define KELP_BUTTON_CLASS(Name, Caption)                                                           \
    const ClassInfo& Name() {                                                                      \
        static const ClassInfo c =                                                                 \
            ButtonClass(std::string(n::Name), Caption, Creates<skin::Name>());                     \
        return c;                                                                                  \
    }
KELP_BUTTON_CLASS(TuStartBtton, "开始游戏按钮")
KELP_BUTTON_CLASS(TuMinimizeButton, "最小化按钮")
KELP_BUTTON_CLASS(TuCloseButton, "退出按钮")
KELP_BUTTON_CLASS(TuConfigButton, "游戏设置按钮")
KELP_BUTTON_CLASS(TuRegisterButton, "注册账号按钮")
KELP_BUTTON_CLASS(TuChangePassButton, "修改密码按钮")
KELP_BUTTON_CLASS(TuGetBackPassButton, "找回密码按钮")
#undef KELP_BUTTON_CLASS

const ClassInfo& TuWebBrowser() {
    // The properties added here are records for the document: setting Silent or TabStop changes
    // the store and not the browser widget.
    static const ClassInfo c{
        std::string(n::TuWebBrowser),
        &TControl(),
        {
            Kept("Align", t::Align(), Ident{"alNone"}),
            Kept("TabOrder", t::Integer(), Int(-1)),
            Kept("TabStop", t::Boolean(), true),
            Kept("Silent", t::Boolean(), false),
            Kept("UserInterfaceOptions", UserInterfaceOptions(), SetValue{}),
        },
        Creates<skin::TuWebBrowser>(),
        "浏览器组件",
    };
    return c;
}

const ClassInfo& TuCurProgressBar() {
    // The two bars share their properties but need separate tables, since the stored class name
    // decides which widget type gets created.
    static const ClassInfo c = ProgressBarClass(std::string(n::TuCurProgressBar), "更新进度条",
                                                Creates<skin::TuCurProgressBar>());
    return c;
}

const ClassInfo& TuAllProgressBar() {
    static const ClassInfo c = ProgressBarClass(std::string(n::TuAllProgressBar), "更新总进度条",
                                                Creates<skin::TuAllProgressBar>());
    return c;
}

const ClassInfo& TuLable() {
    // Caption is reached through QLabel, so it works for TuInfLable as well, which inherits this
    // table. Font is written once the label has stopped following its parent's font.
    static const ClassInfo c{
        std::string(n::TuLable),
        &TControl(),
        {
            Prop(
                "Caption", t::Caption(),
                [](const QObject& o) -> Value { return As<QLabel>(o).text().toStdString(); },
                [](QObject& o, const Value& v) {
                    As<QLabel>(o).setText(QString::fromStdString(AsString(v)));
                },
                std::string()),
            Nested("Font", TFont, FontStored),
        },
        Creates<skin::TuLable>(),
        "标签组件",
        false,
    };
    return c;
}

const ClassInfo& TuInfLable() {
    // Adds no properties of its own. The separate table exists for the class name, the factory and
    // the caption; windowed is given again because it is not taken over from the parent table.
    static const ClassInfo c{std::string(n::TuInfLable),  &TuLable(), {},
                             Creates<skin::TuInfLable>(), "信息标签", false};
    return c;
}

const ClassInfo& TuImage() {
    // The layout flags are fields that the widget reads when painting, hence BoolField with its
    // repaint. Visible uses the image's own IsVisible, because QWidget::isVisible is also false
    // while the window around it is not shown.
    static const ClassInfo c{
        std::string(n::TuImage),
        &TControl(),
        {
            Kept("Align", t::Align(), Ident{"alNone"}),
            Kept("Anchors", t::Anchors(), SetValue{{"akLeft", "akTop"}}),
            BoolField("AutoSize", &skin::TuImage::AutoSize, false),
            BoolField("Center", &skin::TuImage::Center, false),
            Nested("Constraints", TSizeConstraints),
            Kept("DragCursor", t::Cursor(), Int(t::crDrag)),
            Kept("DragKind", t::DragKind(), Ident{"dkDrag"}),
            Kept("DragMode", t::DragMode(), Ident{"dmManual"}),
            Prop(
                "Enabled", t::Boolean(), [](const QObject& o) -> Value { return W(o).isEnabled(); },
                [](QObject& o, const Value& v) { W(o).setEnabled(AsBool(v)); }, true),
            Kept("IncrementalDisplay", t::Boolean(), false),
            Kept("ParentShowHint", t::Boolean(), true),
            PictureProp(
                "Picture",
                [](const QObject& o) -> Value {
                    // An empty picture returns empty bytes without a wrapper, so that it equals
                    // the property's default. Otherwise the picture is encoded into the form that
                    // DecodeGraphicData takes apart again on the way in.
                    const Picture& p = As<skin::TuImage>(o).GetPicture();
                    return p.IsEmpty() ? Bytes{} : EncodeGraphicData(p);
                },
                DecodeGraphicData,
                [](QObject& o, Picture&& picture) {
                    As<skin::TuImage>(o).SetPicture(std::move(picture));
                }),
            Kept("PopupMenu", t::ComponentRef(), Value{}),
            BoolField("Proportional", &skin::TuImage::Proportional, false),
            Kept("ShowHint", t::Boolean(), false),
            BoolField("Stretch", &skin::TuImage::Stretch, false),
            BoolField("Transparent", &skin::TuImage::Transparent, false),
            Prop(
                "Visible", t::Boolean(),
                [](const QObject& o) -> Value { return As<skin::TuImage>(o).IsVisible(); },
                [](QObject& o, const Value& v) { As<skin::TuImage>(o).SetVisible(AsBool(v)); },
                true),
        },
        Creates<skin::TuImage>(),
        "图片组件",
        false,
    };
    return c;
}

const ClassInfo& TuTreeView() {
    // Color and Font act on the tree widget; Align and TabOrder are only recorded.
    static const ClassInfo c{
        std::string(n::TuTreeView),
        &TControl(),
        {
            Kept("Align", t::Align(), Ident{"alNone"}),
            ListColor(),
            Nested("Font", TFont, FontStored),
            Kept("TabOrder", t::Integer(), Int(-1)),
        },
        Creates<skin::TuTreeView>(),
        "游戏列表组件",
    };
    return c;
}

const ClassInfo& TuServerCombobox() {
    // The bevel properties are recorded for the document and do not change how the combo box is
    // drawn.
    static const ClassInfo c{
        std::string(n::TuServerCombobox),
        &TControl(),
        {
            Kept("Align", t::Align(), Ident{"alNone"}),
            Kept("BevelInner", t::BevelCut(), Ident{"bvRaised"}),
            Kept("BevelKind", t::BevelKind(), Ident{"bkNone"}),
            Kept("BevelOuter", t::BevelCut(), Ident{"bvLowered"}),
            ListColor(),
            Nested("Font", TFont, FontStored),
            Kept("TabOrder", t::Integer(), Int(-1)),
        },
        Creates<skin::TuServerCombobox>(),
        "下拉游戏列表组件",
    };
    return c;
}

// Needs nothing but QObject, so it works for objects of any class here. It belongs to no class
// table, so code that walks the tables has to ask for the name separately.
const PropInfo& NameProperty() {
    static const PropInfo p = Prop(
        "Name", t::ComponentName(),
        [](const QObject& o) -> Value { return o.objectName().toStdString(); },
        [](QObject& o, const Value& v) { o.setObjectName(QString::fromStdString(AsString(v))); });
    return p;
}

std::span<const ClassInfo* const> Registered() {
    // Taking these addresses builds the listed tables and, through them, their parents. The size
    // must match the entries: a larger number would leave null pointers at the end, which
    // FindClass would dereference. Base classes such as TControl and TuCustomForm are absent
    // because they have no factory.
    static const std::array<const ClassInfo*, 18> order = {
        &TuImageButton(),    &TuURLButton(),        &TuStartBtton(),
        &TuMinimizeButton(), &TuCloseButton(),      &TuConfigButton(),
        &TuRegisterButton(), &TuChangePassButton(), &TuGetBackPassButton(),
        &TuWebBrowser(),     &TuCurProgressBar(),   &TuAllProgressBar(),
        &TuLable(),          &TuInfLable(),         &TuImage(),
        &TuTreeView(),       &TuServerCombobox(),   &TuForm(),
    };
    return order;
}

// The comparison is exact, including case, unlike the lookup of property names. Null means that
// the name is not in the registered list, which is also the answer for TControl or TFont although
// they have tables.
const ClassInfo* FindClass(std::string_view name) {
    for (const ClassInfo* c : Registered())
        if (c->name == name)
            return c;
    return nullptr;
}

} // namespace kelp::skin::classes
