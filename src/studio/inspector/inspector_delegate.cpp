#include "studio/inspector/inspector_delegate.h"

#include "designer/custom_designer.h"
#include "skin/types.h"
#include "studio/inspector/inspector_model.h"
#include "studio/inspector/skin_presentation.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace kelp::studio {
namespace {

using designer::TPropertyAttribute;
using designer::TuEditorKind;

// Marks an editor whose keystrokes apply at once, so its close ends the typed undo step.
constexpr const char* kTypingEditor = "kelpTypingEditor";
constexpr const char* kFinished = "kelpFinished";

// A bare combo gives null although an editable one contains a QLineEdit, which findChild() would
// otherwise return. The search does reach a combo nested in a dialog editor's box, so callers ask
// ComboOf() first.
QLineEdit* LineEditOf(QWidget* editor) {
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        return edit;
    return qobject_cast<QComboBox*>(editor) ? nullptr : editor->findChild<QLineEdit*>();
}

QComboBox* ComboOf(QWidget* editor) {
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        return combo;
    return editor->findChild<QComboBox*>();
}

// The colour list as the platform's colour combo drew it: each identifier beside a swatch of
// its colour, and a popup wide enough for the longest, however narrow the cell.
void ShowColorSwatches(QComboBox& combo, const skin::TypeInfo& type) {
    const int side = std::max(8, combo.fontMetrics().height() - 2);
    combo.setIconSize({side, side});
    for (int i = 0; i < combo.count(); ++i) {
        const QString text = combo.itemText(i);
        for (const auto& [name, value] : type.namedValues) {
            if (text.compare(QString::fromStdString(name), Qt::CaseInsensitive) != 0)
                continue;
            QPixmap swatch(side, side);
            swatch.fill(skin::types::ToQColor(value));
            QPainter frame(&swatch);
            frame.setPen(Qt::darkGray);
            frame.drawRect(0, 0, side - 1, side - 1);
            combo.setItemIcon(i, QIcon(swatch));
            break;
        }
    }
    QAbstractItemView* list = combo.view();
    const int scrollBar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    list->setMinimumWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth() + scrollBar);
}

bool IsCheckRow(const TInspectorModel& model, const QModelIndex& index) {
    return index.column() == TInspectorModel::ValueColumn &&
           model.PresentationOf(index).editor == TuEditorKind::CheckBox;
}

} // namespace

TInspectorDelegate::TInspectorDelegate(TInspectorModel& model, designer::TCustomDesigner& host,
                                       QObject* parent)
    : QStyledItemDelegate(parent)
    , FModel(model)
    , FDesigner(host) {}

// Commits before closing, because the commit still reads the text from the editor. The mark lives
// on the editor, so the next editor starts without it.
void TInspectorDelegate::Finish(QWidget* editor) const {
    // an editable combo reports Enter both as a return and as a choice
    if (editor->property(kFinished).toBool())
        return;
    editor->setProperty(kFinished, true);
    auto* self = const_cast<TInspectorDelegate*>(this); // the signals are not const
    emit self->commitData(editor);
    emit self->closeEditor(editor);
}

QWidget* TInspectorDelegate::DialogEditor(QWidget* parent, const QModelIndex& index,
                                          bool editable) const {
    auto* box = new QWidget(parent); // owned by the view's viewport, as every editor
    box->setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(box); // owned by box
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (editable) {
        auto* combo = new QComboBox(box); // owned by box
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->addItems(FModel.ValueTexts(index));
        if (const skin::TypeInfo* type = FModel.Record(index)->Property().GetPropType())
            ShowColorSwatches(*combo, *type);
        connect(combo, &QComboBox::activated, box, [this, box] { Finish(box); });
        connect(combo->lineEdit(), &QLineEdit::returnPressed, box, [this, box] { Finish(box); });
        layout->addWidget(combo, 1);
        box->setFocusProxy(combo);
    } else {
        auto* shown = new QLineEdit(box); // owned by box
        shown->setReadOnly(true);
        shown->setText(FModel.data(index, Qt::DisplayRole).toString());
        layout->addWidget(shown, 1);
        box->setFocusProxy(shown);
    }
    auto* button = new QToolButton(box); // owned by box
    button->setObjectName(QStringLiteral("dialogButton"));
    button->setText(QStringLiteral("…"));
    const QPersistentModelIndex row(index);
    connect(button, &QToolButton::clicked, box, [this, box, row] {
        FModel.EditDialog(row);
        emit const_cast<TInspectorDelegate*>(this)->closeEditor(box);
    });
    layout->addWidget(button);
    return box;
}

