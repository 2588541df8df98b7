/*
 * Drives TCustomDesigner on shown forms and checks its align, size, clipboard and undo commands by
 * their effect on the widgets. A test places components with DesignedForm, calls Design, selects,
 * runs commands, then compares geometry, child order, names or streamed bytes. Selection order
 * matters: the first selected component is the reference for aligning and sizing, and the last one
 * marks the far end for spacing. The clipboard belongs to the application and outlives a form, so
 * a test fills it before it pastes.
 */
#include "designer_test_util.h"
#include "skin/image.h"
#include "skin/image_button.h"
#include "skin/labels.h"
#include "skin/skin_stream.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace kelp::designer::test {
namespace {

namespace c = skin::classes;

// Turns a component into its stored bytes, so components in different forms can be compared by
// everything the stream holds, the name included, and not property by property.
Bytes Stream(const QObject& component) {
    return WriteComponentStream(skin::WriteSkinComponent(component));
}

std::vector<QRect> Bounds(const std::vector<QWidget*>& widgets) {
    std::vector<QRect> out;
    for (const QWidget* w : widgets)
        out.push_back(w->geometry());
    return out;
}

TEST(Align, CommandsMoveTheOthersToTheFirst) {
    using A = TAlignAffect;
    // Each row starts from the same boxes: 40x20 at 10,10, then 30x31 at 70,50, then 20x10 at
    // 120,80. For alBottom the first box ends at 10 + 20 = 30, so the second goes to 30 - 31 = -1:
    // a position above the form's edge is not clamped. Inc and Dec shift by place in the
    // selection, the second by 1 and the third by 2. Del packs the boxes edge to edge: 10 + 40 =
    // 50, then 50 + 30 = 80.
    struct Case {
        A affect;
        std::vector<QRect> after; // first, second, third
    } cases[] = {
        {A::alTop, {{10, 10, 40, 20}, {70, 10, 30, 31}, {120, 10, 20, 10}}},
        {A::alLeft, {{10, 10, 40, 20}, {10, 50, 30, 31}, {10, 80, 20, 10}}},
        {A::alBottom, {{10, 10, 40, 20}, {70, -1, 30, 31}, {120, 20, 20, 10}}},
        {A::alRight, {{10, 10, 40, 20}, {20, 50, 30, 31}, {30, 80, 20, 10}}},
        // centre lines: 10 + 20/2 - 31/2 = 5
        {A::alHCenter, {{10, 10, 40, 20}, {70, 5, 30, 31}, {120, 15, 20, 10}}},
        {A::alVCenter, {{10, 10, 40, 20}, {15, 50, 30, 31}, {20, 80, 20, 10}}},
        // step = round((120 - 10) / 2) = 55: only the middle one moves
        {A::alHSpace, {{10, 10, 40, 20}, {65, 50, 30, 31}, {120, 80, 20, 10}}},
        {A::alVSpace, {{10, 10, 40, 20}, {70, 45, 30, 31}, {120, 80, 20, 10}}},
        {A::alHSpaceInc, {{10, 10, 40, 20}, {71, 50, 30, 31}, {122, 80, 20, 10}}},
        {A::alVSpaceDec, {{10, 10, 40, 20}, {70, 49, 30, 31}, {120, 78, 20, 10}}},
        {A::alHSpaceDel, {{10, 10, 40, 20}, {50, 50, 30, 31}, {80, 80, 20, 10}}},
        {A::alVSpaceDel, {{10, 10, 40, 20}, {70, 30, 30, 31}, {120, 61, 20, 10}}},
        // grid 8: 10 -> 8, 50 -> 48, 70 -> 72, 120 -> 120, 80 -> 80
        {A::alAlignToGrid, {{8, 8, 40, 20}, {72, 48, 30, 31}, {120, 80, 20, 10}}},
    };
    // A new form for each row, so a row that fails cannot shift the starting boxes of the next.
    for (const Case& k : cases) {
        DesignedForm f;
        QWidget& a = f.Add(c::TuImage(), {10, 10, 40, 20});
        QWidget& b = f.Add(c::TuImage(), {70, 50, 30, 31});
        QWidget& x = f.Add(c::TuImage(), {120, 80, 20, 10});
        TCustomDesigner& d = f.Design();
        d.Select({&a, &b, &x});
        d.Align(k.affect);
        EXPECT_EQ(Bounds({&a, &b, &x}), k.after) << static_cast<int>(k.affect);
        // One undo has to restore all three boxes: a command is a single step however many
        // components it moves.
        d.UndoStack().undo();
        EXPECT_EQ(Bounds({&a, &b, &x}),
                  (std::vector<QRect>{{10, 10, 40, 20}, {70, 50, 30, 31}, {120, 80, 20, 10}}));
    }
}

// The ends are the first and last selected, not the outermost: x at 15 lies left of b at 30, yet
// it sets the span. With two selected there is nothing between the ends, so the command moves
// nothing and leaves no undo step.
TEST(Align, SpacingNeedsThreeAndRoundsHalfToEven) {
    DesignedForm f;
    QWidget& a = f.Add(c::TuImage(), {10, 0, 10, 10});
    QWidget& b = f.Add(c::TuImage(), {30, 0, 10, 10});
    QWidget& x = f.Add(c::TuImage(), {15, 0, 10, 10});
    TCustomDesigner& d = f.Design();
    d.Select({&a, &b});
    d.Align(TAlignAffect::alHSpace);
    EXPECT_EQ(b.x(), 30);
    EXPECT_EQ(d.UndoStack().count(), 0);
    // (15 - 10) / 2 = 2.5 rounds to 2, not 3
    d.Select({&a, &b, &x});
    // The middle one lands at 10 + 2 = 12, left of where it began.
    d.Align(TAlignAffect::alHSpace);
    EXPECT_EQ(b.x(), 12);
}

TEST(Align, WindowCentringUsesTheFirstAndLastInSelectionOrder) {
    // form 400 wide: a = 200; the group spans from the first's left to the last's right
    auto centred = [](bool leftToRight) {
        DesignedForm f;
        QWidget& a = f.Add(c::TuImage(), {10, 0, 20, 10});
        QWidget& b = f.Add(c::TuImage(), {100, 0, 30, 10});
        TCustomDesigner& d = f.Design();
        // In reverse order the first's left edge lies beyond the last's right edge, so the half
        // span is negative and the group lands 5 further right. The distance of 90 between the two
        // stays the same either way.
        d.Select(leftToRight ? std::vector<QObject*>{&a, &b} : std::vector<QObject*>{&b, &a});
        d.Align(TAlignAffect::alHWinCenter);
        return std::pair{a.x(), b.x()};
    };
    // d = round((130 - 10) / 2) = 60: every left += 200 - 60 - 10
    EXPECT_EQ(centred(true), (std::pair{140, 230}));
    // d = round((10 + 20 - 100) / 2) = -35: every left += 200 + 35 - 100
    EXPECT_EQ(centred(false), (std::pair{145, 235}));
}

TEST(Align, StackingCommandsAndSizeAreUndoable) {
    DesignedForm f;
    QWidget& a = f.Add(c::TuImage(), {10, 0, 20, 10});
    QWidget& b = f.Add(c::TuImage(), {100, 0, 30, 40});
    TCustomDesigner& d = f.Design();
    // Among sibling widgets the child order is the stacking order, with the last child on top.
    // Children that are no skin components are left out, so they cannot upset the comparison.
    auto order = [&f] {
        std::vector<QObject*> out;
        for (QObject* child : f.form->children())
            if (skin::AsComponent(child))
                out.push_back(child);
        return out;
    };
    d.Select({&a});
    d.Align(TAlignAffect::alBringToFront);
    EXPECT_EQ(order(), (std::vector<QObject*>{&b, &a}));
    d.UndoStack().undo();
    EXPECT_EQ(order(), (std::vector<QObject*>{&a, &b}));

    // With b selected first, its 30 by 40 is the model, and a takes over one dimension per
    // command.
    d.Select({&b, &a});
    d.Size(TSizeAffect::saWidths);
    EXPECT_EQ(a.size(), QSize(30, 10));
    d.Size(TSizeAffect::saHeights);
    EXPECT_EQ(a.size(), QSize(30, 40));
    d.Size(TSizeAffect::saHGrow); // not built into the platform either
    EXPECT_EQ(a.size(), QSize(30, 40));
    // Two undos are enough after three Size calls: saHGrow changed nothing and left no step, so
    // these take back the heights and then the widths.
    d.UndoStack().undo();
    d.UndoStack().undo();
    EXPECT_EQ(a.size(), QSize(20, 10));
    d.UndoStack().redo();
    EXPECT_EQ(a.size(), QSize(30, 10));
}

TEST(Clipboard, PastedControlsGetNewNamesAndAreSelected) {
    DesignedForm f;
    QWidget& label = f.Add(c::TuLable(), {10, 20, 80, 16}, "uLable1");
    static_cast<QLabel&>(label).setText(QStringLiteral("欢迎"));
    TCustomDesigner& d = f.Design();
    d.Select({&label});
    ASSERT_TRUE(d.CanCopyElements());
    d.Copy();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data->hasFormat(kComponentsMime));
    EXPECT_TRUE(data->text().startsWith("object uLable1: TuLable"));
    EXPECT_TRUE(d.CanPasteElements());

