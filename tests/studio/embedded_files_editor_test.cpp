#include "skin/embedded_files.h"
#include "studio/embedded_files_command.h"
#include "studio/embedded_files_editor.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStatusTipEvent>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <gtest/gtest.h>

#include <deque>

namespace kelp::studio {
namespace {

// Compared verbatim with the message shown for a refused file type, so a change of wording in the
// editor has to be made here too.
const QString kWrongType = QStringLiteral("只允许添加压缩文件及Quill相关的资源文件类型");

// Files on disk, a collection of two items, and answers for the editor's dialogs.
class EmbeddedFilesEditorTest : public testing::Test {
protected:
    // Sizes are chosen for the total line: 1 MiB plus 512 KiB reads 1.50MB. In each entry the
    // first flag belongs to the zlib column and the second to RepColumn, and the two rows set them
    // oppositely, so swapped flags would show.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        wzl = MakeFile(QStringLiteral("Prguse.wzl"), 1 << 20);
        rar = MakeFile(QStringLiteral("Patch.rar"), 512 << 10);
        WriteEmbeddedFiles(files, {{wzl, QStringLiteral("Data"), false, true},
                                   {rar, QStringLiteral("$Map"), true, false}});
    }

    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value. The QFile destructor closes the file, so the full size is on disk when the
    // path is returned.
    QString MakeFile(const QString& name, int size) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
        return path;
    }

    // The callbacks capture the fixture and not copies of its queues, so a test may fill chosen or
    // change answer after the editor has been built.
    TLoginEmbFilesEditor::Prompts Prompts() {
        return {[this](QWidget*) {
                    // An exhausted queue gives an empty name, as a cancelled file dialog does.
                    if (chosen.empty())
                        return QString();
                    // Copied before the pop, since front() returns a reference that pop_front()
                    // would leave dangling.
                    QString name = chosen.front();
                    chosen.pop_front();
                    return name;
                },
                [this](QWidget*, const QString& text) { messages.push_back(text); },
                [this](QWidget*, const QString& text) {
                    asked.push_back(text);
                    return answer;
                }};
    }

    // Types text into a cell through the grid's own editor and commits it with Enter.
    static void TypeInto(TLoginEmbFilesEditor& editor, int row, int column, const QString& text) {
        QTableWidget* tree = editor.FilesTree();
        tree->setCurrentCell(row, column);
        // the editors of earlier edits are gone before this one opens
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tree->editItem(tree->item(row, column));
        // The search returns the first line edit under the viewport. One left over from an earlier
        // edit could be found instead of the one just opened, hence the flush of deferred
        // deletions above.
        auto* line = tree->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(line, nullptr);
        line->selectAll();
        line->setText(text);
        QTest::keyClick(line, Qt::Key_Return);
        // the grid commits on the next pass of the loop, and a refusal is shown on the one after
        QApplication::processEvents();
        QApplication::processEvents();
    }

    // Deletes the folder with its files when the fixture goes, so the paths below are good for a
    // single test.
    QTemporaryDir dir;
    QString wzl, rar;
    skin::TEmbeddedFiles files;
    // Names for the file chooser, used front to back, one for each time it opens.
    std::deque<QString> chosen;
    std::vector<QString> messages;
    std::vector<QString> asked;
    // Cancel keeps the window open and saves nothing, so a test that expects the closing question
    // to be accepted must set its own answer.
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
};

// QUndoStack::push() calls redo() at once, while the collection already holds the saved state.
// Applying the command again must therefore replace the list and not append to it, which the first
// check after the push proves.
TEST_F(EmbeddedFilesEditorTest, ASavedSessionIsOneUndoStep) {
    const EmbeddedFileList before = ReadEmbeddedFiles(files);
    EmbeddedFileList after = before;
    after.pop_back();
    after.front().zlib = true;
    WriteEmbeddedFiles(files, after);
    QUndoStack stack;
    stack.push(new EmbeddedFilesCommand(files, before, after));
    EXPECT_EQ(ReadEmbeddedFiles(files), after);
    stack.undo();
    EXPECT_EQ(ReadEmbeddedFiles(files), before);
    stack.redo();
    EXPECT_EQ(ReadEmbeddedFiles(files), after);
}

