#include "designer_test_util.h"
#include "studio/designer_dialogs.h"
#include "studio/position_size_dialog.h"
#include "studio/tab_order_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace kelp::studio {
namespace {

namespace c = skin::classes;
using Choice = TfrmPostionSize::TSizeChoice;

class DesignerDialogsTest : public ::testing::Test {
protected:
    designer::TCustomDesigner& Designer() { return *form.designer; }
    QUndoStack& Undo() { return Designer().UndoStack(); }
    std::unique_ptr<TfrmPostionSize> SizeDialog() {
        return std::make_unique<TfrmPostionSize>(
            Designer(), nullptr, [this](QWidget*, const QString& text) { messages << text; });
    }
    static std::int64_t TabOrder(QWidget& control) {
        return std::get<std::int64_t>(designer::PropertyAt(control, "TabOrder")->get(control));
    }
    static void SetTabOrder(QWidget& control, std::int64_t order) {
        designer::PropertyAt(control, "TabOrder")->set(control, order);
    }
    static QStringList Texts(const QListWidget& list) {
        QStringList texts;
        for (int i = 0; i < list.count(); ++i)
            texts << list.item(i)->text();
        return texts;
    }

    designer::test::DesignedForm form;
    QStringList messages;
};

// A mixed selection, the form in it or alone: each choice on each axis, as one undo step.
TEST_F(DesignerDialogsTest, PositionSizeGivesEachChoiceAsOneStep) {
    QWidget& a = form.Add(c::TuImageButton(), {10, 10, 50, 40}, QStringLiteral("a"));
    QWidget& b = form.Add(c::TuTreeView(), {80, 10, 120, 30}, QStringLiteral("b"));
    QWidget& label = form.Add(c::TuLable(), {10, 100, 70, 25}, QStringLiteral("label"));
    QWidget& f = *form.form;
    form.Design();
    const struct {
        const char* name;
        std::vector<QWidget*> selected;
        Choice width, height;
        const char *widthText, *heightText;
        std::vector<QSize> after; // a, b, label, form
    } cases[] = {
        {"nothing changes",
         {&a, &b},
         Choice::NoChange,
         Choice::NoChange,
         "0",
         "0",
         {{50, 40}, {120, 30}, {70, 25}, {400, 300}}},
        {"least width, greatest height",
         {&a, &b, &label},
         Choice::Minimum,
         Choice::Maximum,
         "0",
         "0",
         {{50, 40}, {50, 40}, {50, 40}, {400, 300}}},
        {"greatest width, least height",
         {&a, &b},
         Choice::Maximum,
         Choice::Minimum,
         "0",
         "0",
         {{120, 30}, {120, 30}, {70, 25}, {400, 300}}},
        {"typed sizes",
         {&b, &label},
         Choice::Specified,
         Choice::Specified,
         "33",
         "7",
         {{50, 40}, {33, 7}, {33, 7}, {400, 300}}},
        {"the form among them",
         {&f, &a},
         Choice::Maximum,
         Choice::Minimum,
         "0",
         "0",
         {{400, 40}, {120, 30}, {70, 25}, {400, 40}}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        Designer().Select({t.selected.begin(), t.selected.end()});
        const int before = Undo().index();
        QSignalSpy modified(&Designer(), &designer::TCustomDesigner::modified);
        auto dialog = SizeDialog();
        dialog->SetWidthChoice(t.width);
        dialog->SetHeightChoice(t.height);
        dialog->Edit1()->setText(QString::fromLatin1(t.widthText));
        dialog->Edit2()->setText(QString::fromLatin1(t.heightText));
        dialog->BitBtn1()->click();
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ((std::vector<QSize>{a.size(), b.size(), label.size(), f.size()}), t.after);
        const bool changed = t.width != Choice::NoChange;
        ASSERT_EQ(Undo().index(), before + (changed ? 1 : 0));
        if (!changed)
            continue;
        EXPECT_EQ(Undo().undoText(), QStringLiteral("控件大小修正"));
        EXPECT_EQ(modified.count(), 1);
        Undo().undo();
        EXPECT_EQ((std::vector<QSize>{a.size(), b.size(), label.size(), f.size()}),
                  (std::vector<QSize>{{50, 40}, {120, 30}, {70, 25}, {400, 300}}));
    }
    EXPECT_TRUE(messages.isEmpty());
}

// The least or greatest size of the form alone is its own; over no controls there is none.
TEST_F(DesignerDialogsTest, PositionSizeWithNothingToChangeMakesNoStep) {
    form.Add(c::TuTreeView(), {80, 10, 120, 30});
    form.Design();
    QSignalSpy modified(&Designer(), &designer::TCustomDesigner::modified);
    const std::vector<std::vector<QObject*>> selections = {{form.form.get()}, {}};
    for (const auto& selection : selections) {
        Designer().Select(selection);
        for (const Choice choice : {Choice::Minimum, Choice::Maximum}) {
            auto dialog = SizeDialog();
            dialog->SetWidthChoice(choice);
            dialog->SetHeightChoice(choice);
            dialog->accept();
            EXPECT_EQ(dialog->result(), QDialog::Accepted);
        }
    }
    EXPECT_EQ(form.form->size(), QSize(400, 300));
    EXPECT_EQ(Undo().count(), 0);
    EXPECT_EQ(modified.count(), 0);
}

// A typed size that is no number is refused before anything is applied; the dialog stays.
TEST_F(DesignerDialogsTest, PositionSizeRefusesAnEmptySizeAndAppliesNothing) {
    QWidget& b = form.Add(c::TuTreeView(), {80, 10, 120, 30});
    form.Design();
    Designer().Select({&b});
    const std::pair<Choice, const char*> heights[] = {{Choice::Specified, ""},
                                                      {Choice::Specified, "99999999999"}};
    for (const auto& [height, text] : heights) {
        auto dialog = SizeDialog();
        dialog->show();
        dialog->SetWidthChoice(Choice::Specified);
        dialog->Edit1()->setText(QStringLiteral("60"));
        dialog->SetHeightChoice(height);
        dialog->Edit2()->setText(QString::fromLatin1(text));
        dialog->BitBtn1()->click();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(
            messages.value(messages.size() - 1),
            QStringLiteral("'%1' is not a valid integer value").arg(QString::fromLatin1(text)));
    }
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(b.size(), QSize(120, 30));
    EXPECT_EQ(Undo().count(), 0);

    // only digits can be typed, and cancel changes nothing
    auto dialog = SizeDialog();
    dialog->Edit1()->clear();
    QTest::keyClicks(dialog->Edit1(), QStringLiteral("1a-2 3"));
    EXPECT_EQ(dialog->Edit1()->text(), QStringLiteral("123"));
    dialog->SetWidthChoice(Choice::Specified);
    dialog->BitBtn2()->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(b.size(), QSize(120, 30));
}

TEST_F(DesignerDialogsTest, PositionSizeDialogShowsItsChoices) {
    form.Design();
    auto dialog = SizeDialog();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("控件大小修正"));
    QStringList widths, heights;
    for (QAbstractButton* button : dialog->rgWidth()->buttons())
        widths << button->text();
    for (QAbstractButton* button : dialog->rgHeight()->buttons())
        heights << button->text();
    EXPECT_EQ(widths,
              (QStringList{QStringLiteral("无变化"), QStringLiteral("修正到最小宽度"),
                           QStringLiteral("修正到最大宽度"), QStringLiteral("修正到指定宽度")}));
    EXPECT_EQ(heights,
              (QStringList{QStringLiteral("无变化"), QStringLiteral("修正到最小高度"),
                           QStringLiteral("修正到最大高度"), QStringLiteral("修正到指定高度")}));
    EXPECT_EQ(dialog->rgWidth()->checkedId(), 0);
    EXPECT_EQ(dialog->rgHeight()->checkedId(), 0);
    EXPECT_EQ(dialog->Edit1()->text(), QStringLiteral("0"));
    EXPECT_EQ(dialog->Edit2()->text(), QStringLiteral("0"));
    EXPECT_EQ(dialog->BitBtn1()->text(), QStringLiteral("确定(&O)"));
    EXPECT_TRUE(dialog->BitBtn1()->isDefault());
    EXPECT_EQ(dialog->BitBtn2()->text(), QStringLiteral("取消(&C)"));
}

class TabOrderTest : public DesignerDialogsTest {
protected:
    TabOrderTest() {
        // three controls that keep a tab order, created in the order 2, 0, 1
        for (const std::int64_t order : {2, 0, 1}) {
            QWidget& tree = form.Add(c::TuTreeView(), {10, 10 + 40 * int(trees.size()), 80, 30},
                                     QStringLiteral("tree%1").arg(order));
            SetTabOrder(tree, order);
            trees.push_back(&tree);
        }
        button = &form.Add(c::TuImageButton(), {200, 10, 50, 30}, QStringLiteral("button"));
        label = &form.Add(c::TuLable(), {200, 60, 50, 30}, QStringLiteral("label"));
        image = &form.Add(c::TuImage(), {200, 100, 50, 30}, QStringLiteral("image"));
        form.Design();
    }
    std::unique_ptr<TfrmTabOrder> Open(std::vector<QObject*> selection) {
        Designer().Select(selection);
        return std::make_unique<TfrmTabOrder>(
            Designer(), nullptr, [this](QWidget*, const QString& t) { messages << t; });
    }
    std::vector<std::int64_t> Orders() {
        std::vector<std::int64_t> orders;
        for (QWidget* tree : trees)
            orders.push_back(TabOrder(*tree));
        return orders;
    }

