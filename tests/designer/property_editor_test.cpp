/*
 * Checks how property editors turn a component's value into text and back, what they refuse, and
 * which calls they make on the designer. An editor is built by MakeEditor over one or more objects
 * and a PropInfo, which comes from a skin class or from CellProp when a test needs a type or value
 * the skin classes don't offer. Text goes in through SetValue, and the result is read back with
 * GetValue. Where a designer matters, a DesignerStub is passed along and its recorded edits and
 * reverts are compared. The dialog tests replace the colour and font choosers with functions of
 * their own and take them out again before they end.
 */
#include "designer/class_editors.h"
#include "designer/font_dialog.h"
#include "designer/ordinal_editors.h"
#include "designer/platform_editors.h"
#include "designer/string_editors.h"
#include "designer_stub.h"
#include "editor_fixture.h"
#include "skin/form.h"
#include "skin/image.h"
#include "skin/labels.h"
#include "skin/skin_classes.h"
#include "skin/types.h"

#include <QFontDatabase>
#include <QFontDialog>
#include <QPushButton>
#include <QSet>
#include <gtest/gtest.h>

namespace kelp::designer {
namespace {

namespace c = skin::classes;
using test::CellProp;
using test::MakeEditor;
using test::TrySet;
using test::Values;
using A = TPropertyAttribute;

// Shortens the table rows below. It hands on the reference from EditorClassOf, which the tables
// keep as a reference too.
template <typename E> const TPropertyEditorClass& E_() {
    return EditorClassOf<E>();
}

// The type is a function-local static because CellProp stores its address in the PropInfo: a
// temporary would leave every later read through that pointer dangling. The same holds for the
// three types after it.
const skin::TypeInfo& ThreeWay() {
    static const skin::TypeInfo t{
        "TThreeWay", skin::TypeKind::Enumeration, {"twNo", "twYes", "twMaybe"}};
    return t;
}
// A set type with its member list left out, for the edge case where the text is "[]" and there are
// no element rows to expand.
const skin::TypeInfo& NoMembers() {
    static const skin::TypeInfo t{"TNoMembers", skin::TypeKind::Set};
    return t;
}
const skin::TypeInfo& Big() {
    static const skin::TypeInfo t{"Int64", skin::TypeKind::Int64};
    return t;
}
const skin::TypeInfo& Real() {
    static const skin::TypeInfo t{"Double", skin::TypeKind::Float};
    return t;
}

class EditorRules : public testing::Test {
protected:
    // The form must stay the first member. Members are destroyed in reverse order, so the image
    // and the label leave their parent before it goes; declared the other way round, the form's
    // destructor would delete children that were never allocated on the heap.
    skin::TuForm form;
    skin::TuImage image{&form};
    skin::TuLable label{&form};
    // Fills the instance slot for cell properties. Their getter and setter ignore the object and
    // work on the shared cell, so a bare QObject will do.
    QObject cellOwner;
};

// Reading alone: each row gives a stored value and the exact text its editor shows. Many rows come
// in pairs, one value that has a name or printable form and one that falls back to a number.
TEST_F(EditorRules, ValueTexts) {
    // A space would look like an empty row, so 32 is shown by its code as "#32", while 65 is shown
    // as the letter "A". 200 gets the code form as well.
    const skin::PropInfo space = CellProp("Ch", CharType(), std::int64_t{32});
    const skin::PropInfo letter = CellProp("Ch", CharType(), std::int64_t{65});
    const skin::PropInfo high = CellProp("Ch", CharType(), std::int64_t{200});
    const skin::PropInfo twelve = CellProp("ModalResult", ModalResultType(), std::int64_t{12});
    const skin::PropInfo ok = CellProp("ModalResult", ModalResultType(), std::int64_t{1});
    const skin::PropInfo none = CellProp("ShortCut", ShortCutType(), std::int64_t{0});
    // A shortcut is one integer, with the modifier bit or-ed onto the key code; this one must read
    // "Ctrl+F1".
    const skin::PropInfo ctrlF1 = CellProp("ShortCut", ShortCutType(), scCtrl | 0x70);
    // The members have indexes 0 to 2, so 7 names none of them. The editor is expected to show the
    // last member, twMaybe, instead of failing.
    const skin::PropInfo outOfRange = CellProp("Way", ThreeWay(), std::int64_t{7});
    const skin::PropInfo empty = CellProp("Set", NoMembers(), skin::SetValue{});
    // Written with fsUnderline first, yet the expected text is "[fsBold,fsUnderline]": the order
    // in which the members were given must not show.
    const skin::PropInfo unordered =
        CellProp("Style", skin::types::FontStyles(), skin::SetValue{{"fsUnderline", "fsBold"}});
    // 2 to the 40th is 1099511627776, too large for 32 bits, so a value cut short on its way
    // through the editor would show.
    const skin::PropInfo big = CellProp("Big", Big(), std::int64_t{1} << 40);
    const skin::PropInfo real = CellProp("Real", Real(), 2.5);
    // System colours carry FF in the top byte and their number in the low one: 25 is hex 19, hence
    // "$FF000019". A plain colour such as 0x123456 is padded to eight digits, "$00123456", and
    // clBtnFace is shown by its name.
    const skin::PropInfo sysColor =
        CellProp("Color", skin::types::Color(), skin::types::SystemColor(25));
    const skin::PropInfo rgb = CellProp("Color", skin::types::Color(), std::int64_t{0x123456});
    const skin::PropInfo btnFace = CellProp("Color", skin::types::Color(), skin::types::clBtnFace);
    const skin::PropInfo charset = CellProp("Charset", skin::types::FontCharset(), std::int64_t{3});
    const skin::PropInfo gb = CellProp("Charset", skin::types::FontCharset(), std::int64_t{134});
    const skin::PropInfo hand = CellProp("Cursor", skin::types::Cursor(), std::int64_t{-21});
    const skin::PropInfo oddCursor = CellProp("Cursor", skin::types::Cursor(), std::int64_t{5});
    // Has to come before the loop reads Top, which is expected to give -3. The negative coordinate
    // also checks that the sign survives.
    image.move(7, -3);

    // The rows hold references and not copies, so the properties above must be named locals that
    // live until the loop is done.
    const struct {
        const TPropertyEditorClass& editor;
        QObject* object;
        const skin::PropInfo& prop;
        const char* text;
    } cases[] = {
        {E_<TCharProperty>(), &cellOwner, space, "#32"},
        {E_<TCharProperty>(), &cellOwner, letter, "A"},
        {E_<TCharProperty>(), &cellOwner, high, "#200"},
        {E_<TModalResultProperty>(), &cellOwner, twelve, "12"},
        {E_<TModalResultProperty>(), &cellOwner, ok, "mrOk"},
        {E_<TShortCutProperty>(), &cellOwner, none, "(None)"},
        {E_<TShortCutProperty>(), &cellOwner, ctrlF1, "Ctrl+F1"},
        {E_<TEnumProperty>(), &cellOwner, outOfRange, "twMaybe"},
        {E_<TSetProperty>(), &cellOwner, empty, "[]"},
        {E_<TSetProperty>(), &cellOwner, unordered, "[fsBold,fsUnderline]"},
        {E_<TInt64Property>(), &cellOwner, big, "1099511627776"},
        {E_<TFloatProperty>(), &cellOwner, real, "2.5"},
        {E_<TColorProperty>(), &cellOwner, sysColor, "$FF000019"},
        {E_<TColorProperty>(), &cellOwner, rgb, "$00123456"},
        {E_<TColorProperty>(), &cellOwner, btnFace, "clBtnFace"},
        {E_<TFontCharsetProperty>(), &cellOwner, charset, "3"},
        {E_<TFontCharsetProperty>(), &cellOwner, gb, "GB2312_CHARSET"},
        {E_<TCursorProperty>(), &cellOwner, hand, "crHandPoint"},
        {E_<TCursorProperty>(), &cellOwner, oddCursor, "5"},
        {E_<TIntegerProperty>(), &image, *c::TuImage().FindProp("Top"), "-3"},
        {E_<TBooleanProperty>(), &image, *c::TuImage().FindProp("Stretch"), "False"},
        {E_<TSetProperty>(), &image, *c::TuImage().FindProp("Anchors"), "[akLeft,akTop]"},
        {E_<TFontProperty>(), &label, *c::TuLable().FindProp("Font"), "(TFont)"},
        {E_<TClassProperty>(), &image, *c::TuImage().FindProp("Margins"), "(TMargins)"},
    };
    for (const auto& k : cases) {
        // Each row gets a fresh editor, so nothing an editor remembers can carry over from the row
        // before.
        const auto editor = MakeEditor(k.editor, {k.object}, k.prop);
        EXPECT_EQ(editor->GetValue(), k.text) << k.editor.name << " " << k.text;
    }
}

// Writing: a row's text is either taken and shown in its normal form, or refused with a given
// message and no change. Rows for the same property share its value and run in order, so an
// accepted text is still there when the next row starts; after "$10", for example, Left stays 16
// through the refused rows that follow.
TEST_F(EditorRules, SettingAndRefusals) {
    // Starts at 66, the letter B, so that the first row must really write to end up showing "A".
    const skin::PropInfo ch = CellProp("Ch", CharType(), std::int64_t{66});
    const skin::PropInfo modal = CellProp("ModalResult", ModalResultType(), std::int64_t{0});
    const skin::PropInfo shortCut = CellProp("ShortCut", ShortCutType(), std::int64_t{0});
    const skin::PropInfo big = CellProp("Big", Big(), std::int64_t{0});
    const skin::PropInfo real = CellProp("Real", Real(), 0.0);
    const skin::PropInfo& left = *c::TuImage().FindProp("Left");
    const skin::PropInfo& align = *c::TuImage().FindProp("Align");
    // Despite the variable's name this is the Stretch property, so the Boolean rows write to
    // Stretch on the shared image.
    const skin::PropInfo& visible = *c::TuImage().FindProp("Stretch");
    const skin::PropInfo& cursor = *c::TuImage().FindProp("Cursor");
    const skin::PropInfo& hint = *c::TuImage().FindProp("Hint");
    // Its range is narrower than that of Left: 256 is refused with the limits 0 and 255, while
    // Left accepts up to the 32-bit limits.
    const skin::PropInfo& alpha = *c::TuForm().FindProp("AlphaBlendValue");
    const skin::PropInfo& color = *c::TuForm().FindProp("TransparentColorValue");
    // A property of the TFont class, but the rows hand it the label: the component that has the
    // font is the instance its getter and setter work on.
    const skin::PropInfo& charset = *c::TFont().FindProp("Charset");
    // 2147483648 is one above the upper limit, and Left answers it with this range message. The
    // 64-bit editor's 9223372036854775808 is also one too many, but there the text is reported as
    // no valid integer at all.
    const std::string range32 = "Value must be between -2147483648 and 2147483647";

    // An empty error marks a row whose text must be taken. In refused rows the shown column is
    // left empty and not looked at. Among the colour rows, -16777201 is the signed reading of
    // $FF00000F, so it must come back under the name clBtnFace.
    const struct {
        const TPropertyEditorClass& editor;
        QObject* object;
        const skin::PropInfo& prop;
        const char* input;
        const char* shown; // after the value was taken
        std::string error; // or the refusal, the value unchanged
    } cases[] = {
        {E_<TCharProperty>(), &cellOwner, ch, "#65", "A", ""},
        {E_<TCharProperty>(), &cellOwner, ch, " ", "#32", ""},
        {E_<TCharProperty>(), &cellOwner, ch, "", "#0", ""},
        {E_<TCharProperty>(), &cellOwner, ch, "#256", "", "Value must be between 0 and 255"},
        {E_<TCharProperty>(), &cellOwner, ch, "中", "", "Value must be between 0 and 255"},
        {E_<TCharProperty>(), &cellOwner, ch, "#x", "", "'#x' is not a valid integer value"},
        {E_<TCharProperty>(), &cellOwner, ch, "ab", "", "Invalid property value"},
        {E_<TModalResultProperty>(), &cellOwner, modal, "MROK", "mrOk", ""},
        {E_<TModalResultProperty>(), &cellOwner, modal, "mryestoall", "mrYesToAll", ""},
        {E_<TModalResultProperty>(), &cellOwner, modal, "7", "mrNo", ""},
        {E_<TModalResultProperty>(), &cellOwner, modal, "12", "12", ""},
        {E_<TModalResultProperty>(), &cellOwner, modal, "mrMaybe", "",
         "'mrMaybe' is not a valid integer value"},
        {E_<TShortCutProperty>(), &cellOwner, shortCut, "ctrl+alt+q", "Ctrl+Alt+Q", ""},
        {E_<TShortCutProperty>(), &cellOwner, shortCut, "Shift+Alt+Backspace",
         "Shift+Alt+Backspace", ""},
        {E_<TShortCutProperty>(), &cellOwner, shortCut, "(none)", "(None)", ""},
        {E_<TShortCutProperty>(), &cellOwner, shortCut, "Ctrl+Hyper", "", "Invalid property value"},
        {E_<TShortCutProperty>(), &cellOwner, shortCut, "", "", "Invalid property value"},
        {E_<TInt64Property>(), &cellOwner, big, "-9223372036854775808", "-9223372036854775808", ""},
        {E_<TInt64Property>(), &cellOwner, big, "9223372036854775808", "",
         "'9223372036854775808' is not a valid integer value"},
        {E_<TFloatProperty>(), &cellOwner, real, "1e3", "1000", ""},
        {E_<TFloatProperty>(), &cellOwner, real, "one", "", "Invalid property value"},
        {E_<TIntegerProperty>(), &image, left, " 12 ", "12", ""},
        {E_<TIntegerProperty>(), &image, left, "$10", "16", ""},
        {E_<TIntegerProperty>(), &image, left, "12px", "", "'12px' is not a valid integer value"},
        {E_<TIntegerProperty>(), &image, left, "", "", "'' is not a valid integer value"},
        {E_<TIntegerProperty>(), &image, left, "2147483648", "", range32},
        {E_<TIntegerProperty>(), &form, alpha, "256", "", "Value must be between 0 and 255"},
        {E_<TEnumProperty>(), &image, align, "alclient", "alClient", ""},
        {E_<TEnumProperty>(), &image, align, "alMiddle", "", "Invalid property value"},
        {E_<TBooleanProperty>(), &image, visible, "TRUE", "True", ""},
        {E_<TBooleanProperty>(), &image, visible, "yes", "", "Invalid property value"},
        {E_<TCursorProperty>(), &image, cursor, "crhandpoint", "crHandPoint", ""},
        {E_<TCursorProperty>(), &image, cursor, "-22", "crSizeAll", ""},
        {E_<TCursorProperty>(), &image, cursor, "40000", "",
         "Value must be between -32768 and 32767"},
        {E_<TColorProperty>(), &form, color, "clred", "clRed", ""},
        {E_<TColorProperty>(), &form, color, "$00563412", "$00563412", ""},
        {E_<TColorProperty>(), &form, color, "$FF000019", "$FF000019", ""},
        {E_<TColorProperty>(), &form, color, "-16777201", "clBtnFace", ""},
        {E_<TColorProperty>(), &form, color, "reddish", "",
         "'reddish' is not a valid integer value"},
        {E_<TFontCharsetProperty>(), &label, charset, "gb2312_charset", "GB2312_CHARSET", ""},
        {E_<TFontCharsetProperty>(), &label, charset, "300", "", "Value must be between 0 and 255"},
        {E_<TStringProperty>(), &image, hint, "提示", "提示", ""},
    };
    for (const auto& k : cases) {
        const auto editor = MakeEditor(k.editor, {k.object}, k.prop);
        // Must be read before the attempt, since refused rows are checked against it.
        const QString before = editor->GetValue();
        // TrySet turns just EDesignPropertyError into text; an exception of another type would
        // escape and fail the test. The input goes through fromUtf8 because some rows hold Chinese
        // characters.
        EXPECT_EQ(TrySet(*editor, QString::fromUtf8(k.input)), k.error)
            << k.editor.name << " <- " << k.input;
        EXPECT_EQ(editor->GetValue(), k.error.empty() ? QString::fromUtf8(k.shown) : before)
            << k.editor.name << " <- " << k.input;
    }
}

TEST_F(EditorRules, ValueLists) {
    const skin::PropInfo shortCut = CellProp("ShortCut", ShortCutType(), std::int64_t{0});
    const auto shortCuts = Values(*MakeEditor(E_<TShortCutProperty>(), {&cellOwner}, shortCut));
    // An ASSERT and not an EXPECT, because front() on an empty list in the next line would be
    // undefined.
    ASSERT_EQ(shortCuts.size(), 109);
    EXPECT_EQ(shortCuts.front(), "(None)");
    // A set drops duplicates, so an equal count proves that no shortcut is listed twice.
    EXPECT_EQ(QSet<QString>(shortCuts.begin(), shortCuts.end()).size(), 109);
    for (const char* s : {"Ctrl+A", "Ctrl+Alt+Z", "F12", "Ctrl+Shift+F1", "Shift+Ins", "Ctrl+Del",
                          "Alt+Backspace", "Shift+Alt+Backspace"})
        EXPECT_TRUE(shortCuts.contains(s)) << s;
    // every listed text is taken back as the value it stands for
    const auto editor = MakeEditor(E_<TShortCutProperty>(), {&cellOwner}, shortCut);
    // All the texts go through one editor and one cell, so each is written over the one before it.
    // A text that was silently ignored would leave the previous shortcut showing.
    for (const QString& s : shortCuts) {
        editor->SetValue(s);
        EXPECT_EQ(editor->GetValue(), s);
    }

    const skin::PropInfo modal = CellProp("ModalResult", ModalResultType(), std::int64_t{0});
    const auto results = Values(*MakeEditor(E_<TModalResultProperty>(), {&cellOwner}, modal));
    EXPECT_EQ(results.size(), 12);
    EXPECT_EQ(results.back(), "mrClose");

    const auto colors = Values(
        *MakeEditor(E_<TColorProperty>(), {&form}, *c::TuForm().FindProp("TransparentColorValue")));
    EXPECT_TRUE(colors.contains("clBlack") && colors.contains("clBtnFace"));
    // The order counts as well: False comes before True, and Edit steps through the values from
    // there.
    EXPECT_EQ(
        Values(*MakeEditor(E_<TBooleanProperty>(), {&image}, *c::TuImage().FindProp("Stretch"))),
        QStringList({"False", "True"}));
}

TEST_F(EditorRules, AttributesFollowTheEditorAndTheSetter) {
    // The setter is left out, which is what makes the property read-only. The editor must add
    // paReadOnly and paDisplayReadOnly to the attributes it has anyway.
    const skin::PropInfo readOnly{"Left", &skin::types::Integer(),
                                  [](const QObject&) -> skin::Value { return std::int64_t{1}; }};
    const auto ro = MakeEditor(E_<TIntegerProperty>(), {&cellOwner}, readOnly);
    // The whole set is compared, so an attribute too many fails just as a missing one does.
    EXPECT_EQ(ro->GetAttributes(), TPropertyAttributes({A::paMultiSelect, A::paRevertable,
                                                        A::paReadOnly, A::paDisplayReadOnly}));
    EXPECT_FALSE(ro->AutoFill());
    EXPECT_EQ(MakeEditor(E_<TOrdinalProperty>(), {&image}, *c::TuImage().FindProp("Left"))
                  ->GetEditLimit(),
              63);
    // nested classes have no setter but are not read-only rows
    EXPECT_EQ(
        MakeEditor(E_<TFontProperty>(), {&label}, *c::TuLable().FindProp("Font"))->GetAttributes(),
        TPropertyAttributes({A::paSubProperties, A::paDialog, A::paMultiSelect, A::paReadOnly}));
    EXPECT_EQ(MakeEditor(E_<TCaptionProperty>(), {&label}, *c::TuLable().FindProp("Caption"))
                  ->GetAttributes(),
              TPropertyAttributes({A::paMultiSelect, A::paAutoUpdate, A::paRevertable}));
    // There is no paMultiSelect here: a name has to be unique on its form, as the rename test
    // shows, so it can't be given to several components at once.
    EXPECT_EQ(
        MakeEditor(E_<TComponentNameProperty>(), {&label}, c::NameProperty())->GetAttributes(),
        TPropertyAttributes({A::paNotNestable}));
}

TEST_F(EditorRules, UnreadableValuesShowWhy) {
    // The getter throws on each read. Neither making the editor nor asking for its value may let
    // that exception out; its message takes the value's place, in parentheses.
    const skin::PropInfo failing{
        "Left", &skin::types::Integer(),
        [](const QObject&) -> skin::Value { throw skin::PropertyError("device lost"); },
        [](QObject&, skin::Value) {}};
    // Here the getter is empty and the setter present, so there is no message to show and the
    // fixed text "(Not available)" is expected.
    const skin::PropInfo writeOnly{
        "Left", &skin::types::Integer(), {}, [](QObject&, skin::Value) {}};
    const auto broken = MakeEditor(E_<TIntegerProperty>(), {&cellOwner}, failing);
    EXPECT_EQ(broken->GetValue(), "(device lost)");
    // This is how a caller can tell the reason in parentheses from a real value, since GetValue
    // returns both as plain text.
    EXPECT_FALSE(broken->ValueAvailable());
    EXPECT_EQ(MakeEditor(E_<TIntegerProperty>(), {&cellOwner}, writeOnly)->GetValue(),
              "(Not available)");
}

TEST_F(EditorRules, EditCyclesTheValueList) {
    const auto align = MakeEditor(E_<TEnumProperty>(), {&image}, *c::TuImage().FindProp("Align"));
    // the list is sorted: alNone is followed by alRight, and alTop wraps to alBottom
    align->Edit();
    EXPECT_EQ(align->GetValue(), "alRight");
    // Jumps to the last entry of the list so that the next Edit has to wrap round to the first.
    align->SetValue("alTop");
    align->Edit();
    EXPECT_EQ(align->GetValue(), "alBottom");
    const auto stretch =
        MakeEditor(E_<TBooleanProperty>(), {&image}, *c::TuImage().FindProp("Stretch"));
    // The untouched value False counts as the default. With a list of two, one Edit moves away
    // from it and a second leads back.
    EXPECT_FALSE(stretch->DiffersFromDefault());
    stretch->Edit();
    EXPECT_EQ(stretch->GetValue(), "True");
    EXPECT_TRUE(stretch->DiffersFromDefault());
    stretch->Edit();
    EXPECT_EQ(stretch->GetValue(), "False");
}

TEST_F(EditorRules, SetElementsAddAndRemoveMembers) {
    const auto anchors =
        MakeEditor(E_<TSetProperty>(), {&image}, *c::TuImage().FindProp("Anchors"));
    // One sub-property per member, in the order akLeft, akTop, akRight, akBottom; the indexes used
    // below rely on it.
    const auto elements = test::SubProperties(*anchors);
    ASSERT_EQ(elements.size(), 4u);
    EXPECT_EQ(elements[2]->GetName(), "akRight");
    EXPECT_EQ(elements[0]->GetValue(), "True");
    EXPECT_EQ(elements[2]->GetValue(), "False");
    elements[2]->SetValue("true");
    // Starting from [akLeft,akTop], the line above adds akRight and this one takes akLeft out,
    // which leaves [akTop,akRight]. An element row takes "no" as false, although TBooleanProperty
    // refuses "yes".
    elements[0]->SetValue("no");
    EXPECT_EQ(anchors->GetValue(), "[akTop,akRight]");
    const skin::PropInfo empty = CellProp("Set", NoMembers(), skin::SetValue{});
    EXPECT_TRUE(test::SubProperties(*MakeEditor(E_<TSetProperty>(), {&cellOwner}, empty)).empty());

    // several components: one edit while their sets agree, else one each, keeping the rest
    skin::TuImage a(&form), b(&form);
    test::DesignerStub designer(form);
    const skin::PropInfo& prop = *c::TuImage().FindProp("Anchors");
    const auto both = MakeEditor(E_<TSetProperty>(), {&a, &b}, prop, &designer);
    // Both images still have the same anchors, so the new set is the same for both and a single
    // edit can carry the two instances.
    test::SubProperties(*both)[2]->SetValue("True");
    ASSERT_EQ(designer.edits.size(), 1u);
    EXPECT_EQ(designer.edits[0].instances, (std::vector<QObject*>{&a, &b}));
    // Set directly on the property, past the designer, so the sets now differ without adding to
    // the recorded edits.
    prop.set(b, skin::SetValue{});
    EXPECT_FALSE(both->AllEqual());
    test::SubProperties(*both)[3]->SetValue("True");
    // One edit from before plus one for each image. A single shared edit would have to overwrite
    // one image's anchors with the other's; instead the first ends with all four and the second
    // with akBottom alone.
    EXPECT_EQ(designer.edits.size(), 3u);
    EXPECT_EQ(MakeEditor(E_<TSetProperty>(), {&a}, prop)->GetValue(),
              "[akLeft,akTop,akRight,akBottom]");
    EXPECT_EQ(MakeEditor(E_<TSetProperty>(), {&b}, prop)->GetValue(), "[akBottom]");
}

TEST_F(EditorRules, SeveralComponentsAreWrittenAsOneDesignerEdit) {
    skin::TuImage other(&form);
    // The two Left values must differ at the start, 1 and 2, or AllEqual would have nothing to
    // tell apart.
    image.move(1, 0);
    other.move(2, 0);
    test::DesignerStub designer(form);
    const skin::PropInfo& left = *c::TuImage().FindProp("Left");
    const auto editor = MakeEditor(E_<TIntegerProperty>(), {&image, &other}, left, &designer);
    EXPECT_FALSE(editor->AllEqual());
    EXPECT_EQ(editor->GetValue(), "1"); // the first selected
    editor->SetValue("40");
    EXPECT_TRUE(editor->AllEqual());
    EXPECT_EQ(other.x(), 40);
    // One SetValue gives one edit that lists both instances in the order of selection, not one
    // edit per component.
    ASSERT_EQ(designer.edits.size(), 1u);
    EXPECT_EQ(designer.edits[0].path, "Left");
    EXPECT_EQ(designer.edits[0].instances, (std::vector<QObject*>{&image, &other}));

    // a refused value reaches neither the designer nor the components
    EXPECT_FALSE(TrySet(*editor, "x").empty());
    EXPECT_EQ(designer.edits.size(), 1u);

    editor->Revert();
    // Unlike a write, a revert reaches the designer once for each component.
    EXPECT_EQ(designer.reverts,
              (std::vector<std::pair<QObject*, std::string>>{{&image, "Left"}, {&other, "Left"}}));
}

TEST_F(EditorRules, RenameGoesThroughTheDesignersCheck) {
    label.setObjectName("Label1");
    image.setObjectName("Image1");
    test::DesignerStub designer(form);
    const auto name =
        MakeEditor(E_<TComponentNameProperty>(), {&image}, c::NameProperty(), &designer);
    // The existing name is Label1, so the clash is found regardless of case, and the message
    // repeats the spelling that was typed. The check comes before the write: the old name stays
    // and no edit is recorded.
    EXPECT_EQ(TrySet(*name, "label1"), "A component named label1 already exists");
    EXPECT_EQ(image.objectName(), "Image1");
    EXPECT_TRUE(designer.edits.empty());
    name->SetValue("Logo");
    EXPECT_EQ(name->GetValue(), "Logo");
    ASSERT_EQ(designer.edits.size(), 1u);
    EXPECT_EQ(designer.edits[0].path, "Name");
}

TEST_F(EditorRules, ComponentReferences) {
    label.setObjectName("Label1");
    image.setObjectName("Image1");
    test::DesignerStub designer(form);
    const auto ref = MakeEditor(E_<TComponentProperty>(), {&image},
                                *c::TuImage().FindProp("PopupMenu"), &designer);
    EXPECT_EQ(ref->GetValue(), "");
    // The attributes follow the current value: with no component referenced there is nothing to
    // expand, and paSubProperties appears once a reference is set.
    EXPECT_FALSE(ref->GetAttributes().Has(A::paSubProperties));
    EXPECT_EQ(TrySet(*ref, "Nobody"), "Invalid property value");
    // The name is looked up without regard to case, and the text then shows the component's own
    // spelling, Label1.
    ref->SetValue("label1");
    EXPECT_EQ(ref->GetValue(), "Label1");
    EXPECT_EQ(dynamic_cast<IReferenceProperty&>(*ref).GetComponentReference(), &label);
    EXPECT_TRUE(ref->GetAttributes().Has(A::paSubProperties));
    // the referenced label's own properties, Name left out
    const auto subs = test::SubProperties(*ref);
    ASSERT_FALSE(subs.empty());
    EXPECT_EQ(subs.front()->GetName(), "Left");
    // The sub-rows work on the label and not on the image that refers to it, so a change made
    // there changes the label.
    EXPECT_EQ(subs.front()->GetComponent(0), &label);
    ref->SetValue("");
    EXPECT_EQ(ref->GetValue(), "");
    // no skin class is a popup menu: there is nothing to offer
    EXPECT_TRUE(Values(*ref).isEmpty());
}

TEST_F(EditorRules, DialogsStoreWhatWasChosen) {
    // The chooser is installed outside the editor and outlasts this statement, so it has to be
    // cleared afterwards or later tests would get this answer too.
    SetColorChooser([](const QColor&) { return QColor(0x12, 0x34, 0x56); });
    const auto color =
        MakeEditor(E_<TColorProperty>(), {&form}, *c::TuForm().FindProp("TransparentColorValue"));
    color->Edit();
    // Red is in the lowest byte of a colour value: the parts 12, 34, 56 read backwards as
    // $00563412.
    EXPECT_EQ(color->GetValue(), "$00563412");
    // No colour means the dialog was cancelled, and the value must stay as it was.
    SetColorChooser([](const QColor&) { return std::nullopt; });
    color->Edit();
    EXPECT_EQ(color->GetValue(), "$00563412");
    SetColorChooser({});

    test::DesignerStub designer(form);
    // the dialog answers with the font and colour it opened on: nothing to write
    bool opened = false;
    // The flag shows that the chooser really ran; without it, the empty edit list below would also
    // pass if Edit did nothing.
    SetFontChooser([&opened](const TFontChoice& initial) {
        opened = true;
        EXPECT_EQ(initial.color, skin::types::ToQColor(skin::types::clWindowText));
        return std::optional<TFontChoice>(initial);
    });
    const auto font =
        MakeEditor(E_<TFontProperty>(), {&label}, *c::TuLable().FindProp("Font"), &designer);
    font->Edit();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(designer.edits.empty());

    SetFontChooser([](const TFontChoice& initial) {
        TFontChoice f = initial;
        f.font.setFamily("WenQuanYi Micro Hei");
        f.font.setPixelSize(20);
        f.font.setBold(true);
        f.color = QColor(0x12, 0x34, 0x56);
        return std::optional<TFontChoice>(f);
    });
    font->Edit();
    SetFontChooser({});
    // Each changed part is written as an edit of its own: name, height, style and colour, in that
    // order. The parts the chooser left alone produce none.
    ASSERT_EQ(designer.edits.size(), 4u);
    EXPECT_EQ(designer.edits[0].path, "Font.Name");
    EXPECT_EQ(designer.edits[1].path, "Font.Height");
    // A height given in pixels is stored as a negative number, so 20 pixels become -20.
    EXPECT_EQ(designer.edits[1].value, skin::Value(std::int64_t{-20}));
    EXPECT_EQ(designer.edits[2].value, skin::Value(skin::SetValue{{"fsBold"}}));
    EXPECT_EQ(designer.edits[3].path, "Font.Color");
    EXPECT_EQ(designer.edits[3].value, skin::Value(std::int64_t{0x563412}));
    EXPECT_TRUE(label.font().bold());
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0x12, 0x34, 0x56));