TEST_F(EmbeddedFilesEditorTest, OpensWithTheCollectionAndItsTotal) {
    TLoginEmbFilesEditor editor(files, nullptr, Prompts());
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("登陆器内嵌资源编辑器"));
    EXPECT_EQ(editor.Rows(), ReadEmbeddedFiles(files));
    EXPECT_EQ(editor.TotalText(), QStringLiteral("资源文件体积总和：1.50MB"));
    EXPECT_FALSE(editor.BtnSave()->isEnabled());
    EXPECT_FALSE(editor.BtnDel()->isEnabled());
    EXPECT_TRUE(editor.RowFileExists(0));
    QTableWidget* tree = editor.FilesTree();
    EXPECT_EQ(tree->horizontalHeaderItem(1)->text(), QStringLiteral("客户端路径"));
    EXPECT_EQ(tree->item(0, TLoginEmbFilesEditor::RepColumn)->checkState(), Qt::Checked);
    tree->selectRow(1);
    EXPECT_TRUE(editor.BtnDel()->isEnabled());
    // clearSelection() leaves the current cell where it is, so this shows that Delete follows the
    // selection and not the current row.
    tree->clearSelection();
    EXPECT_FALSE(editor.BtnDel()->isEnabled());
}

// The rows go from wzl, rar to wzl, rar, map with Add, to wzl, map, rar with Up, and to map, rar
// after the delete. The total is then 256 KiB plus 512 KiB, or 0.75MB, while the collection still
// holds the opened list.
TEST_F(EmbeddedFilesEditorTest, EditsReachTheCollectionOnlyWhenSaved) {
    const EmbeddedFileList opened = ReadEmbeddedFiles(files);
    const QString map = MakeFile(QStringLiteral("0.Map"), 256 << 10);
    chosen = {map};
    TLoginEmbFilesEditor editor(files, nullptr, Prompts());
    QSignalSpy saved(&editor, &TLoginEmbFilesEditor::Saved);
    QTableWidget* tree = editor.FilesTree();

    editor.BtnAdd()->trigger();
    ASSERT_EQ(tree->rowCount(), 3);
    EXPECT_TRUE(editor.BtnSave()->isEnabled());
    EXPECT_TRUE(editor.ChooseFile(2));
    // Choosing a file moves on to the path cell, ready for the next thing to fill in.
    EXPECT_EQ(tree->currentColumn(), TLoginEmbFilesEditor::PathColumn);
    TypeInto(editor, 2, TLoginEmbFilesEditor::PathColumn, QStringLiteral("$Data\\Map"));
    tree->item(2, TLoginEmbFilesEditor::ZLibCol)->setCheckState(Qt::Checked);
    tree->setCurrentCell(2, 0);
    editor.BtnUp()->trigger(); // the new file now goes before Patch.rar
    tree->clearSelection();
    tree->selectRow(0);
    editor.BtnDel()->trigger();
    EXPECT_EQ(editor.TotalText(), QStringLiteral("资源文件体积总和：0.75MB"));
    EXPECT_EQ(ReadEmbeddedFiles(files), opened);

    const EmbeddedFileList expected{{map, QStringLiteral("$Data\\Map"), true, false},
                                    {rar, QStringLiteral("$Map"), true, false}};
    EXPECT_EQ(editor.Rows(), expected);
    editor.BtnSave()->trigger();
    EXPECT_EQ(ReadEmbeddedFiles(files), expected);
    EXPECT_FALSE(editor.BtnSave()->isEnabled());
    EXPECT_EQ(editor.SaveCount(), 1);
    ASSERT_EQ(saved.size(), 1);
    // The before and after lists are the pair EmbeddedFilesCommand takes, so before must be the
    // list as opened, not some state between the edits.
    EXPECT_EQ(editor.Change().before, opened);
    EXPECT_EQ(editor.Change().after, expected);
    EXPECT_TRUE(messages.empty());
}

TEST_F(EmbeddedFilesEditorTest, ClosingAsksWhileUnsaved) {
    const EmbeddedFileList opened = ReadEmbeddedFiles(files);
    struct Case {
        QMessageBox::StandardButton answer;
        bool closes;
        bool saves;
    };
    for (const Case& c : {Case{QMessageBox::Cancel, false, false},
                          Case{QMessageBox::No, true, false}, Case{QMessageBox::Yes, true, true}}) {
        SCOPED_TRACE(c.answer);
        // Each case starts from two items again, whatever an earlier answer saved; this must come
        // before the editor is built.
        WriteEmbeddedFiles(files, opened);
        asked.clear();
        answer = c.answer;
        TLoginEmbFilesEditor editor(files, nullptr, Prompts());
        editor.show();
        editor.FilesTree()->selectRow(0);
        editor.BtnDel()->trigger();
        editor.BtnClose()->trigger();
        EXPECT_EQ(asked.size(), 1u);
        EXPECT_EQ(editor.isVisible(), !c.closes);
        // One of the two rows was deleted, so a count of 1 means the deletion was saved and 2
        // means it was dropped.
        EXPECT_EQ(files.Count(), c.saves ? 1 : 2);
        EXPECT_EQ(editor.SaveCount(), c.saves ? 1 : 0);
        // After Cancel the window is still up. hide() sends no close event, so putting it away
        // doesn't ask a second time.
        editor.hide();
    }
}

