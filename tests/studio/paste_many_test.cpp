// Pasting and selecting a thousand components, and clipboard texts too large to paste.

#include "format/stream/component_stream.h"
#include "main_window_fixture.h"
#include "studio/component_list.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>

namespace kelp::studio::test {
namespace {

using PasteManyTest = MainWindowFixture;

QString Labels(int count, int firstLeft = 0) {
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("object uLable%1: TuLable\n  Left = %2\nend\n")
                    .arg(i + 1)
                    .arg(firstLeft + i % 500);
    return text;
}

// As the designer puts a text form on the clipboard: the text, marked as components.
void Paste(QAction& paste, const QString& text) {
    auto data = std::make_unique<QMimeData>();
    data->setData(QString::fromLatin1(designer::kComponentsMimeAlt), {});
    data->setText(text);
    QApplication::clipboard()->setMimeData(data.release()); // the clipboard owns it
    QCoreApplication::processEvents();
    ASSERT_TRUE(paste.isEnabled());
    paste.trigger();
}

// Each selection change rebuilds the inspector's rows for all that is selected: told once per
// component, a paste of n costs n rebuilds of up to n components.
TEST_F(PasteManyTest, PasteAndSelectAllTellOnce) {
    constexpr int kCount = 1000;
    Act("actNew")->trigger();
    designer::TCustomDesigner& designer = window->FormDesigner();
    QSignalSpy changes(&designer, &designer::TCustomDesigner::selectionChange);
    const int listed = window->ComponentList().count();

    Paste(*Act("actPaste"), Labels(kCount));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(designer.SelectionCount(), kCount);
    EXPECT_EQ(window->ComponentList().count(), listed + kCount);
    EXPECT_EQ(window->ComponentList().currentIndex(), -1); // told of the many, not the last

    // pasted onto themselves: every one renamed, after the names already taken
    changes.clear();
    Paste(*Act("actPaste"), Labels(kCount));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(designer.SelectionCount(), kCount);
    EXPECT_TRUE(designer.GetComponent(QStringLiteral("uLable%1").arg(2 * kCount)));
    EXPECT_FALSE(designer.GetComponent(QStringLiteral("uLable%1").arg(2 * kCount + 1)));

    changes.clear();
    Act("actSelectAll")->trigger();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(designer.SelectionCount(), listed - 1 + 2 * kCount); // all but the form
}

// A caption past the bound is refused whole, before any text layout sees it; one at the
// bound still comes.
TEST_F(PasteManyTest, CaptionOverTheBoundIsRefused) {
    Act("actNew")->trigger();
    designer::TCustomDesigner& designer = window->FormDesigner();
    const int listed = window->ComponentList().count();
    const auto pasteCaption = [&](std::size_t bytes) {
        Paste(*Act("actPaste"), QStringLiteral("object uLable1: TuLable\n  Caption = '") +
                                    QString(static_cast<qsizetype>(bytes), QLatin1Char('x')) +
                                    QStringLiteral("'\nend\n"));
    };
    pasteCaption(kMaxStreamString + 1);
    EXPECT_FALSE(designer.GetComponent(QStringLiteral("uLable1")));
    EXPECT_EQ(window->ComponentList().count(), listed);

    pasteCaption(kMaxStreamString);
    EXPECT_TRUE(designer.GetComponent(QStringLiteral("uLable1")));
}

} // namespace
} // namespace kelp::studio::test