    // with two labels of different fonts, a new colour is all that goes to both
    skin::TuLable other{&form};
    // Differs from the first label in both family and size, so writing the whole font to both
    // labels would show up here.
    QFont serif(QStringLiteral("DejaVu Serif"));
    serif.setPixelSize(22);
    other.setFont(serif);
    // Drops the four edits made above, so that the count below covers the two-label case alone.
    designer.edits.clear();
    SetFontChooser([](const TFontChoice& initial) {
        TFontChoice f = initial;
        f.color = QColor(0xc0, 0x10, 0x20);
        return std::optional<TFontChoice>(f);
    });
    const auto both = MakeEditor(E_<TFontProperty>(), {&label, &other},
                                 *c::TuLable().FindProp("Font"), &designer);
    both->Edit();
    SetFontChooser({});
    ASSERT_EQ(designer.edits.size(), 1u);
    EXPECT_EQ(designer.edits[0].path, "Font.Color");
    // QFont returns the family that was asked for, so this comparison doesn't depend on the font
    // being installed.
    EXPECT_EQ(other.font().family(), serif.family());
    EXPECT_EQ(other.font().pixelSize(), 22);
}

// A family with an upright and a bold face, as the font chooser lists them.
QString FamilyWithBold() {
    // The style must be called exactly "Bold", and a second one is required so that a family with
    // nothing but a bold face is passed over. The first match is taken.
    for (const QString& family : QFontDatabase::families())
        if (QFontDatabase::styles(family).contains(QStringLiteral("Bold")) &&
            QFontDatabase::styles(family).size() > 1)
            return family;
    return {};
}