TEST_F(EmbeddedFilesEditorTest, AnOpenCellEditIsNotLost) {
    answer = QMessageBox::Yes;
    TLoginEmbFilesEditor editor(files, nullptr, Prompts());
    editor.show();
    QTableWidget* tree = editor.FilesTree();
    tree->setCurrentCell(0, TLoginEmbFilesEditor::PathColumn);
    tree->editItem(tree->item(0, TLoginEmbFilesEditor::PathColumn));
    auto* line = tree->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    line->setText(QStringLiteral("Data\\Sound"));
    // The text is still in the open line edit. Closing has to commit it before deciding whether
    // anything is unsaved; otherwise no question would be asked and the new path would be lost.
    editor.BtnClose()->trigger(); // no Enter, no focus change
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(files.Items(0)->Path, QStringLiteral("Data\\Sound"));

    // a refused text keeps the window open and the collection as it was
    TLoginEmbFilesEditor again(files, nullptr, Prompts());
    again.show();
    tree = again.FilesTree();
    tree->editItem(tree->item(1, TLoginEmbFilesEditor::PathColumn));
    line = tree->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    line->setText(QStringLiteral("..\\x"));
    EXPECT_FALSE(again.Save());
    // The refusal of typed text is posted, not shown inside Save(), so the loop runs before the
    // messages are counted.
    QApplication::processEvents();
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(files.Items(1)->Path, QStringLiteral("$Map"));
    EXPECT_EQ(again.SaveCount(), 0);
}

TEST_F(EmbeddedFilesEditorTest, ClosingAfterSaveAsksNothing) {
    TLoginEmbFilesEditor editor(files, nullptr, Prompts());
    editor.show();
    editor.BtnAdd()->trigger();
    // A disabled QAction ignores trigger(), so this save also depends on Add having marked the
    // list as changed.
    editor.BtnSave()->trigger();
    editor.close(); // the close box
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(editor.isVisible());
    // a row without a file is kept, in the client folder itself
    ASSERT_EQ(files.Count(), 3);
    EXPECT_EQ(files.Items(2)->FileName, QString());
    EXPECT_EQ(files.Items(2)->Path, QString());
    // A row nobody filled in equals a default entry: both texts empty and both flags at their
    // defaults.
    EXPECT_TRUE(editor.Change().after.back() == EmbeddedFileEntry{});
}

TEST_F(EmbeddedFilesEditorTest, ChosenAndTypedFilesMustHaveAResourceType) {
    const QString upper = MakeFile(QStringLiteral("n.Map"), 10);
    const QString zip = MakeFile(QStringLiteral("n.zip"), 10);
    TLoginEmbFilesEditor editor(files, nullptr, Prompts());
    // The first call takes the zip and is refused, leaving the row and Save untouched; the second
    // takes n.Map, whose capital letter is no obstacle.
    chosen = {zip, upper};
    EXPECT_FALSE(editor.ChooseFile(0));
    EXPECT_EQ(messages, std::vector<QString>{kWrongType});
    EXPECT_EQ(editor.Rows()[0].fileName, wzl);
    EXPECT_FALSE(editor.BtnSave()->isEnabled());
    EXPECT_TRUE(editor.ChooseFile(0));
    EXPECT_EQ(editor.Rows()[0].fileName, upper);

    messages.clear();
    TypeInto(editor, 1, TLoginEmbFilesEditor::FileNameColumn, zip);
    EXPECT_EQ(messages, std::vector<QString>{kWrongType});
    EXPECT_EQ(editor.Rows()[1].fileName, rar);
    // Typed names are checked for their type, not for existence: a .dat that isn't there is
    // accepted, and the row merely reports its file as missing.
    const QString missing = dir.filePath(QStringLiteral("gone.dat"));
    TypeInto(editor, 1, TLoginEmbFilesEditor::FileNameColumn, missing);
    EXPECT_EQ(editor.Rows()[1].fileName, missing);
    EXPECT_FALSE(editor.RowFileExists(1));
}

