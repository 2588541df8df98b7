#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>

namespace kelp::studio {

// The grid's text editors: the file cell carries an ellipsis that opens the file dialog, and
// both cells pass what was typed through a check before it reaches the row.
class EmbeddedFilesDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(int row)> chooseFile;
        // the operator's message when text cannot go into the cell, else empty
        std::function<QString(int column, const QString& text)> check;
        std::function<void(const QString& message)> refuse;
    };

    EmbeddedFilesDelegate(Hooks hooks, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    // The file cell shows its "…" button while not edited too, and a click on it chooses.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    // Where a cell's "…" button is drawn; empty for cells without one.
    QRect BrowseButtonRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

    // Puts what an open cell editor holds into its row and closes it, so that saving or
    // closing the window never drops a half-finished edit. False when the text was refused.
    bool CommitOpenEditor();

private:
    Hooks hooks_;
    // Qt's editor calls are const; the delegate still has to know its open editor
    mutable QPointer<QWidget> open_;
    mutable bool refused_ = false;
};

} // namespace kelp::studio
