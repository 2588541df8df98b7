/*
 * Supplies the trimming, counting, masking and placing that the account dialogs build on. The text
 * helpers only compute on what they are given, while the placing helpers size widgets from their
 * own size hints, so the font must be set before they run. Masked edits share one style object
 * that lives as long as the application object.
 */
#include "launcher/account/dialog_parts.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QStyle>

namespace kelp::launcher {
namespace {

class TAsteriskStyle : public QProxyStyle {
public:
    // Only the mask character is replaced; other hints go on to the proxied style.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// One for the process, owned by the application object.
QStyle& AsteriskStyle() {
    // QPointer turns null once qApp deletes the style, so no dangling pointer is handed out.
    static QPointer<QStyle> style;
    if (!style) {
        auto* created = new TAsteriskStyle;
        // QWidget::setStyle takes no ownership, so qApp has to.
        created->setParent(qApp);
        style = created;
    }
    return *style;
}

} // namespace

// " a b " gives first 1 and last 4, hence "a b"; all-blank text gives an empty string.
QString TrimmedForCheck(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= u' ')
        ++first;
    while (last > first && text[last - 1].unicode() <= u' ')
        --last;
    return text.mid(first, last - first);
}

int CharacterCount(const QString& text) {
    // A surrogate pair becomes one UCS-4 value and so counts once.
    return static_cast<int>(text.toUcs4().size());
}

void MaskWithAsterisks(QLineEdit& edit) {
    edit.setStyle(&AsteriskStyle());
    edit.setEchoMode(QLineEdit::Password);
}

int PlaceRow(QLabel& label, QLineEdit& edit, int labelLeft, int editLeft, int editWidth, int top) {
    const int editHeight = edit.sizeHint().height();
    const int labelHeight = label.sizeHint().height();
    edit.setGeometry(editLeft, top, editWidth, editHeight);
    label.setGeometry(labelLeft, top + (editHeight - labelHeight) / 2, label.sizeHint().width(),
                      labelHeight);
    label.setBuddy(&edit);
    return editHeight;
}

void PlaceDialogPicture(QLabel& picture, int left, int top) {
    picture.setPixmap(picture.style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32));
    picture.setGeometry(left, top, 32, 32);
}

QWidget* MessageParent(QWidget& dialog) {
    return dialog.isVisible() ? &dialog : dialog.parentWidget();
}

} // namespace kelp::launcher