    std::vector<QWidget*> trees; // tab orders 2, 0, 1
    QWidget* button = nullptr;   // windowed, but keeps no tab order
    QWidget* label = nullptr;    // not windowed
    QWidget* image = nullptr;    // not windowed
};

TEST_F(TabOrderTest, ListsInTabOrderAndMovingTheLastUpGivesItOne) {
    auto dialog = Open({form.form.get()});
    QSignalSpy modified(&Designer(), &designer::TCustomDesigner::modified);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("控件Tab顺序"));
    EXPECT_EQ(dialog->size(), QSize(345, 300));
    EXPECT_EQ(Texts(*dialog->OBJList()),
              (QStringList{QStringLiteral("0:  tree0"), QStringLiteral("1:  tree1"),
                           QStringLiteral("2:  tree2")}));
    dialog->OBJList()->setCurrentRow(2);
    EXPECT_FALSE(dialog->SpeedButton2()->isEnabled());
    dialog->SpeedButton2()->click(); // nothing below the last
    dialog->SpeedButton1()->click();
    EXPECT_EQ(dialog->OBJList()->currentRow(), 1);
    EXPECT_EQ(Texts(*dialog->OBJList()),
              (QStringList{QStringLiteral("0:  tree0"), QStringLiteral("1:  tree2"),
                           QStringLiteral("2:  tree1")}));
    EXPECT_EQ(Orders(), (std::vector<std::int64_t>{2, 0, 1})); // nothing before OK
    dialog->BitBtn4()->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->OBJList()->count(), 0);
    EXPECT_EQ(Orders(), (std::vector<std::int64_t>{1, 0, 2}));
    EXPECT_EQ(Undo().count(), 1);
    EXPECT_EQ(Undo().undoText(), QStringLiteral("Tab顺序"));
    EXPECT_EQ(modified.count(), 1);
    Undo().undo();
    EXPECT_EQ(Orders(), (std::vector<std::int64_t>{2, 0, 1}));
    Undo().redo();
    EXPECT_EQ(Orders(), (std::vector<std::int64_t>{1, 0, 2}));
    EXPECT_TRUE(messages.isEmpty());
}

