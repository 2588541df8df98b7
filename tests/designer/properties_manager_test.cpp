/*
 * Drives TuPropertiesManager through selections and checks the rows it shows, as dotted paths, and
 * what it tells its painter. A selection builds property records; expanding one inserts its
 * children after it in the row list, and collapsing takes them out. Expanded types are remembered
 * across selections. A stub painter logs the calls, and a reference row expands into the component
 * it names.
 */
#include "designer/properties_manager.h"
#include "designer_stub.h"
#include "skin/form.h"
#include "skin/image.h"
#include "skin/labels.h"
#include "skin/skin_classes.h"

#include <gtest/gtest.h>

namespace kelp::designer {
namespace {

namespace c = skin::classes;

class PainterStub : public IuRttiPainter {
public:
    int rebuilt = 0;
    int refreshed = 0;
    std::vector<std::pair<QString, bool>> restored;
    std::vector<QChar> keys;
    TuPropertyRec* focused = nullptr;

    void RebuildRows() override { ++rebuilt; }
    void Refresh() override { ++refreshed; }
    // The path comes as text because the record it was read from does not survive the change of
    // selection.
    void RestoreFocused(const QString& path, bool sameClass) override {
        restored.emplace_back(path, sameClass);
        focused = nullptr; // the old records are gone
    }
    void ModalEdit(QChar key, QWidget*) override { keys.push_back(key); }
    TuPropertyRec* FocusedRecord() const override { return focused; }
};

TRDesignderSelections Select(std::vector<QObject*> items) {
    TRDesignderSelections s;
    for (QObject* o : items)
        s.Add(o);
    return s;
}

QStringList RowPaths(const TuCustomPropertiesManager& m) {
    QStringList paths;
    for (const TuPropertyRec* r : m.Rows())
        paths.append(r->Path());
    return paths;
}

class ManagerTest : public testing::Test {
protected:
    // References are stored as names, so a component needs a name before another can refer to it.
    ManagerTest() {
        label.setObjectName("Label1");
        image.setObjectName("Image1");
        other.setObjectName("Image2");
        manager.SetPropPainter(&painter);
    }
    skin::TuForm form;
    skin::TuLable label{&form};
    skin::TuLable label2{&form};
    skin::TuImage image{&form};
    skin::TuImage other{&form};
    PainterStub painter;
    // Last member, so it is destroyed before the painter and the components it works with.
    TuPropertiesManager manager;
};

TEST_F(ManagerTest, ExpandingInsertsAndCollapsingRemovesDescendantRows) {
    manager.SetSelection(Select({&label}));
    const int roots = static_cast<int>(manager.Rows().size());
    EXPECT_EQ(roots, manager.PropList().Count());
    EXPECT_EQ(manager.Rows().front()->Path(), "Name");
    EXPECT_EQ(manager.MethodList().Count(), 0);

    TuPropertyRec* font = manager.PropList().Find("Font");
    ASSERT_TRUE(font && font->HasChild());
    font->Expand();
    QStringList rows = RowPaths(manager);
    const auto at = rows.indexOf("Font");
    EXPECT_EQ(rows.mid(at, 6), QStringList({"Font", "Font.Charset", "Font.Color", "Font.Height",
                                            "Font.Name", "Font.Style"}));
    EXPECT_EQ(font->SubProperty()->Items(0).Level(), 1);

    TuPropertyRec* style = font->SubProperty()->Find("Style");
    style->Expand();
    rows = RowPaths(manager);
    EXPECT_EQ(rows.mid(rows.indexOf("Font.Style"), 3),
              QStringList({"Font.Style", "Font.Style.fsBold", "Font.Style.fsItalic"}));

    font->Collapse();
    EXPECT_EQ(static_cast<int>(manager.Rows().size()), roots);
    // Expansion is remembered by property type, so collapsing has to forget the type as well, or
    // the next selection would reopen it.
    EXPECT_FALSE(manager.ExpandTypes().contains(font->Property().GetPropType()));
    // the style stayed open underneath and shows again with its parent
    font->Expand();
    // Five font properties plus the four elements of the style.
    EXPECT_EQ(static_cast<int>(manager.Rows().size()), roots + 5 + 4);
}

TEST_F(ManagerTest, ExpandedTypesOpenOnTheNextSelection) {
    manager.SetSelection(Select({&label}));
    manager.PropList().Find("Font")->Expand();
    manager.SetSelection(Select({&label2}));
    EXPECT_TRUE(manager.PropList().Find("Font")->Expanded());
    EXPECT_TRUE(RowPaths(manager).contains("Font.Name"));
    // an image has no font, but its anchors open once their type was opened
    manager.SetSelection(Select({&image}));
    EXPECT_FALSE(RowPaths(manager).contains("Anchors.akLeft"));
    manager.PropList().Find("Anchors")->Expand();
    manager.SetSelection(Select({&other}));
    EXPECT_TRUE(RowPaths(manager).contains("Anchors.akLeft"));
}

TEST_F(ManagerTest, SameSelectionDoesNothingAndPaintersHearOfChanges) {
    manager.SetSelection(Select({&label}));
    EXPECT_EQ(painter.rebuilt, 1);
    manager.SetSelection(Select({&label}));
    // Still one rebuild: a selection equal to the current one is not built again.
    EXPECT_EQ(painter.rebuilt, 1);

    // Focus sits on a nested row whose record the next selection replaces, so the manager must
    // read the path before that. The new label has the same class, and the painter gets Font.Name
    // and true. Entry 0 came from the first selection; the repeated one added none.
    painter.focused = manager.PropList().Find("Font");
    painter.focused->Expand();
    painter.focused = painter.focused->SubProperty()->Find("Name");
    manager.SetSelection(Select({&label2}));
    ASSERT_EQ(painter.restored.size(), 2u);
    EXPECT_EQ(painter.restored[1], std::make_pair(QString("Font.Name"), true));
    manager.SetSelection(Select({&image}));
    EXPECT_EQ(painter.restored[2].second, false);
    // Going from one image to two is reported as not the same class too, though the components are
    // of one kind.
    manager.SetSelection(Select({&image, &other}));
    EXPECT_EQ(painter.restored[3].second, false);

    manager.ModalEdit(u'a');
    EXPECT_TRUE(painter.keys.empty()); // no active painter
    manager.SetActivePainter(&painter);
    manager.ModalEdit(u'a');
    EXPECT_EQ(painter.keys, std::vector<QChar>{u'a'});
    manager.RefreshPainter();
    EXPECT_EQ(painter.refreshed, 1);

    // A manager with no painter at all takes the same calls and still builds its records.
    TuPropertiesManager bare;
    bare.ModalEdit(u'x');
    bare.RefreshPainter();
    bare.SetSelection(Select({&label}));
    EXPECT_GT(bare.PropList().Count(), 0);
}

TEST_F(ManagerTest, OnAddPropertyDecidesWhatBecomesARecord) {
    // The hook vetoes through canAdd: a refused property gets no record, and Find returns null for
    // it.
    manager.OnAddProperty = [](IProperty& p, bool& canAdd) { canAdd = p.GetName() != "Hint"; };
    manager.SetSelection(Select({&label}));
    EXPECT_EQ(manager.PropList().Find("Hint"), nullptr);
    EXPECT_NE(manager.PropList().Find("Caption"), nullptr);
}

TEST_F(ManagerTest, ReferencesExpandIntoTheReferencedComponent) {
    test::DesignerStub designer(form);
    manager.SetDesigner(&designer);
    const skin::PropInfo& popup = *c::TuImage().FindProp("PopupMenu");
    // Written straight through the skin property, without the manager knowing; the later writes
    // therefore need ReferenceChanged before the rows follow.
    popup.set(image, skin::Ident{"Label1"});
    manager.SetSelection(Select({&image}));
    TuPropertyRec* ref = manager.PropList().Find("PopupMenu");
    ASSERT_TRUE(ref && ref->IsReference() && ref->HasChild());
    ref->Expand();
    EXPECT_TRUE(RowPaths(manager).contains("PopupMenu.Caption"));
    EXPECT_TRUE(ref->SubProperty()->Items(0).IsReferenceSubProperty());

    popup.set(image, skin::Ident{"Image2"});
    manager.ReferenceChanged(&image);
    // The same record stays valid and open while its children are swapped: the label's Caption
    // goes, the image's Align comes.
    EXPECT_TRUE(ref->Expanded());
    const QStringList rows = RowPaths(manager);
    EXPECT_FALSE(rows.contains("PopupMenu.Caption"));
    EXPECT_TRUE(rows.contains("PopupMenu.Align"));

    // a reference back to the selected component does not expand
    popup.set(other, skin::Ident{"Image1"});
    popup.set(image, skin::Ident{"Image2"});
    // Image1 now refers to Image2 and Image2 to Image1. Both links are set before this call, so
    // the children are built from the full circle. PopupMenu.PopupMenu is then Image1 again, and
    // expanding it could go on without end.
    manager.ReferenceChanged(&image);
    TuPropertyRec* back = ref->SubProperty()->Find("PopupMenu");
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsReference());
    EXPECT_FALSE(back->HasChild());
}

} // namespace
} // namespace kelp::designer
