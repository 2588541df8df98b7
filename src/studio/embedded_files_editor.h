#pragma once

#include "studio/embedded_file_rules.h"

#include <QDialog>
#include <QMessageBox>

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QTableWidget;

namespace kelp::studio {

class EmbeddedFilesDelegate;

// What one session did to the collection: the caller turns it into one undoable step.
struct EmbeddedFilesChange {
    EmbeddedFileList before;
    EmbeddedFileList after;
};

// The operator's list of files every generated launcher installs. The rows are a working copy:
// the collection changes only when the operator saves (the toolbar's save, or Yes when asked
// at closing).
class TLoginEmbFilesEditor : public QDialog {
    Q_OBJECT
public:
    // The dialogs the editor opens, replaceable so that tests answer them.
    struct Prompts {
        std::function<QString(QWidget* parent)> chooseFile; // empty: cancelled
        std::function<void(QWidget* parent, const QString& text)> inform;
        std::function<QMessageBox::StandardButton(QWidget* parent, const QString& text)> askSave;
    };
    static Prompts DefaultPrompts();

    // files must outlive the editor.
    explicit TLoginEmbFilesEditor(skin::TEmbeddedFiles& files, QWidget* parent = nullptr,
                                  Prompts prompts = DefaultPrompts());

    // Modal session; answers the change when the operator saved at least once.
    static std::optional<EmbeddedFilesChange> Execute(skin::TEmbeddedFiles& files, QWidget* parent);

    enum Column { FileNameColumn, PathColumn, ZLibCol, RepColumn };

    QTableWidget* FilesTree() const { return FilesTree_; }
    QAction* BtnSave() const { return BtnSave_; }
    QAction* BtnAdd() const { return BtnAdd_; }
    QAction* BtnDel() const { return BtnDel_; }
    QAction* BtnUp() const { return BtnUp_; }
    QAction* BtnDown() const { return BtnDown_; }
    QAction* BtnClose() const { return BtnClose_; }
    QString TotalText() const;
    QString HintText() const;
    int SaveCount() const { return FSaveCount; }
    bool RowFileExists(int row) const;
    EmbeddedFileList Rows() const;
    // The session so far: the collection as opened and as last saved.
    EmbeddedFilesChange Change() const { return {opened_, saved_}; }

    // The ellipsis of row's file cell: a chosen file of an allowed type goes into the cell.
    bool ChooseFile(int row);
    // Writes the rows into the collection; refused, with a message, while a row cannot be
    // carried by a launcher.
    bool Save();

    void reject() override;

signals:
    void Saved(const kelp::studio::EmbeddedFileList& before,
               const kelp::studio::EmbeddedFileList& after);

protected:
    bool event(QEvent* event) override;

private:
    void Fill();
    void AddRow();
    void DeleteRows();
    void MoveRow(int by);
    void InsertRow(int row, const EmbeddedFileEntry& entry);
    void SetRowIcon(int row);
    void MarkChanged();
    void UpdateTotal();
    void UpdateButtons();
    QString CheckCell(int column, const QString& text) const;
    bool ConfirmLeave();

    skin::TEmbeddedFiles& FFiles;
    int FSaveCount = 0;
    Prompts prompts_;
    EmbeddedFileList opened_;
    EmbeddedFileList saved_;
    bool filling_ = false;
    // the widgets below are owned by the dialog through Qt's parent chain
    QTableWidget* FilesTree_ = nullptr;
    EmbeddedFilesDelegate* delegate_ = nullptr;
    QAction* BtnSave_ = nullptr;
    QAction* BtnAdd_ = nullptr;
    QAction* BtnDel_ = nullptr;
    QAction* BtnUp_ = nullptr;
    QAction* BtnDown_ = nullptr;
    QAction* BtnClose_ = nullptr;
    QLabel* total_ = nullptr;
    QLabel* hint_ = nullptr;
};

} // namespace kelp::studio