// Which container the selection asks for, and which of its controls are listed.
TEST_F(TabOrderTest, TheSelectionChoosesTheContainer) {
    const QStringList all{QStringLiteral("0:  tree0"), QStringLiteral("1:  tree1"),
                          QStringLiteral("2:  tree2")};
    const struct {
        const char* name;
        std::vector<QObject*> selection;
        QStringList listed;
    } cases[] = {
        {"the form", {form.form.get()}, all},
        {"a control without children: its parent", {trees[0]}, all},
        {"a windowed control without a tab order", {button}, all},
        {"a control that is not windowed", {label}, {}},
        {"several: the first windowed one's parent", {label, trees[1]}, all},
        {"several with the form first: it has no designed parent", {form.form.get(), trees[1]}, {}},
        {"several, none windowed", {label, image}, {}},
        {"nothing", {}, {}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        auto dialog = Open(t.selection);
        EXPECT_EQ(Texts(*dialog->OBJList()), t.listed);
        dialog->BitBtn4()->click(); // an empty list only closes, an unchanged one too
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
    }
    EXPECT_EQ(Undo().count(), 0);
    EXPECT_EQ(Orders(), (std::vector<std::int64_t>{2, 0, 1}));
}

TEST_F(TabOrderTest, ClickingSelectsTheControlAloneAndCloseChangesNothing) {
    auto dialog = Open({form.form.get()});
    dialog->show();
    QListWidget& list = *dialog->OBJList();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualItemRect(list.item(2)).center());
    EXPECT_EQ(Designer().SelectedComponents(), (std::vector<QObject*>{trees[0]}));
    EXPECT_EQ(list.currentRow(), 2);
    dialog->SpeedButton1()->click();
    dialog->SpeedButton1()->click();
    dialog->SpeedButton1()->click(); // nothing above the first
    EXPECT_EQ(dialog->Controls(), (std::vector<QWidget*>{trees[0], trees[1], trees[2]}));
    EXPECT_FALSE(dialog->SpeedButton1()->isEnabled());
    dialog->BitBtn5()->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(Orders(), (std::vector<std::int64_t>{2, 0, 1}));
    EXPECT_EQ(Undo().count(), 0);
}