    d.Paste();
    d.Paste();
    // The second paste replaced the selection of the first, so one component is selected. With
    // uLable1 taken, the two pastes become uLable2 and uLable3; the position is kept, and the
    // copies lie exactly over the original.
    ASSERT_EQ(d.SelectionCount(), 1);
    auto* pasted = qobject_cast<QLabel*>(d.GetSelection(0));
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pasted->objectName(), "uLable3");
    EXPECT_EQ(pasted->text(), QStringLiteral("欢迎"));
    EXPECT_EQ(pasted->geometry(), label.geometry());
    EXPECT_TRUE(skin::AsComponent(pasted)->Designing());
    EXPECT_EQ(f.form->findChildren<skin::TuLable*>().size(), 3);
}

TEST(Clipboard, ComponentsTravelToAnotherFormAndThroughPlainText) {
    DesignedForm from;
    QWidget& button = from.Add(c::TuURLButton(), {5, 6, 70, 24}, "Site");
    static_cast<skin::TuURLButton&>(button).URL = "http://example.com/";
    QWidget& image = from.Add(c::TuImage(), {50, 60, 30, 30}, "Logo");
    TCustomDesigner& source = from.Design();
    source.Select({&button, &image});
    source.Copy();
    const QString text = QApplication::clipboard()->mimeData()->text();

    // The second pass puts back the text alone, without the designer's own format, so Paste has to
    // rebuild both components from what it can read there.
    for (bool plainText : {false, true}) {
        if (plainText)
            QApplication::clipboard()->setText(text);
        DesignedForm to;
        TCustomDesigner& target = to.Design();
        // plain text is pasted, though only our own format says pasting is possible
        EXPECT_EQ(target.CanPasteElements(), !plainText);
        target.Paste();
        ASSERT_EQ(target.SelectionCount(), 2) << plainText;
        EXPECT_EQ(target.GetSelection(0)->objectName(), "Site");
        // Both names are free in the new form and stay as they were, which is why the streams can
        // match byte for byte.
        EXPECT_EQ(Stream(*target.GetSelection(0)), Stream(button));
        EXPECT_EQ(Stream(*target.GetSelection(1)), Stream(image));
    }
    // text that is no component, components inside components, bad names
    DesignedForm to;
    TCustomDesigner& target = to.Design();
    // The first text only begins with the letters of object, and the second is refused whole for
    // its nested component. In the third, Form1 is already the name of the form itself, so the
    // image is renamed, and the unknown class TBogus is passed over without losing the image
    // before it.
    for (const char* text :
         {"objection: none", "object a: TuImage\n  object b: TuImage\n  end\nend",
          "object Form1: TuImage\nend\nobject Bad: TBogus\nend"}) {
        QApplication::clipboard()->setText(text);
        target.Paste();
    }
    // findChildren searches at every depth, so a nested b would show up here as well. One check
    // after all three pastes also catches leftovers from the earlier texts.
    const auto pasted = to.form->findChildren<QWidget*>();
    std::vector<QString> names;
    for (QWidget* w : pasted)
        if (skin::AsComponent(w))
            names.push_back(w->objectName());
    EXPECT_EQ(names, std::vector<QString>{"uImage1"}); // only the third text's image, renamed
}

