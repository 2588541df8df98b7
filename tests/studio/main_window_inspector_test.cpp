// The inspector as the operator meets it in the main window: the form's own rows, the font
// dialog with its colour, the colour list and the split between names and values.

#include "designer/font_dialog.h"
#include "designer/platform_editors.h"
#include "designer_test_util.h"
#include "inspector_test_util.h"
#include "skin/form.h"
#include "skin/skin_classes.h"
#include "skin/skin_file.h"
#include "studio/form_design_container.h"
#include "studio/inspector/inspector_model.h"
#include "studio/main_window.h"
#include "studio/palette.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontDialog>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>

namespace kelp::studio {
namespace {

namespace c = skin::classes;
using designer::test::Click;

class MainWindowInspectorTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        StudioPrompts p;
        p.saveFile = [this](QWidget*, const QString&, const QString&, const QString&) {
            return saveAs;
        };
        p.askSave = [](QWidget*) { return QMessageBox::No; };
        p.inform = [this](QWidget*, const QString&, const QString& text) {
            messages.push_back(text);
        };
        window = std::make_unique<TFRMSkinStudio>(QStringLiteral(KELP_TEST_LOGIN), p,
                                                  dir.filePath(QStringLiteral("SkinStudio.ini")));
        window->FormDesigner().ShowPopupEditor = false; // a menu would wait for a choice
        window->show();
        window->Action(QStringLiteral("actNew"))->trigger();
    }

    skin::TuForm& Form() { return *window->SkinForm(); }
    TcxAdvRTTIInspector& Inspector() { return window->Inspector(); }
    // Chooses cls on the palette and presses on the form at "at".
    QWidget* Place(const skin::ClassInfo& cls, QPoint at) {
        TComponentPalette& palette = window->Palette();
        QTest::mouseClick(palette.viewport(), Qt::LeftButton, {},
                          palette.visualItemRect(palette.ItemOf(&cls)).center());
        Click(Form(), at);
        return qobject_cast<QWidget*>(window->FormDesigner().GetSelection(0));
    }
    int Steps() { return window->FormDesigner().UndoStack().index(); }

    QTemporaryDir dir;
    QString saveAs;
    std::vector<QString> messages;
    std::unique_ptr<TFRMSkinStudio> window;
};

// The form's size is its client size; 宽 and 高 type it, as one step each, and the surface
// around the form follows.
TEST_F(MainWindowInspectorTest, TheFormsSizeIsTypedIntoWidthAndHeight) {
    Click(Form(), {5, 5}); // nothing chosen on the palette: the press selects the form
    ASSERT_EQ(window->FormDesigner().GetSelection(0), &Form());
    const QStringList rows = Inspector().RowNames();
    ASSERT_TRUE(rows.contains(QStringLiteral("宽"))) << rows.join(',').toStdString();
    ASSERT_TRUE(rows.contains(QStringLiteral("高")));
    EXPECT_EQ(Inspector().RowValue(QStringLiteral("宽")), QString::number(Form().width()));
    EXPECT_EQ(Inspector().RowValue(QStringLiteral("高")), QString::number(Form().height()));

    const QSize before = Form().size();
    const int steps = Steps();
    const QPoint range = window->FormContainer().ScrollRange();
    test::TypeIntoRow(Inspector(), QStringLiteral("宽"), QStringLiteral("1900"));
    test::TypeIntoRow(Inspector(), QStringLiteral("高"), QStringLiteral("1200"));
    EXPECT_EQ(Form().size(), QSize(1900, 1200));
    EXPECT_EQ(Steps(), steps + 2);
    EXPECT_TRUE(window->Changed());
    // the surface scrolls over the whole of the larger form
    TFormDesignContainer& surface = window->FormContainer();
    const QSize shown = surface.viewport()->size();
    EXPECT_GT(surface.ScrollRange().x(), 1900 - shown.width());
    EXPECT_GT(surface.ScrollRange().y(), 1200 - shown.height());
    EXPECT_EQ(surface.horizontalScrollBar()->maximum(), surface.ScrollRange().x());

    window->Action(QStringLiteral("actUndo"))->trigger();
    window->Action(QStringLiteral("actUndo"))->trigger();
    EXPECT_EQ(Form().size(), before);
    EXPECT_EQ(window->FormContainer().ScrollRange(), range);
    EXPECT_EQ(Inspector().RowValue(QStringLiteral("宽")), QString::number(before.width()));

    // what is typed is what is saved
    test::TypeIntoRow(Inspector(), QStringLiteral("宽"), QStringLiteral("640"));
    saveAs = dir.filePath(QStringLiteral("sized.skn"));
    ASSERT_TRUE(window->Save());
    skin::TuForm stored;
    skin::LoadSkinFromFile(stored, saveAs);
    EXPECT_EQ(stored.width(), 640);
    EXPECT_TRUE(messages.empty());
}

// What the operator does in the font dialog once it is up: a colour, bold, OK.
void ChooseRedBoldWhenTheFontDialogOpens() {
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<designer::TFontColorDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ChooseRedBoldWhenTheFontDialogOpens(); // not up yet
            return;
        }
        designer::SetColorChooser([](const QColor&) { return std::optional<QColor>(Qt::red); });
        dialog->ColorButton()->click();
        designer::SetColorChooser({});
        QFont bold(QStringLiteral("DejaVu Sans"));
        bold.setBold(true);
        dialog->FontChooser()->setCurrentFont(bold);
        dialog->OkButton()->click();
    });
}