// A change the designer refuses takes back the ones before it and leaves no step behind.
TEST_F(DesignerDialogsTest, OneStepIsAllOrNothing) {
    QWidget& tree = form.Add(c::TuTreeView(), {80, 10, 120, 30});
    form.Design();
    const std::vector<TPropertyChange> changes = {
        {{&tree}, "Width", std::int64_t{10}},
        {{&tree}, "TabOrder", std::int64_t{4}},
        {{&tree}, "NoSuchProperty", std::int64_t{1}},
    };
    EXPECT_THROW(ApplyAsOneStep(Designer(), QStringLiteral("x"), changes),
                 designer::EDesignPropertyError);
    EXPECT_EQ(tree.width(), 120);
    EXPECT_EQ(TabOrder(tree), -1);
    EXPECT_EQ(Undo().count(), 0);
    EXPECT_FALSE(Undo().canRedo());

    ApplyAsOneStep(Designer(), QStringLiteral("x"), {changes[0], changes[1]});
    EXPECT_EQ(tree.width(), 10);
    EXPECT_EQ(Undo().count(), 1);
    Undo().undo();
    EXPECT_EQ(tree.width(), 120);
    EXPECT_EQ(TabOrder(tree), -1);
}

// The context menu opens both dialogs modally over the host's window.
TEST_F(DesignerDialogsTest, InstalledDialogsOpenFromTheDesigner) {
    QWidget& tree = form.Add(c::TuTreeView(), {80, 10, 120, 30});
    form.Design();
    Designer().Select({&tree});
    QWidget host;
    InstallDesignerDialogs(Designer(), &host);
    const std::unique_ptr<QMenu> menu = Designer().BuildPopupMenu();
    QStringList enabled;
    for (QAction* action : menu->findChildren<QAction*>())
        if (action->isEnabled())
            enabled << action->text();
    EXPECT_TRUE(enabled.contains(QStringLiteral("Tab顺序")));
    EXPECT_TRUE(enabled.contains(QStringLiteral("控件大小修正")));

    QStringList opened;
    const auto closeWhenShown = [&opened, &host] {
        QTimer::singleShot(0, &host, [&opened, &host] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_TRUE(modal);
            EXPECT_EQ(modal->parentWidget(), &host);
            opened << modal->windowTitle();
            static_cast<QDialog*>(modal)->reject();
        });
    };
    closeWhenShown();
    Designer().OnTabOrderDialog();
    closeWhenShown();
    Designer().OnPositionSizeDialog();
    EXPECT_EQ(opened, (QStringList{QStringLiteral("控件Tab顺序"), QStringLiteral("控件大小修正")}));
}

} // namespace
} // namespace kelp::studio
