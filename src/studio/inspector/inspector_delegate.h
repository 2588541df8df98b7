#pragma once

// The in-place editors of the inspector's value column: a check box toggled by a click, a
// combo of the value list, a line edit (masked for the password row, applied on every
// keystroke for captions), and a dialog button for colours, pictures and fonts.

#include <QStyledItemDelegate>

#include <functional>

namespace kelp::designer {
class IProperty;
class TCustomDesigner;
} // namespace kelp::designer

namespace kelp::studio {

class TInspectorModel;

class TInspectorDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Asked before a row gets an editor; a refusal leaves the row without one.
    using TEditorFilter = std::function<bool(designer::IProperty& editor)>;

    TInspectorDelegate(TInspectorModel& model, designer::TCustomDesigner& host,
                       QObject* parent = nullptr);

    void SetEditorFilter(TEditorFilter filter) { FFilter = std::move(filter); }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    QWidget* DialogEditor(QWidget* parent, const QModelIndex& index, bool editable) const;
    void Finish(QWidget* editor) const;

    TInspectorModel& FModel;
    designer::TCustomDesigner& FDesigner;
    TEditorFilter FFilter;
};

} // namespace kelp::studio
