#include "studio/embedded_files_delegate.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QStyle>

#include <algorithm>

namespace kelp::studio {
namespace {

// The "…" of the button, drawn in the line edit's text colour: an action on a line edit shows
// only its icon, never its text.
QIcon EllipsisIcon(const QLineEdit& line) {
    const qreal ratio = line.devicePixelRatioF();
    const int side = line.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &line);
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QFont bold = line.font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(line.palette().color(QPalette::Text));
    painter.drawText(QRect(0, 0, side, side), Qt::AlignCenter, QStringLiteral("…"));
    return QIcon(pixmap);
}

} // namespace

EmbeddedFilesDelegate::EmbeddedFilesDelegate(Hooks hooks, QObject* parent)
    : QStyledItemDelegate(parent)
    , hooks_(std::move(hooks)) {}

QWidget* EmbeddedFilesDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    open_ = editor;
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (line && index.column() == 0 && hooks_.chooseFile) {
        // owned by the line edit
        QAction* browse = line->addAction(EllipsisIcon(*line), QLineEdit::TrailingPosition);
        browse->setText(QStringLiteral("…"));
        browse->setToolTip(QStringLiteral("选择资源文件"));
        browse->setObjectName(QStringLiteral("browse"));
        const QPersistentModelIndex at(index);
        // Qt's createEditor is const, its closeEditor signal is not
        auto* self = const_cast<EmbeddedFilesDelegate*>(this);
        connect(browse, &QAction::triggered, self, [self, at, line] {
            // the chosen name replaces the cell, so what was half typed is dropped
            emit self->closeEditor(line, QAbstractItemDelegate::RevertModelCache);
            if (at.isValid())
                self->hooks_.chooseFile(at.row());
        });
    }
    return editor;
}

void EmbeddedFilesDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                         const QModelIndex& index) const {
    auto* line = qobject_cast<QLineEdit*>(editor);
    refused_ = false;
    if (line && hooks_.check) {
        const QString message = hooks_.check(index.column(), line->text());
        if (!message.isEmpty()) {
            refused_ = true;
            // shown after the commit: a message box now would take the focus from the editor
            // that is still committing
            if (hooks_.refuse)
                QMetaObject::invokeMethod(
                    const_cast<EmbeddedFilesDelegate*>(this),
                    [refuse = hooks_.refuse, message] { refuse(message); }, Qt::QueuedConnection);
            return;
        }
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

QRect EmbeddedFilesDelegate::BrowseButtonRect(const QStyleOptionViewItem& option,
                                              const QModelIndex& index) const {
    if (index.column() != 0 || !hooks_.chooseFile)
        return {};
    const int side = std::min(option.rect.height(), option.fontMetrics.height() + 6);
    return QRect(option.rect.right() - side + 1, option.rect.top(), side, option.rect.height());
}

void EmbeddedFilesDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const QRect button = BrowseButtonRect(option, index);
    if (button.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem text = option;
    text.rect.setRight(button.left() - 1);
    QStyledItemDelegate::paint(painter, text, index);
    QStyleOptionButton look;
    look.rect = button;
    look.text = QStringLiteral("…");
    look.state = option.state | QStyle::State_Raised;
    look.palette = option.palette;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_PushButton, &look, painter, widget);
}

bool EmbeddedFilesDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                        const QStyleOptionViewItem& option,
                                        const QModelIndex& index) {
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            BrowseButtonRect(option, index).contains(mouse->position().toPoint())) {
            hooks_.chooseFile(index.row());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool EmbeddedFilesDelegate::CommitOpenEditor() {
    if (!open_ || !open_->isVisible())
        return true;
    QWidget* editor = open_;
    open_ = nullptr;
    refused_ = false;
    emit commitData(editor);
    const bool accepted = !refused_;
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    return accepted;
}

} // namespace kelp::studio