TEST_F(EmbeddedFilesEditorTest, TheFileCellsEllipsisOpensTheChooser) {
    const QString wil = MakeFile(QStringLiteral("Hum.wil"), 10);
    chosen = {wil};
    TLoginEmbFilesEditor editor(files, nullptr, Prompts());
    QTableWidget* tree = editor.FilesTree();
    tree->setCurrentCell(1, TLoginEmbFilesEditor::FileNameColumn);
    tree->editItem(tree->item(1, TLoginEmbFilesEditor::FileNameColumn));
    auto* line = tree->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    line->setText(QStringLiteral("half typed"));
    auto* browse = line->findChild<QAction*>(QStringLiteral("browse"));
    ASSERT_NE(browse, nullptr);
    // the button shows its "…", not an empty icon
    const QImage mark = browse->icon().pixmap(16, 16).toImage();
    ASSERT_FALSE(mark.isNull());
    int ink = 0;
    for (int y = 0; y < mark.height(); ++y)
        for (int x = 0; x < mark.width(); ++x)
            ink += qAlpha(mark.pixel(x, y)) > 128 ? 1 : 0;
    EXPECT_GT(ink, 2);
    browse->trigger();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(editor.Rows()[1].fileName, wil);
    EXPECT_TRUE(editor.RowFileExists(1));
    EXPECT_EQ(tree->currentColumn(), TLoginEmbFilesEditor::PathColumn);
    EXPECT_TRUE(editor.BtnSave()->isEnabled());
    EXPECT_EQ(ReadEmbeddedFiles(files)[1].fileName, rar);
}

TEST_F(EmbeddedFilesEditorTest, TheEllipsisShowsAndChoosesWithoutEditing) {
    const QString wil = MakeFile(QStringLiteral("Hum.wil"), 10);
    chosen = {wil};
    TLoginEmbFilesEditor editor(files, nullptr, Prompts());
    editor.show();
    QTableWidget* tree = editor.FilesTree();
    const QRect cell = tree->visualItemRect(tree->item(0, TLoginEmbFilesEditor::FileNameColumn));
    // no editor open: the cell's right end still shows a button with its mark
    ASSERT_TRUE(tree->viewport()->findChildren<QLineEdit*>().isEmpty());
    const QImage shown = tree->viewport()->grab(cell).toImage();
    const QImage plain =
        tree->viewport()
            ->grab(tree->visualItemRect(tree->item(0, TLoginEmbFilesEditor::PathColumn)))
            .toImage();
    const QRect end(shown.width() - cell.height(), 0, cell.height(), shown.height());
    int ink = 0;
    for (int y = end.top(); y <= end.bottom(); ++y)
        for (int x = end.left(); x <= end.right(); ++x)
            ink += qGray(shown.pixel(x, y)) < 128;
    EXPECT_GT(ink, 2);
    EXPECT_NE(shown.copy(end), plain.copy(end.translated(plain.width() - shown.width(), 0)));
    // one click on it chooses, as the button of an open editor does
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      QPoint(cell.right() - cell.height() / 2, cell.center().y()));
    QApplication::processEvents();
    EXPECT_EQ(editor.Rows()[0].fileName, wil);
    EXPECT_TRUE(editor.BtnSave()->isEnabled());
}

TEST_F(EmbeddedFilesEditorTest, ALongHintNeverWidensTheWindow) {
    TLoginEmbFilesEditor editor(files, nullptr, Prompts());
    editor.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(editor.width(), 717); // its own width, whatever the hint
    QStatusTipEvent tip(QString(400, QChar(u'路')));
    QCoreApplication::sendEvent(&editor, &tip);
    QCoreApplication::processEvents();
    EXPECT_EQ(editor.width(), 717);
    EXPECT_EQ(editor.HintText(), QString(400, QChar(u'路')));
}