// A label's text colour is chosen in the font dialog with its font: one step, undone as one,
// and saved with the skin.
TEST_F(MainWindowInspectorTest, TheFontDialogSetsTheTextColourAsOneStep) {
    QWidget* label = Place(c::TuLable(), {40, 40});
    ASSERT_TRUE(label);
    const QString name = label->objectName();
    const skin::PropInfo& color = *c::TFont().FindProp("Color");
    const skin::Value before = color.get(*label);
    const int steps = Steps();

    ChooseRedBoldWhenTheFontDialogOpens();
    test::ClickRowDialog(Inspector(), QStringLiteral("字体设置"));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(label->font().bold());
    EXPECT_EQ(label->font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(color.get(*label), skin::Value(std::int64_t{0x0000FF}));
    EXPECT_EQ(Inspector().RowValue(QStringLiteral("字体设置")), QStringLiteral("(字体)"));
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_TRUE(window->Changed());

    window->Action(QStringLiteral("actUndo"))->trigger();
    EXPECT_EQ(color.get(*label), before);
    EXPECT_FALSE(label->font().bold());
    window->Action(QStringLiteral("actRedo"))->trigger();
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::red));

    saveAs = dir.filePath(QStringLiteral("coloured.skn"));
    ASSERT_TRUE(window->Save());
    skin::TuForm stored;
    skin::LoadSkinFromFile(stored, saveAs);
    QWidget* read = stored.findChild<QWidget*>(name);
    ASSERT_TRUE(read);
    EXPECT_EQ(color.get(*read), skin::Value(std::int64_t{0x0000FF}));
    EXPECT_EQ(read->palette().color(QPalette::WindowText), QColor(Qt::red));
}

// The colour row's list names every colour with a swatch of it, and its popup shows the
// names whole however narrow the cell.
TEST_F(MainWindowInspectorTest, TheColourListShowsWholeNamesWithSwatches) {
    ASSERT_TRUE(Place(c::TuTreeView(), {20, 40}));
    const QModelIndex colour = Inspector().ValueIndex(QStringLiteral("背景色"));
    Inspector().setCurrentIndex(colour);
    if (!Inspector().indexWidget(colour))
        Inspector().edit(colour);
    auto* combo = Inspector().indexWidget(colour)->findChild<QComboBox*>();
    ASSERT_TRUE(combo);
    const int clRed = combo->findText(QStringLiteral("clRed"));
    ASSERT_GE(clRed, 0);
    int longest = 0;
    for (int i = 0; i < combo->count(); ++i) {
        SCOPED_TRACE(combo->itemText(i).toStdString());
        const QImage swatch = combo->itemIcon(i).pixmap(combo->iconSize()).toImage();
        ASSERT_FALSE(swatch.isNull());
        longest =
            std::max(longest, combo->view()->fontMetrics().horizontalAdvance(combo->itemText(i)));
    }
    const QImage red = combo->itemIcon(clRed).pixmap(combo->iconSize()).toImage();
    EXPECT_EQ(red.pixelColor(red.width() / 2, red.height() / 2), QColor(Qt::red));

    combo->showPopup();
    QWidget* popup = combo->view()->window();
    ASSERT_TRUE(popup->isVisible());
    EXPECT_GT(popup->width(), combo->width());
    EXPECT_GE(combo->view()->viewport()->width(), longest + combo->iconSize().width());
    combo->hidePopup();
}

// Names take the room they need and values the rest; a split the operator drags stays.
TEST_F(MainWindowInspectorTest, NamesTakeWhatTheyNeedAndTheOperatorsSplitStays) {
    ASSERT_TRUE(Place(c::TuURLButton(), {20, 40}));
    TcxAdvRTTIInspector& grid = Inspector();
    QHeaderView* header = grid.header();
    ASSERT_TRUE(header->isVisible()) << "no split the operator can move";
    int widest = 0;
    for (const QString& row : grid.RowNames())
        widest = std::max(widest, grid.fontMetrics().horizontalAdvance(row));
    const int names = grid.columnWidth(TInspectorModel::NameColumn);
    EXPECT_GE(names, widest);
    EXPECT_LE(names, widest + 3 * grid.indentation());
    EXPECT_EQ(grid.columnWidth(TInspectorModel::ValueColumn), grid.viewport()->width() - names);

    // the operator drags the split to the right
    const QPoint grip(header->sectionViewportPosition(TInspectorModel::NameColumn) + names - 1,
                      header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, grip);
    QMouseEvent drag(QEvent::MouseMove, QPointF(grip + QPoint(40, 0)),
                     QPointF(header->viewport()->mapToGlobal(grip + QPoint(40, 0))), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(header->viewport(), &drag);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, grip + QPoint(40, 0));
    ASSERT_EQ(grid.columnWidth(TInspectorModel::NameColumn), names + 40);
    // and keeps it over other selections
    Click(Form(), {300, 250});
    ASSERT_EQ(window->FormDesigner().GetSelection(0), &Form());
    EXPECT_EQ(grid.columnWidth(TInspectorModel::NameColumn), names + 40);
}

} // namespace
} // namespace kelp::studio
