/*
 * Runs ListComponentProperties on small selections and checks which properties come out, in what
 * order, and what removes one: the type kinds, the caller's filter, read-only hiding, disagreeing
 * editors or a selection editor. The helpers reduce the listed IProperty objects to names, so a
 * test can compare string lists with the skin class tables. Tests that change editors fill a
 * registry of their own and leave the default one as it was.
 */
#include "designer/component_editor.h"
#include "designer/list_properties.h"
#include "designer/platform_editors.h"
#include "designer/selections.h"
#include "designer/string_editors.h"
#include "designer_stub.h"
#include "skin/form.h"
#include "skin/image.h"
#include "skin/labels.h"
#include "skin/skin_classes.h"
#include "skin/types.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace kelp::designer {
namespace {

namespace c = skin::classes;

// Takes ownership of what the callback is given. The selection is gone when this returns, yet the
// tests still ask the results for their instances, so a property has to keep those itself.
std::vector<std::unique_ptr<IProperty>>
List(std::vector<QObject*> items, IDesigner* designer = nullptr, TTypeKinds kinds = AllTypeKinds(),
     const TPropertyEditorFilter& filter = {},
     const TEditorRegistry& registry = TEditorRegistry::Default()) {
    TRDesignderSelections selection;
    for (QObject* o : items)
        selection.Add(o);
    std::vector<std::unique_ptr<IProperty>> out;
    ListComponentProperties(
        selection, kinds, designer, filter,
        [&out](std::unique_ptr<IProperty> p) { out.push_back(std::move(p)); }, registry);
    return out;
}

QStringList Names(const std::vector<std::unique_ptr<IProperty>>& props) {
    QStringList names;
    for (const auto& p : props)
        names.append(p->GetName());
    return names;
}

// Expected names come from the class table, in its order, so a property added to a skin class does
// not break the comparisons.
QStringList DeclaredNames(const skin::ClassInfo& cls) {
    QStringList names;
    for (const skin::PropInfo* p : cls.AllProps())
        names.append(QString::fromStdString(p->name));
    return names;
}

// A component of a class no skin document has: one indexed property, one that cannot be
// read just now, one without a setter.
const skin::ClassInfo& GaugeClass() {
    static const skin::ClassInfo cls = [] {
        auto value = [](const QObject&) -> skin::Value { return std::int64_t{4}; };
        auto ignore = [](QObject&, skin::Value) {};
        skin::ClassInfo info{"TGauge", &c::TControl()};
        skin::PropInfo indexed{"Segment", &skin::types::Integer(), value, ignore};
        // Segment can be read and written, so the index is the one reason for it to be dropped.
        indexed.hasIndex = true;
        info.props = {
            indexed,
            {"Level", &skin::types::Integer(), value, ignore},
            {"Sensor", &skin::types::Integer(),
             [](const QObject&) -> skin::Value { throw skin::PropertyError("no sensor"); }, ignore},
            {"Serial", &skin::types::String(),
             [](const QObject&) -> skin::Value { return std::string("G-1"); }},
        };
        return info;
    }();
    return cls;
}

class Gauge : public QWidget, public skin::TuComponent {
public:
    using QWidget::QWidget;
    const skin::ClassInfo& Class() const override { return GaugeClass(); }
};

class ListingTest : public testing::Test {
protected:
    // Declared first so that it is destroyed last: the components are Qt children of it, and a
    // parent still holding them would delete members that were never on the heap.
    skin::TuForm form;
    skin::TuImage image{&form};
    skin::TuLable label{&form};
};

TEST_F(ListingTest, OneComponentListsNameThenDeclarationOrder) {
    QStringList expected = DeclaredNames(c::TuImage());
    expected.removeAll("Picture"); // binary data has its editor elsewhere
    expected.prepend("Name");
    EXPECT_EQ(Names(List({&image})), expected);
    // An empty selection gives an empty list, without even Name.
    EXPECT_TRUE(List({}).empty());
}

TEST_F(ListingTest, SeveralComponentsShareWhatBothHave) {
    // the image has Align, Picture, ...; the label Caption and Font; Name is not for several
    const QStringList shared = DeclaredNames(c::TControl());
    const auto both = List({&image, &label});
    EXPECT_EQ(Names(both), shared);
    for (const auto& p : both) {
        EXPECT_TRUE(p->HasInstance(&image) && p->HasInstance(&label));
        EXPECT_EQ(p->GetComponent(0), &image);
    }
    // Turning the selection round leaves the order alone, so the order comes from the shared class
    // and not from the component picked first.
    EXPECT_EQ(Names(List({&label, &image})), shared);

    // Two labels get the properties of their own class back, while Name stays out because of the
    // count and not because of the class.
    skin::TuLable second(&form);
    const QStringList labels = Names(List({&label, &second}));
    EXPECT_TRUE(labels.contains("Caption") && labels.contains("Font"));
    EXPECT_FALSE(labels.contains("Name"));
}

TEST_F(ListingTest, DropsIndexedUnreadableAndOptionallyReadOnly) {
    Gauge gauge(&form);
    QStringList names = Names(List({&gauge}));
    EXPECT_FALSE(names.contains("Segment"));
    EXPECT_FALSE(names.contains("Sensor"));
    EXPECT_TRUE(names.contains("Level") && names.contains("Serial"));

    // A process-wide switch, put back before the expectations run so that later tests list
    // read-only properties again.
    GShowReadOnlyProps = false;
    names = Names(List({&gauge}));
    GShowReadOnlyProps = true;
    EXPECT_FALSE(names.contains("Serial"));
    EXPECT_TRUE(names.contains("Margins")); // nested classes have no setter and stay
}

TEST_F(ListingTest, KindsAndFilterNarrowTheList) {
    const auto booleans = List({&image}, nullptr, {skin::TypeKind::Boolean});
    // Without this an empty list would pass the loop below unnoticed.
    ASSERT_FALSE(booleans.empty());
    for (const auto& p : booleans)
        EXPECT_EQ(p->GetPropType()->kind, skin::TypeKind::Boolean) << p->GetName().toStdString();
    // The filter returns true to keep a property; HelpType shows that others survive it.
    const QStringList filtered =
        Names(List({&image}, nullptr, AllTypeKinds(),
                   [](const IProperty& p) { return p.GetName() != "Hint"; }));
    EXPECT_FALSE(filtered.contains("Hint"));
    EXPECT_TRUE(filtered.contains("HelpType"));
}

TEST_F(ListingTest, DifferentEditorsOnDifferentClassesSkipTheProperty) {
    TEditorRegistry registry;
    registry.RegisterDefaults();
    // Left now has TCursorProperty on labels and the default editor on images. Having no common
    // editor drops it from a mixed selection, while Top, with the same one on both, remains.
    registry.RegisterPropertyEditor(skin::types::Integer(), &c::TuLable(), "Left",
                                    EditorClassOf<TCursorProperty>());
    const QStringList names = Names(List({&image, &label}, nullptr, AllTypeKinds(), {}, registry));
    EXPECT_FALSE(names.contains("Left"));
    EXPECT_TRUE(names.contains("Top"));
    // two labels agree on the editor, so they keep it
    skin::TuLable second(&form);
    EXPECT_TRUE(
        Names(List({&label, &second}, nullptr, AllTypeKinds(), {}, registry)).contains("Left"));
}

class NoTagEditor : public TSelectionEditor {
public:
    using TSelectionEditor::TSelectionEditor;
    static constexpr const char* kClassName = "NoTagEditor";
    bool FiltersProperties() const override { return true; }
    void FilterProperties(const IDesignerSelections&,
                          std::vector<std::unique_ptr<IProperty>>& properties) override {
        // The vector owns the properties, so erasing here also destroys them.
        std::erase_if(properties, [](const auto& p) { return p->GetName() == "Tag"; });
    }
};

TEST_F(ListingTest, SelectionEditorsFilterWithADesigner) {
    TEditorRegistry registry;
    registry.RegisterDefaults();
    registry.AddSelectionEditor(&c::TuImage(), SelectionEditorClassOf<NoTagEditor>());
    test::DesignerStub designer(form);
    EXPECT_FALSE(Names(List({&image}, &designer, AllTypeKinds(), {}, registry)).contains("Tag"));
    // the editor is for images: a label and an image keep Tag
    EXPECT_TRUE(
        Names(List({&image, &label}, &designer, AllTypeKinds(), {}, registry)).contains("Tag"));
    // Same image and registry but no designer: the selection editor has no effect, and Tag stays.
    EXPECT_TRUE(Names(List({&image}, nullptr, AllTypeKinds(), {}, registry)).contains("Tag"));
}

TEST_F(ListingTest, FontExpandsIntoItsPropertiesWithDottedPaths) {
    const auto props = List({&label});
    const auto font = std::find_if(props.begin(), props.end(),
                                   [](const auto& p) { return p->GetName() == "Font"; });
    ASSERT_NE(font, props.end());
    std::vector<std::unique_ptr<IProperty>> subs;
    (*font)->GetProperties([&subs](std::unique_ptr<IProperty> p) { subs.push_back(std::move(p)); });
    EXPECT_EQ(Names(subs), QStringList({"Charset", "Color", "Height", "Name", "Style"}));
    auto* name = dynamic_cast<TFontNameProperty*>(subs[3].get());
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->Path(), "Font.Name");
    // The nested property still answers with the label, the component that was selected, and not
    // with a font object; the dotted path tells where the value sits.
    EXPECT_EQ(name->GetComponent(0), &label);

    test::DesignerStub designer(form);
    const auto viaDesigner = List({&label}, &designer);
    for (const auto& p : viaDesigner)
        if (p->GetName() == "Font")
            p->GetProperties([](std::unique_ptr<IProperty> sub) {
                // The sub-property is destroyed when this callback returns, so the write has to
                // happen inside it. Height is the one written, hence exactly one edit below.
                if (sub->GetName() == "Height")
                    sub->SetValue("-30");
            });
    ASSERT_EQ(designer.edits.size(), 1u);
    EXPECT_EQ(designer.edits[0].path, "Font.Height");
}

} // namespace
} // namespace kelp::designer