// The font rows' own dialog: Qt's font chooser and the colour the platform's dialog had.
TEST_F(EditorRules, FontDialogChoosesTheColourWithTheFont) {
    const QString family = FamilyWithBold();
    // Stops the test at once with a readable reason, since the face checks below mean nothing
    // without such a family.
    ASSERT_FALSE(family.isEmpty()) << "no font with a bold face on this machine";
    for (const QString& start : {family, QStringLiteral("WenQuanYi Micro Hei")}) {
        // confirmed untouched, the font is what it was, whatever the chooser's lists made of it
        QFont initial(start);
        // Set in pixels, and expected back as the same pixel count: an untouched dialog must not
        // convert the size.
        initial.setPixelSize(14);
        TFontColorDialog untouched({initial, QColor(Qt::blue)});
        const TFontChoice same = untouched.Choice();
        EXPECT_EQ(same.font.family(), start);
        EXPECT_EQ(same.font.pixelSize(), 14);
        EXPECT_FALSE(same.font.italic());
        EXPECT_FALSE(same.font.bold());
        EXPECT_EQ(same.color, QColor(Qt::blue));
    }
    // and the chooser opens on the face the font has: upright stays upright, bold bold
    for (const bool bold : {false, true}) {
        QFont face(family);
        face.setBold(bold);
        TFontColorDialog shown({face, QColor(Qt::black)});
        EXPECT_FALSE(shown.FontChooser()->currentFont().italic()) << bold;
        EXPECT_EQ(shown.FontChooser()->currentFont().bold(), bold);
    }
    QFont initial(family);
    initial.setPixelSize(15);
    TFontColorDialog dialog({initial, QColor(Qt::blue)});
    // Needed for the check that follows: children of a hidden dialog report isVisible() as false,
    // so the loop would pass whatever buttons there were.
    dialog.show();
    // no buttons of the embedded dialog: one OK for the whole
    for (const QPushButton* button : dialog.FontChooser()->findChildren<QPushButton*>())
        EXPECT_FALSE(button->isVisible()) << button->text().toStdString();

    // The chooser below captures this by reference, so assigning to it later changes what the next
    // click gets, without installing another chooser.
    std::optional<QColor> answer = std::nullopt;
    QColor offered;
    SetColorChooser([&](const QColor& at) {
        offered = at;
        return answer;
    });
    dialog.ColorButton()->click(); // cancelled
    EXPECT_EQ(offered, QColor(Qt::blue));
    EXPECT_EQ(dialog.Choice().color, QColor(Qt::blue));
    answer = QColor(0xc0, 0x10, 0x20);
    dialog.ColorButton()->click();
    // Must happen before the test returns, because the chooser refers to locals that end with it.
    SetColorChooser({});
    EXPECT_EQ(dialog.Choice().color, QColor(0xc0, 0x10, 0x20));
    // the button shows the colour it stands for
    const QImage swatch =
        dialog.ColorButton()->icon().pixmap(dialog.ColorButton()->iconSize()).toImage();
    // The middle pixel is sampled, so an edge drawn round the swatch would not affect the result.
    EXPECT_EQ(swatch.pixelColor(swatch.width() / 2, swatch.height() / 2), QColor(0xc0, 0x10, 0x20));

    QFont bold(family);
    bold.setBold(true);
    // Given in points on purpose: such a font has no pixel size of its own, so the dialog has to
    // work one out for its answer.
    bold.setPointSize(20);
    dialog.FontChooser()->setCurrentFont(bold);
    dialog.OkButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const TFontChoice chosen = dialog.Choice();
    EXPECT_TRUE(chosen.font.bold());
    EXPECT_FALSE(chosen.font.italic());
    EXPECT_EQ(chosen.font.family(), family);
    // A point is 1/72 inch, so the result depends on the screen: at 96 dots per inch, 20 points
    // are 26.67 pixels, rounded to 27.
    EXPECT_EQ(chosen.font.pixelSize(), qRound(20 * dialog.logicalDpiY() / 72.0));
}

} // namespace
} // namespace kelp::designer