// A null result leaves the cell without an editor. That happens outside the value column, on rows
// without a property record, when FFilter turns the property down, and on check box rows.
QWidget* TInspectorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                          const QModelIndex& index) const {
    designer::TuPropertyRec* rec = FModel.Record(index);
    if (index.column() != TInspectorModel::ValueColumn || !rec)
        return nullptr;
    designer::IProperty& prop = rec->Property();
    if (FFilter && !FFilter(prop))
        return nullptr;
    const designer::TuPresentation shown = FModel.PresentationOf(index);
    const designer::TPropertyAttributes attributes = prop.GetAttributes();
    switch (shown.editor) {
    case TuEditorKind::CheckBox:
        return nullptr;
    case TuEditorKind::Font:
    case TuEditorKind::Picture:
        return DialogEditor(parent, index, false);
    case TuEditorKind::Color:
        return DialogEditor(parent, index, true);
    default:
        break;
    }
    // Either source is enough for a list, so a property with paValueList gets a combo even when
    // its presentation does not ask for one. Free typing needs paValueEditable as well.
    if (shown.editor == TuEditorKind::ValueList ||
        attributes.Has(TPropertyAttribute::paValueList)) {
        auto* combo = new QComboBox(parent); // owned by the view's viewport
        combo->setEditable(attributes.Has(TPropertyAttribute::paValueEditable));
        combo->addItems(FModel.ValueTexts(index));
        connect(combo, &QComboBox::activated, combo, [this, combo] { Finish(combo); });
        return combo;
    }
    auto* edit = new QLineEdit(parent); // owned by the view's viewport
    // A limit of 0 or less means none was set; 32767 is QLineEdit's own default length.
    edit->setMaxLength(prop.GetEditLimit() > 0 ? prop.GetEditLimit() : 32767);
    if (IsPasswordRow(shown.displayName))
        edit->setEchoMode(QLineEdit::Password);
    if (attributes.Has(TPropertyAttribute::paAutoUpdate)) {
        // each keystroke is applied, and the whole typing stays one undo step
        edit->setProperty(kTypingEditor, true);
        const QPersistentModelIndex row(index);
        // textEdited fires only for the user's input, not for setText(), so loading a value in
        // setEditorData() does not apply it again.
        connect(edit, &QLineEdit::textEdited, edit, [this, row](const QString& text) {
            FDesigner.SetPropertyTyping(true);
            FModel.Apply(row, text);
        });
    }
    return edit;
}

// Every typing editor ends here however it was closed, so the typing state cannot outlast it and
// draw later changes into the same undo step.
void TInspectorDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    if (editor->property(kTypingEditor).toBool())
        FDesigner.SetPropertyTyping(false);
    QStyledItemDelegate::destroyEditor(editor, index);
}

void TInspectorDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QString text = FModel.EditText(index);
    if (QComboBox* combo = ComboOf(editor)) {
        // MatchFixedString ignores case, so "red" selects an entry "Red"; an editable combo then
        // gets the exact text back below. Without a match, a fixed combo keeps its present choice.
        const int at = combo->findText(text, Qt::MatchFixedString);
        if (at >= 0)
            combo->setCurrentIndex(at);
        if (combo->isEditable())
            combo->setEditText(text);
        return;
    }
    QLineEdit* edit = LineEditOf(editor);
    // setText() moves the cursor to the end. Skipping equal text keeps the cursor in place when
    // the editor is refreshed after its own keystroke was applied.
    if (edit && !edit->isReadOnly() && edit->text() != text)
        edit->setText(text);
}

// Takes the text from the combo or the line edit and hands it to FModel, not to the model
// argument. A read-only field returns early, so the display text of a dialog row is never applied
// as a value.
void TInspectorDelegate::setModelData(QWidget* editor, QAbstractItemModel*,
                                      const QModelIndex& index) const {
    QString text;
    if (QComboBox* combo = ComboOf(editor))
        text = combo->currentText();
    else if (QLineEdit* edit = LineEditOf(editor); edit && !edit->isReadOnly())
        text = edit->text();
    else
        return;
    // a focus change after Enter commits again; nothing to do when the value is already there
    if (text == FModel.EditText(index))
        return;
    // A refused text is replaced by the value the model still holds, so the editor does not go on
    // showing something that was not applied.
    if (!FModel.Apply(index, text))
        setEditorData(editor, index);
}

// Returning true marks the event as handled, which keeps the view from acting on it as well; false
// leaves it to the view.
bool TInspectorDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                     const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (!IsCheckRow(FModel, index))
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    bool toggle = false;
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        toggle = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return true; // the release toggles, anywhere in the cell
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        toggle = key == Qt::Key_Space || key == Qt::Key_Select;
        break;
    }
    default:
        return false;
    }
    if (!toggle)
        return false;
    // Anything but Checked becomes Checked, so a partly checked box, as a mixed state would show,
    // turns on with the first click and off with the second.
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    return true;
}

} // namespace kelp::studio
