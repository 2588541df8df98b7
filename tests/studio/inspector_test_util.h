#pragma once

// Typing into a row of the property inspector as an operator does: the row's own line edit,
// the keys, and Enter.

#include "studio/inspector/property_inspector.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace kelp::studio::test {

inline void EnterInto(QLineEdit* edit) {
    QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::processEvents(); // the view commits in a queued call
}

// Opens the row's line edit and types text into it; Enter commits once events run.
inline QPointer<QLineEdit> TypeIntoRow(TcxAdvRTTIInspector& inspector, const QString& row,
                                       const QString& text, bool enter = true) {
    const QModelIndex value = inspector.ValueIndex(row);
    EXPECT_TRUE(value.isValid()) << row.toStdString();
    inspector.setCurrentIndex(value); // opens the editor, unless already current
    if (!inspector.indexWidget(value))
        inspector.edit(value);
    QPointer<QLineEdit> edit = qobject_cast<QLineEdit*>(inspector.indexWidget(value));
    EXPECT_TRUE(edit) << row.toStdString();
    if (!edit)
        return edit;
    edit->selectAll();
    // keys for what a keyboard types; other text comes as an input method commits it
    bool ascii = true;
    for (QChar ch : text)
        ascii = ascii && ch.unicode() < 0x80;
    if (ascii) {
        QTest::keyClicks(edit, text);
    } else {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(edit, &commit);
    }
    if (enter)
        EnterInto(edit);
    return edit;
}

// The row's dialog button, as the operator clicks it.
inline void ClickRowDialog(TcxAdvRTTIInspector& inspector, const QString& row) {
    const QModelIndex value = inspector.ValueIndex(row);
    inspector.setCurrentIndex(value);
    if (!inspector.indexWidget(value))
        inspector.edit(value);
    QWidget* editor = inspector.indexWidget(value);
    ASSERT_TRUE(editor) << row.toStdString();
    editor->findChild<QToolButton*>(QStringLiteral("dialogButton"))->click();
}

} // namespace kelp::studio::test
