/*
 * Checks how the registry picks an editor class for a property or a component. A property goes to
 * the mappers first, then to the registrations, which match by type, component class and name, and
 * last to a built-in choice by type kind, which may be none. Among matching registrations the more
 * specific one wins, and age decides only between equals. The lookups compare the addresses of
 * marker classes; the final test goes further and creates component editors.
 */
#include "designer/component_editor.h"
#include "designer/editor_registry.h"
#include "skin/image.h"
#include "skin/image_button.h"
#include "skin/labels.h"
#include "skin/skin_classes.h"
#include "skin/types.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelp::designer {
namespace {

namespace c = skin::classes;
namespace t = skin::types;

// Markers with an empty create function: a lookup only has to return their address.
const TPropertyEditorClass kA{"A", {}};
const TPropertyEditorClass kB{"B", {}};
const TPropertyEditorClass kC{"C", {}};

// One registration: a null cls stands for any component class, an empty name for any property
// name.
struct Rec {
    const skin::TypeInfo* type;
    const skin::ClassInfo* cls;
    std::string name;
    const TPropertyEditorClass* editor;
};

// Registers in the order given, so the last one is the newest.
const TPropertyEditorClass* Lookup(const std::vector<Rec>& recs, const skin::PropInfo& prop,
                                   const skin::ClassInfo& instanceClass) {
    // The registry ends with this function, yet a marker it returns stays valid: the result is the
    // address that was registered, not a copy kept inside the registry.
    TEditorRegistry r;
    for (const Rec& rec : recs)
        r.RegisterPropertyEditor(*rec.type, rec.cls, rec.name, *rec.editor);
    return r.GetEditorClass(prop, instanceClass);
}

// Gives a missing editor a printable name, so the tables below can expect it like any other. The
// string is static because a reference to it is returned.
const std::string& Name(const TPropertyEditorClass* editorClass) {
    static const std::string none = "(none)";
    return editorClass ? editorClass->name : none;
}

// Font-like nested classes, the derived one standing for a richer font.
const skin::ClassInfo kBaseFont{"TBaseFont"};
const skin::ClassInfo kRichFont{"TRichFont", &kBaseFont};
// The last member ties the type to its class, and the parent pointer of that class is what makes
// one type the ancestor of another.
const skin::TypeInfo kBaseFontType{"TBaseFont", skin::TypeKind::Class, {}, {}, 0, 0, &kBaseFont};
const skin::TypeInfo kRichFontType{"TRichFont", skin::TypeKind::Class, {}, {}, 0, 0, &kRichFont};
// A third level that gets no registration of its own, so a lookup has to choose between two
// ancestors.
const skin::ClassInfo kDeepFont{"TDeepFont", &kRichFont};
const skin::TypeInfo kDeepFontType{"TDeepFont", skin::TypeKind::Class, {}, {}, 0, 0, &kDeepFont};

TEST(EditorLookup, SpecificRegistrationWinsInEitherOrder) {
    const skin::PropInfo& left = *c::TuImage().FindProp("Left");
    // Both records fit Left of a TuImage, which inherits from TControl. The one with class and
    // name has to win whether it is the older or the newer.
    const Rec byClassAndName{&t::Integer(), &c::TControl(), "Left", &kA};
    const Rec byType{&t::Integer(), nullptr, "", &kB};
    EXPECT_EQ(Lookup({byClassAndName, byType}, left, c::TuImage()), &kA);
    EXPECT_EQ(Lookup({byType, byClassAndName}, left, c::TuImage()), &kA);
    // another name: only the type registration serves
    EXPECT_EQ(Lookup({byClassAndName, byType}, *c::TuImage().FindProp("Top"), c::TuImage()), &kB);
    // names compare without case
    EXPECT_EQ(Lookup({{&t::Integer(), &c::TControl(), "lEFT", &kA}, byType}, left, c::TuImage()),
              &kA);
}

TEST(EditorLookup, EqualRegistrationsResolveToTheNewest) {
    const skin::PropInfo& left = *c::TuImage().FindProp("Left");
    EXPECT_EQ(Lookup({{&t::Integer(), nullptr, "", &kA}, {&t::Integer(), nullptr, "", &kB}}, left,
                     c::TuImage()),
              &kB);
    // Three equal records show that the last one wins, not merely the other one of a pair.
    EXPECT_EQ(Lookup({{&t::Integer(), &c::TControl(), "Left", &kA},
                      {&t::Integer(), &c::TControl(), "Left", &kB},
                      {&t::Integer(), &c::TControl(), "Left", &kC}},
                     left, c::TuImage()),
              &kC);
}

TEST(EditorLookup, MoreDerivedComponentClassWins) {
    const skin::PropInfo& left = *c::TuImage().FindProp("Left");
    // Both records fit a TuImage, and the closer class wins even when it was registered first, so
    // age does not come into it.
    const Rec onControl{&t::Integer(), &c::TControl(), "", &kA};
    const Rec onImage{&t::Integer(), &c::TuImage(), "", &kB};
    EXPECT_EQ(Lookup({onControl, onImage}, left, c::TuImage()), &kB);
    EXPECT_EQ(Lookup({onImage, onControl}, left, c::TuImage()), &kB);
    // a registration for another branch of classes is no candidate
    EXPECT_EQ(Lookup({onControl, onImage}, left, c::TuLable()), &kA);
}

TEST(EditorLookup, ExactTypeBeatsAncestorType) {
    // Only name and type are filled in; the lookup does its matching without a getter or setter.
    const skin::PropInfo rich{"Font", &kRichFontType};
    const skin::PropInfo base{"Font", &kBaseFontType};
    const Rec forBase{&kBaseFontType, nullptr, "", &kA};
    const Rec forRich{&kRichFontType, nullptr, "", &kB};
    EXPECT_EQ(Lookup({forBase, forRich}, rich, c::TuLable()), &kB);
    EXPECT_EQ(Lookup({forRich, forBase}, rich, c::TuLable()), &kB);
    // the ancestor's registration serves the descendant type, never the other way
    EXPECT_EQ(Lookup({forBase}, rich, c::TuLable()), &kA);
    // forRich does not fit a TBaseFont property at all, so the ancestor's record is the only
    // candidate.
    EXPECT_EQ(Lookup({forRich, forBase}, base, c::TuLable()), &kA);
    // A TBaseFont property need not hold a TRichFont, so an editor made for the richer class
    // cannot serve it. No record is left, and the type kind gives the built-in class editor.
    EXPECT_EQ(Name(Lookup({forRich}, base, c::TuLable())), "TClassProperty");
    // neither is exact: the more derived registered type wins
    const skin::PropInfo deep{"Font", &kDeepFontType};
    // TDeepFont is one step below TRichFont and two below TBaseFont, so the nearer record wins in
    // both orders.
    EXPECT_EQ(Lookup({forRich, forBase}, deep, c::TuLable()), &kB);
    EXPECT_EQ(Lookup({forBase, forRich}, deep, c::TuLable()), &kB);
}

TEST(EditorLookup, NameIsKeptOnlyWithAComponentClass) {
    // without a class the name is dropped: the registration serves every Integer
    const Rec anyClassTop{&t::Integer(), nullptr, "Top", &kA};
    EXPECT_EQ(Lookup({anyClassTop}, *c::TuImage().FindProp("Left"), c::TuImage()), &kA);
}

TEST(EditorLookup, MapperAnswersFirstAndMayPass) {
    TEditorRegistry r;
    // This record fits Left by type, class and name, so getting kC instead shows that the mapper
    // is asked before any registration.
    r.RegisterPropertyEditor(t::Integer(), &c::TControl(), "Left", kA);
    r.AddPropertyMapper([](const QObject*, const skin::ClassInfo&, const skin::PropInfo& p) {
        return p.name == "Left" ? &kC : nullptr;
    });
    EXPECT_EQ(r.GetEditorClass(*c::TuImage().FindProp("Left"), c::TuImage()), &kC);
    // For Top the mapper returns null, which means it passes, and the record is for Left only. The
    // type kind then decides.
    EXPECT_EQ(Name(r.GetEditorClass(*c::TuImage().FindProp("Top"), c::TuImage())),
              "TIntegerProperty");
}

TEST(EditorLookup, TypeKindFallback) {
    // With no records and no mappers, the type kind alone gives each answer. Visible counts as a
    // plain enumeration here, and the two rows with (none) are of kinds that have no built-in
    // editor.
    const TEditorRegistry empty;
    const struct {
        const skin::ClassInfo& cls;
        const char* prop;
        const char* editor;
    } cases[] = {
        {c::TuImage(), "Left", "TIntegerProperty"}, {c::TuImage(), "Visible", "TEnumProperty"},
        {c::TuImage(), "Align", "TEnumProperty"},   {c::TuImage(), "Anchors", "TSetProperty"},
        {c::TuImage(), "Hint", "TStringProperty"},  {c::TuImage(), "Margins", "TClassProperty"},
        {c::TuImage(), "Picture", "(none)"},        {c::TuForm(), "EmbeddedFiles", "(none)"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(Name(empty.GetEditorClass(*k.cls.FindProp(k.prop), k.cls)), k.editor) << k.prop;
}

TEST(EditorLookup, DefaultRegistrationsOnSkinProperties) {
    // The same lookup with the stock registrations in place: Visible now gets the Boolean editor
    // where the bare kind gave TEnumProperty, while Align still gets the enumeration editor.
    const TEditorRegistry& r = TEditorRegistry::Default();
    const struct {
        const skin::ClassInfo& cls;
        const char* prop;
        const char* editor;
    } cases[] = {
        {c::TuImage(), "Left", "TIntegerProperty"},
        {c::TuImage(), "Visible", "TBooleanProperty"},
        {c::TuImage(), "Align", "TEnumProperty"},
        {c::TuImage(), "Cursor", "TCursorProperty"},
        {c::TuImage(), "DragCursor", "TCursorProperty"},
        {c::TuImage(), "PopupMenu", "TComponentProperty"},
        {c::TuImage(), "Hint", "TStringProperty"},
        {c::TuImage(), "Margins", "TClassProperty"},
        {c::TuLable(), "Caption", "TCaptionProperty"},
        {c::TuLable(), "Font", "TFontProperty"},
        {c::TuForm(), "AlphaBlendValue", "TIntegerProperty"},
        {c::TuForm(), "TransparentColorValue", "TColorProperty"},
        {c::TFont(), "Name", "TFontNameProperty"},
        {c::TFont(), "Charset", "TFontCharsetProperty"},
        {c::TFont(), "Color", "TColorProperty"},
        {c::TFont(), "Style", "TSetProperty"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(Name(r.GetEditorClass(*k.cls.FindProp(k.prop), k.cls)), k.editor) << k.prop;
    // The component's name has a property record of its own, reached through NameProperty and
    // distinct from the Name of TFont, which gets the font name editor in the table.
    EXPECT_EQ(Name(r.GetEditorClass(c::NameProperty(), c::TuImage())), "TComponentNameProperty");
}

// Offers one verb and logs each index it is asked to run, so a test can see what Edit leads to.
class VerbEditor : public TComponentEditor {
public:
    using TComponentEditor::TComponentEditor;
    static constexpr const char* kClassName = "VerbEditor";
    int GetVerbCount() const override { return 1; }
    void ExecuteVerb(int index) override { executed.push_back(index); }
    std::vector<int> executed;
};

const TComponentEditorClass kControlEditor{"control", {}};
const TComponentEditorClass kButtonEditor{"button", {}};
const TComponentEditorClass kNewerControlEditor{"newer control", {}};

TEST(ComponentEditorLookup, MostDerivedClassThenNewest) {
    TEditorRegistry r;
    EXPECT_EQ(r.FindComponentEditorClass(c::TuImage()), nullptr);
    // The button's record is older than the one for TControl, yet TuStartBtton still gets it: the
    // closest registered ancestor outranks a newer record on a more distant one.
    r.RegisterComponentEditor(c::TuImageButton(), kButtonEditor);
    r.RegisterComponentEditor(c::TControl(), kControlEditor);
    EXPECT_EQ(r.FindComponentEditorClass(c::TuStartBtton()), &kButtonEditor);
    EXPECT_EQ(r.FindComponentEditorClass(c::TuImage()), &kControlEditor);
    // A second record for the same class takes over for TuImage, but not for TuImageButton, which
    // has a closer one.
    r.RegisterComponentEditor(c::TControl(), kNewerControlEditor);
    EXPECT_EQ(r.FindComponentEditorClass(c::TuImage()), &kNewerControlEditor);
    EXPECT_EQ(r.FindComponentEditorClass(c::TuImageButton()), &kButtonEditor);
    // No record covers TuForm, and at this level the answer is null. The default editor comes in
    // only with FindComponentEditor, tested below.
    EXPECT_EQ(r.FindComponentEditorClass(c::TuForm()), nullptr);
}

TEST(ComponentEditorLookup, CreatesTheEditorOrTheDefaultOne) {
    TEditorRegistry r;
    r.RegisterComponentEditor(c::TuImageButton(), ComponentEditorClassOf<VerbEditor>());
    skin::TuStartBtton button;
    skin::TuImage image;

    const auto found = FindComponentEditor(&button, nullptr, r);
    // A borrowed pointer: found keeps the ownership, so verbs is valid only as long as found is.
    auto* verbs = dynamic_cast<VerbEditor*>(found.get());
    ASSERT_NE(verbs, nullptr);
    EXPECT_EQ(verbs->GetComponent(), &button);
    verbs->Edit(); // a double-click runs the first verb
    EXPECT_EQ(verbs->executed, std::vector<int>{0});

    // TuImage is no TuImageButton, so the only record does not fit, and the caller gets a default
    // editor without verbs instead of null.
    const auto fallback = FindComponentEditor(&image, nullptr, r);
    EXPECT_NE(dynamic_cast<TDefaultEditor*>(fallback.get()), nullptr);
    EXPECT_EQ(fallback->GetVerbCount(), 0);
    // An object that is no skin component has no class to look up, and it ends at the default
    // editor too.
    QObject plain;
    EXPECT_NE(dynamic_cast<TDefaultEditor*>(FindComponentEditor(&plain, nullptr, r).get()),
              nullptr);
}

} // namespace
} // namespace kelp::designer