TEST(Clipboard, TheFormItselfIsNeverCopiedOrDeleted) {
    DesignedForm f;
    TCustomDesigner& d = f.Design();
    EXPECT_FALSE(d.CanCopyElements());
    // A marker: if the shortcut copied the form, this text would be replaced.
    QApplication::clipboard()->setText("keep");
    QTest::keyClick(f.form.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "keep");
    d.Delete();
    EXPECT_EQ(d.GetSelection(0), f.form.get());
}

TEST(Undo, EveryEditIsOneStepBackAndForth) {
    DesignedForm f;
    QWidget& a = f.Add(c::TuImage(), {10, 10, 40, 20}, "uImage1");
    QWidget& b = f.Add(c::TuLable(), {70, 50, 30, 16}, "uLable1");
    TCustomDesigner& d = f.Design();
    // Streams the form with everything stored in it, so an undo that restores one property but
    // disturbs another still fails the comparison.
    auto snapshot = [&f] { return WriteComponentStream(skin::WriteSkinObject(*f.form)); };
    std::vector<Bytes> states{snapshot()};
    QSignalSpy modified(&d, &TCustomDesigner::modified);

    // insert
    ASSERT_TRUE(d.InsertNewComponent(c::TuCloseButton(), {200, 100}));
    states.push_back(snapshot());
    // property
    d.SetPropertyTyping(true); // typed: one step
    // Both texts go to the same property and merge, so one snapshot stands for two calls.
    d.SetPropertyValue({&b}, "Caption", std::string("版本"));
    d.SetPropertyValue({&b}, "Caption", std::string("版本 1.0"));
    d.SetPropertyTyping(false);
    states.push_back(snapshot());
    // rename
    d.SetPropertyValue({&a}, "Name", std::string("Background"));
    states.push_back(snapshot());
    // align
    d.Select({&a, &b});
    d.Align(TAlignAffect::alLeft);
    states.push_back(snapshot());
    // copy and paste
    d.Copy();
    // Copying adds no step. Paste selects the new components, so the cut that follows removes
    // those and leaves a in place for the delete.
    d.Paste();
    states.push_back(snapshot());
    // cut
    d.Cut();
    states.push_back(snapshot());
    // delete
    d.Select({&a});
    d.Delete();
    states.push_back(snapshot());

    // Eight states with seven steps between them, the first state being the form before any edit.
    EXPECT_EQ(d.UndoStack().count(), static_cast<int>(states.size()) - 1);
    EXPECT_FALSE(d.UndoStack().isClean());
    EXPECT_TRUE(d.IsModified());
    const int notices = modified.count();
    for (std::size_t i = states.size() - 1; i > 0; --i) {
        d.UndoStack().undo();
        EXPECT_EQ(snapshot(), states[i - 1]) << "undo to state " << i - 1;
    }
    EXPECT_TRUE(d.UndoStack().isClean());
    // QUndoStack still counts commands that have been undone, so count() is 7 here and matches the
    // seven undos of the loop.
    EXPECT_EQ(modified.count(), notices + d.UndoStack().count()); // each undo is a change too
    for (std::size_t i = 1; i < states.size(); ++i) {
        d.UndoStack().redo();
        EXPECT_EQ(snapshot(), states[i]) << "redo to state " << i;
    }
}

TEST(Undo, RefusedValuesChangeNothing) {
    DesignedForm f;
    QWidget& a = f.Add(c::TuImage(), {10, 10, 40, 20}, "uImage1");
    f.Add(c::TuImage(), {60, 10, 40, 20}, "uImage2");
    TCustomDesigner& d = f.Design();
    // The name is held by the second image, and Stretch does not accept this text. Each call must
    // throw without leaving a step, or an undo would later step over an edit that never happened.
    EXPECT_THROW(d.SetPropertyValue({&a}, "Name", std::string("uImage2")), EDesignPropertyError);
    EXPECT_THROW(d.SetPropertyValue({&a}, "Stretch", std::string("yes")), EDesignPropertyError);
    EXPECT_EQ(a.objectName(), "uImage1");
    EXPECT_EQ(d.UndoStack().count(), 0);
}

} // namespace
} // namespace kelp::designer::test