TEST_F(EmbeddedFilesEditorTest, PathsFollowTheLauncherRules) {
    struct Case {
        QString path;
        bool accepted;
    };
    // Both separators and an empty path pass; a leading separator, a drive prefix, a step up with
    // .. and a control character don't, and a leading $ doesn't lift those rules for what follows
    // it. Length is limited to 200 bytes in GBK, so 201 letters fail, and so do 101 Chinese
    // characters at 202 bytes.
    const Case cases[] = {
        {QStringLiteral("Sound"), true},
        {QStringLiteral("$Data\\Map"), true},
        {QStringLiteral(".\\Data/Sound"), true},
        {QString(), true},
        {QStringLiteral("$"), true},
        {QStringLiteral("\\"), false},
        {QStringLiteral("/etc"), false},
        {QStringLiteral("C:\\Windows"), false},
        {QStringLiteral("c:Data"), false},
        {QStringLiteral("..\\Other"), false},
        {QStringLiteral("Data\\..\\.."), false},
        {QStringLiteral("$..\\..\\x"), false},
        {QStringLiteral("$\\Data"), false},
        {QStringLiteral("Data\tx"), false},
        {QString(201, u'a'), false},
        {QString(100, u'中'), true}, // two bytes each in GBK: 200
        {QString(101, u'中'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        messages.clear();
        // A new editor for each case, because an accepted path leaves Save enabled. Nothing is
        // saved here, so row 0 starts as "Data" each time, and that is what a refused path falls
        // back to.
        TLoginEmbFilesEditor editor(files, nullptr, Prompts());
        TypeInto(editor, 0, TLoginEmbFilesEditor::PathColumn, c.path);
        EXPECT_EQ(editor.Rows()[0].path, c.accepted ? c.path : QStringLiteral("Data"));
        EXPECT_EQ(messages.size(), c.accepted ? 0u : 1u);
        EXPECT_EQ(editor.BtnSave()->isEnabled(), c.accepted);
    }
}

TEST_F(EmbeddedFilesEditorTest, SavingRefusesRowsALauncherCannotPlace) {
    // an older skin may carry the backslash that once meant the client folder
    files.Items(1)->Path = QStringLiteral("\\");
    const EmbeddedFileList opened = ReadEmbeddedFiles(files);
    TLoginEmbFilesEditor editor(files, nullptr, Prompts());
    editor.BtnAdd()->trigger();
    // Saving checks rows nobody edited as well. One bad path stops the whole save, so the added
    // row isn't written either, and the grid moves to the offending row.
    EXPECT_FALSE(editor.Save());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(editor.FilesTree()->currentRow(), 1);
    EXPECT_EQ(ReadEmbeddedFiles(files), opened);
    EXPECT_EQ(editor.SaveCount(), 0);
    TypeInto(editor, 1, TLoginEmbFilesEditor::PathColumn, QString());
    EXPECT_TRUE(editor.Save());
    EXPECT_EQ(files.Count(), 3);
}

// The same 1 MiB file in two rows counts twice and the missing one adds nothing, giving 2.00MB. A
// missing file doesn't block saving, and its name stays in the collection.
TEST_F(EmbeddedFilesEditorTest, TotalCountsEachRowOfExistingFiles) {
    const QString missing = dir.filePath(QStringLiteral("gone.wil"));
    WriteEmbeddedFiles(files, {{wzl, QString(), false, false},
                               {wzl, QStringLiteral("Data"), false, false},
                               {missing, QString(), false, false}});
    TLoginEmbFilesEditor editor(files, nullptr, Prompts());
    EXPECT_EQ(editor.TotalText(), QStringLiteral("资源文件体积总和：2.00MB"));
    EXPECT_TRUE(editor.RowFileExists(1));
    EXPECT_FALSE(editor.RowFileExists(2));
    editor.BtnAdd()->trigger();
    EXPECT_TRUE(editor.Save());
    EXPECT_EQ(files.Count(), 4);
    EXPECT_EQ(files.Items(2)->FileName, missing);
}

TEST_F(EmbeddedFilesEditorTest, StatusBarShowsTheHoveredColumnsHint) {
    TLoginEmbFilesEditor editor(files, nullptr, Prompts());
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    const QString defaultHint = editor.HintText();
    QTableWidget* tree = editor.FilesTree();
    // visualItemRect() is in viewport coordinates, so the mouse move goes to the viewport and not
    // to the table.
    const QRect cell = tree->visualItemRect(tree->item(0, TLoginEmbFilesEditor::ZLibCol));
    QTest::mouseMove(tree->viewport(), cell.center());
    EXPECT_EQ(editor.HintText(), QStringLiteral("如果是Rar压缩文件，请勾选"));
    // Qt sends an empty status tip when the pointer leaves a widget that had one; the editor must
    // answer with its default hint, not a blank bar.
    QStatusTipEvent none{QString()};
    QApplication::sendEvent(&editor, &none);
    EXPECT_EQ(editor.HintText(), defaultHint);
}

} // namespace
} // namespace kelp::studio
