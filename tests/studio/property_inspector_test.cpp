#include "designer/class_editors.h"
#include "designer/platform_editors.h"
#include "designer_test_util.h"
#include "inspector_test_util.h"
#include "skin/image.h"
#include "skin/image_button.h"
#include "skin/types.h"
#include "studio/inspector/inspector_model.h"
#include "studio/inspector/picture_property.h"
#include "studio/inspector/property_inspector.h"
#include "studio/inspector/skin_presentation.h"
#include "studio/picture_editor.h"

#include <QBuffer>
#include <QComboBox>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace kelp::studio {
namespace {

namespace c = skin::classes;

QStringList Names(std::initializer_list<const char*> names) {
    QStringList out;
    for (const char* n : names)
        out << QString::fromUtf8(n);
    return out;
}

class InspectorTest : public ::testing::Test {
protected:
    // The registry belongs to the fixture, so a test can register other rows on top without
    // touching the process-wide default.
    InspectorTest() { RegisterSkinPresentation(presentation); }

    TcxAdvRTTIInspector& Inspect() {
        designer::TCustomDesigner& d = form.Design();
        inspector = std::make_unique<TcxAdvRTTIInspector>(d, nullptr, presentation);
        inspector->SetWarning([this](const QString& text) { warnings << text; });
        // A fixed size and a shown window give the rows a layout, which visualRect() and the
        // simulated clicks depend on.
        inspector->resize(400, 600);
        inspector->show();
        return *inspector;
    }
    void Select(std::vector<QObject*> items) { form.designer->Select(items); }
    int UndoCount() { return form.designer->UndoStack().index(); } // steps done

    QPointer<QLineEdit> Type(const char* row, const QString& text, bool enter = true) {
        return test::TypeIntoRow(*inspector, QString::fromUtf8(row), text, enter);
    }
    void ClickDialog(const QString& row) { test::ClickRowDialog(*inspector, row); }
    static void Enter(QLineEdit* edit) { test::EnterInto(edit); }

    designer::test::DesignedForm form;
    designer::TuPresentationRegistry presentation;
    QStringList warnings;
    // Declared last so that it is destroyed first: the view works on form and presentation, and
    // its warning callback writes to warnings.
    std::unique_ptr<TcxAdvRTTIInspector> inspector;
};

TEST_F(InspectorTest, ImageShowsExactlyItsChineseRowsInOrder) {
    QWidget& image = form.Add(c::TuImage(), {10, 20, 50, 40}, QStringLiteral("img"));
    Inspect();
    Select({&image});
    // The list is compared as a whole, so an extra row, a missing one or a changed order fails.
    EXPECT_EQ(inspector->RowNames(),
              Names({"名称", "左边距", "顶边距", "宽", "高", "鼠标样式", "对齐方式", "自适应大小",
                     "居中显示", "图片", "拉伸", "透明显示"}));
    EXPECT_EQ(inspector->RowValue(QStringLiteral("名称")), QStringLiteral("img"));
    EXPECT_EQ(inspector->RowValue(QStringLiteral("左边距")), QStringLiteral("10"));
    EXPECT_EQ(inspector->RowValue(QStringLiteral("图片")), QStringLiteral("(空)"));
    // the Name row's header is bold and dark red
    const QModelIndex name =
        inspector->ValueIndex(QStringLiteral("名称")).siblingAtColumn(TInspectorModel::NameColumn);
    EXPECT_TRUE(name.data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(name.data(Qt::ForegroundRole).value<QColor>(), QColor(0x80, 0, 0));
    const QModelIndex left = inspector->ValueIndex(QStringLiteral("左边距"))
                                 .siblingAtColumn(TInspectorModel::NameColumn);
    EXPECT_FALSE(left.data(Qt::FontRole).isValid());
}

TEST_F(InspectorTest, ButtonAndFormShowTheirOwnRows) {
    QWidget& button = form.Add(c::TuURLButton(), {0, 0, 30, 20});
    Inspect();
    Select({&button});
    EXPECT_EQ(inspector->RowNames(),
              Names({"名称", "左边距", "顶边距", "宽", "高", "鼠标样式", "正常状态图片",
                     "获取焦时显示图片", "鼠标按下时显示图片", "禁用时显示图片", "网址",
                     "功能链接类型"}));
    EXPECT_EQ(inspector->RowValue(QStringLiteral("鼠标按下时显示图片")), QStringLiteral("(空)"));
    Select({form.form.get()});
    for (const char* row : {"名称", "透明显示", "对指定颜色透明", "透明色", "透明度", "背景色"})
        EXPECT_TRUE(inspector->RowNames().contains(QString::fromUtf8(row))) << row;
    // No row whose name starts with an ASCII letter may get through, such as a property that was
    // given no Chinese name.
    for (const QString& row : inspector->RowNames())
        EXPECT_TRUE(IsShownRowName(row)) << row.toStdString();
}

TEST_F(InspectorTest, SeveralSelectedShowTheRowsTheyShare) {
    QWidget& image = form.Add(c::TuImage(), {10, 20, 50, 40});
    QWidget& label = form.Add(c::TuLable(), {10, 80, 50, 20});
    Inspect();
    Select({&image, &label});
    // Rows that only one of the two classes has are dropped. The name row is absent too, although
    // each component has a name: two components cannot take the same one.
    EXPECT_EQ(inspector->RowNames(), Names({"左边距", "顶边距", "宽", "高", "鼠标样式"}));
    // unequal values show empty, equal ones their value
    EXPECT_EQ(inspector->RowValue(QStringLiteral("左边距")), QStringLiteral("10"));
    // The tops are 20 and 80, so there is no common value to show.
    EXPECT_EQ(inspector->RowValue(QStringLiteral("顶边距")), QString());
}

TEST_F(InspectorTest, TypedLeftMovesTheComponentAsOneUndoStepAndUndoRefreshes) {
    QWidget& image = form.Add(c::TuImage(), {10, 20, 50, 40});
    Inspect();
    Select({&image});
    int changed = 0;
    QObject::connect(inspector.get(), &TcxAdvRTTIInspector::editValueChanged,
                     [&changed] { ++changed; });
    const int before = UndoCount();
    Type("左边距", QStringLiteral("30"));
    EXPECT_EQ(image.x(), 30);
    EXPECT_EQ(UndoCount(), before + 1);
    // One signal for the whole edit, although the text took two key presses.
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(inspector->RowValue(QStringLiteral("左边距")), QStringLiteral("30"));
    form.designer->UndoStack().undo();
    EXPECT_EQ(image.x(), 10);
    // Undo changes the component without going through the inspector, so this shows that the row
    // follows the component and does not keep the last typed text.
    EXPECT_EQ(inspector->RowValue(QStringLiteral("左边距")), QStringLiteral("10"));
    form.designer->UndoStack().redo();
    EXPECT_EQ(inspector->RowValue(QStringLiteral("左边距")), QStringLiteral("30"));
    EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(InspectorTest, RefusedValuesWarnWithTheEditorsTextAndChangeNothing) {
    QWidget& first = form.Add(c::TuImage(), {10, 20, 50, 40}, QStringLiteral("uImage1"));
    QWidget& second = form.Add(c::TuImage(), {80, 20, 50, 40}, QStringLiteral("uImage2"));
    Inspect();
    Select({&second});
    // Taken after both components are added, so only the refused edits below could move the count.
    const int before = UndoCount();

    Type("左边距", QStringLiteral("abc"));
    EXPECT_EQ(warnings, QStringList{QStringLiteral("'abc' is not a valid integer value")});
    EXPECT_EQ(second.x(), 80);
    EXPECT_EQ(inspector->RowValue(QStringLiteral("左边距")), QStringLiteral("80"));

    warnings.clear();
    Type("名称", QStringLiteral("uImage1"));
    // The name is checked against the rest of the form: uImage1 belongs to first, so second stays
    // uImage2 and no undo step is recorded.
    EXPECT_EQ(warnings, QStringList{QStringLiteral("A component named uImage1 already exists")});
    EXPECT_EQ(second.objectName(), QStringLiteral("uImage2"));
    EXPECT_EQ(first.objectName(), QStringLiteral("uImage1"));
    EXPECT_EQ(UndoCount(), before);
}

TEST_F(InspectorTest, ClickOnTheCheckBoxRowTogglesStretch) {
    QWidget& image = form.Add(c::TuImage(), {10, 20, 50, 40});
    Inspect();
    Select({&image});
    auto& tu = static_cast<skin::TuImage&>(image);
    const QModelIndex stretch = inspector->ValueIndex(QStringLiteral("拉伸"));
    ASSERT_TRUE(stretch.isValid());
    EXPECT_EQ(stretch.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // visualRect() is in viewport coordinates, and an item view takes its mouse events on the
    // viewport, so the click has to go there.
    const QPoint at = inspector->visualRect(stretch).center();
    QTest::mouseClick(inspector->viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(tu.Stretch);
    EXPECT_EQ(stretch.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    QTest::mouseClick(inspector->viewport(), Qt::LeftButton, {}, at);
    EXPECT_FALSE(tu.Stretch);
    // Two clicks made two steps: undoing the second returns Stretch to true, not to its starting
    // value false.
    form.designer->UndoStack().undo();
    EXPECT_TRUE(tu.Stretch);
    EXPECT_EQ(stretch.data(Qt::CheckStateRole).toInt(), Qt::Checked);
}

TEST_F(InspectorTest, CaptionAppliesOnEveryKeystrokeAsOneUndoStep) {
    QWidget& label = form.Add(c::TuLable(), {10, 20, 80, 20});
    static_cast<QLabel&>(label).setText(QStringLiteral("old"));
    Inspect();
    Select({&label});
    const int before = UndoCount();
    // Without Enter the edit stays open, so the label's new text below can only come from the key
    // presses themselves.
    QPointer<QLineEdit> edit = Type("标签内容", QStringLiteral("Hello"), false);
    ASSERT_TRUE(edit);
    EXPECT_EQ(static_cast<QLabel&>(label).text(), QStringLiteral("Hello"));
    EXPECT_TRUE(form.designer->PropertyTyping());
    Enter(edit);
    EXPECT_FALSE(form.designer->PropertyTyping());
    // Five key presses were merged into one step, and Enter closed it. That is why two undos are
    // enough to lead from World back to old.
    EXPECT_EQ(UndoCount(), before + 1);
    // a later edit of the same caption is a step of its own
    Type("标签内容", QStringLiteral("World"));
    EXPECT_EQ(UndoCount(), before + 2);
    form.designer->UndoStack().undo();
    form.designer->UndoStack().undo();
    EXPECT_EQ(static_cast<QLabel&>(label).text(), QStringLiteral("old"));
    EXPECT_EQ(inspector->RowValue(QStringLiteral("标签内容")), QStringLiteral("old"));
}

TEST_F(InspectorTest, LinkKindShowsAndTakesItsChineseTexts) {
    QWidget& button = form.Add(c::TuURLButton(), {0, 0, 30, 20});
    Inspect();
    Select({&button});
    auto& url = static_cast<skin::TuURLButton&>(button);
    const QString row = QStringLiteral("功能链接类型");
    EXPECT_EQ(inspector->RowValue(row), QStringLiteral("自定义网址"));

    const QModelIndex value = inspector->ValueIndex(row);
    inspector->edit(value);
    auto* combo = qobject_cast<QComboBox*>(inspector->indexWidget(value));
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->itemText(1), QStringLiteral("访问主页"));
    combo->setCurrentIndex(1);
    // QComboBox emits activated only for a choice made by the user, so setCurrentIndex() alone
    // would not stand for a pick from the list.
    emit combo->activated(1);
    EXPECT_EQ(url.URLKind, "ukHomePage");
    EXPECT_EQ(inspector->RowValue(row), QStringLiteral("访问主页"));

    // A text outside the list is accepted but stored as ukCustom, the same fallback that
    // URLKindFromText() has.
    EXPECT_TRUE(inspector->model()->setData(value, QStringLiteral("随便"), Qt::EditRole));
    EXPECT_EQ(url.URLKind, "ukCustom");
}

TEST_F(InspectorTest, FontRowShowsFixedTextAndChangesOnlyThroughItsDialog) {
    QWidget& label = form.Add(c::TuLable(), {10, 20, 80, 20});
    Inspect();
    Select({&label});
    const QString row = QStringLiteral("字体设置");
    EXPECT_EQ(inspector->RowValue(row), QStringLiteral("(字体)"));
    const QModelIndex value = inspector->ValueIndex(row);
    EXPECT_FALSE(inspector->model()->hasChildren(value.siblingAtColumn(0)));

    ASSERT_FALSE(label.font().bold());
    designer::SetFontChooser([](const designer::TFontChoice& initial) {
        designer::TFontChoice chosen = initial;
        chosen.font.setBold(true);
        return std::optional<designer::TFontChoice>(chosen);
    });
    inspector->edit(value);
    QWidget* editor = inspector->indexWidget(value);
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->findChild<QLineEdit*>()->isReadOnly());
    editor->findChild<QToolButton*>(QStringLiteral("dialogButton"))->click();
    designer::SetFontChooser({});
    EXPECT_TRUE(label.font().bold());
    EXPECT_EQ(inspector->RowValue(row), QStringLiteral("(字体)"));
}

TEST_F(InspectorTest, ColourRowShowsASwatchAndTakesItsDialogOrATypedName) {
    QWidget& tree = form.Add(c::TuTreeView(), {10, 20, 80, 80});
    Inspect();
    Select({&tree});
    const QString row = QStringLiteral("背景色");
    const QModelIndex value = inspector->ValueIndex(row);
    EXPECT_EQ(inspector->RowValue(row), QStringLiteral("clWindow"));
    EXPECT_EQ(value.data(Qt::DecorationRole).value<QColor>(),
              skin::types::ToQColor(skin::types::clWindow));

    designer::SetColorChooser(
        [](const QColor&) { return std::optional<QColor>(QColor(0x12, 0x34, 0x56)); });
    inspector->setCurrentIndex(value);
    QWidget* editor = inspector->indexWidget(value);
    ASSERT_TRUE(editor);
    editor->findChild<QToolButton*>(QStringLiteral("dialogButton"))->click();
    designer::SetColorChooser({});
    EXPECT_EQ(value.data(Qt::DecorationRole).value<QColor>(), QColor(0x12, 0x34, 0x56));
    // The text is hexadecimal with blue before green and red: red 12, green 34 and blue 56 come
    // out as 00, 56, 34, 12.
    EXPECT_EQ(inspector->RowValue(row), QStringLiteral("$00563412"));

    inspector->edit(value);
    // The combo box sits inside the editor widget together with the dialog button, so it is looked
    // up as a child.
    auto* combo = inspector->indexWidget(value)->findChild<QComboBox*>();
    ASSERT_TRUE(combo);
    EXPECT_TRUE(combo->findText(QStringLiteral("clBlack")) >= 0);
    combo->setEditText(QStringLiteral("clBlack"));
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(inspector->RowValue(row), QStringLiteral("clBlack"));
    EXPECT_EQ(value.data(Qt::DecorationRole).value<QColor>(), QColor(Qt::black));
    // One step for the dialog and one for the typed name. Adding the tree records none, so the
    // count can be compared outright.
    EXPECT_EQ(UndoCount(), 2);
}

TEST_F(InspectorTest, RefusedByTheFilterARowGetsNoEditor) {
    QWidget& image = form.Add(c::TuImage(), {10, 20, 50, 40});
    Inspect();
    // The filter sees the property's own name, Left, and not the row text 左边距. It vetoes the
    // editor by setting accept to false.
    inspector->FOnTernFilterProperty = [](TcxAdvRTTIInspector&, designer::IProperty& p,
                                          bool& accept) { accept = p.GetName() != "Left"; };
    Select({&image});
    const QModelIndex left = inspector->ValueIndex(QStringLiteral("左边距"));
    const QModelIndex top = inspector->ValueIndex(QStringLiteral("顶边距"));
    // Making a row current normally opens its editor, as the row for the top edge shows; here it
    // must not.
    inspector->setCurrentIndex(left);
    EXPECT_FALSE(inspector->indexWidget(left));
    inspector->setCurrentIndex(top);
    EXPECT_TRUE(qobject_cast<QLineEdit*>(inspector->indexWidget(top)));
}

// Encodes a 4 by 3 red image in memory, which gives the picture chooser stub valid PNG bytes
// without a fixture file.
Bytes PngFile() {
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Bytes(data.begin(), data.end());
}

TEST_F(InspectorTest, PictureDialogStoresThePictureAsOneUndoStep) {
    QWidget& image = form.Add(c::TuImage(), {10, 20, 50, 40}, QStringLiteral("uImage1"));
    QWidget& button = form.Add(c::TuURLButton(), {80, 20, 50, 40}, QStringLiteral("uURL1"));
    Inspect();
    // the dialog names the row as the process-wide presentation does
    RegisterSkinPresentation(designer::TuPresentationRegistry::Default());
    QStringList captions;
    SetPictureDialog([&captions](const QString& caption, const Bytes& picture) {
        captions << caption;
        EXPECT_TRUE(picture.empty());
        return std::optional<Bytes>(PngFile());
    });
    const std::pair<QWidget*, const char*> rows[] = {{&image, "图片"}, {&button, "正常状态图片"}};
    for (const auto& [component, row] : rows) {
        SCOPED_TRACE(row);
        Select({component});
        const QString name = QString::fromUtf8(row);
        EXPECT_EQ(inspector->RowValue(name), QStringLiteral("(空)"));
        const int before = UndoCount();
        ClickDialog(name);
        EXPECT_EQ(inspector->RowValue(name), QStringLiteral("(图片)"));
        EXPECT_EQ(UndoCount(), before + 1);
        form.designer->UndoStack().undo();
        EXPECT_EQ(inspector->RowValue(name), QStringLiteral("(空)"));
    }
    SetPictureDialog({});
    EXPECT_EQ(captions,
              (QStringList{QStringLiteral("uImage1.图片"), QStringLiteral("uURL1.正常状态图片")}));
    EXPECT_EQ(static_cast<skin::TuImage&>(image).GetPicture().IsEmpty(), true);
    EXPECT_TRUE(warnings.isEmpty());
}

// The picture editor on a row: it opens on the picture file whatever form the property keeps
// it in; Delete and OK empty the row, Cancel keeps it, OK on the same picture is no step.
TEST_F(InspectorTest, PictureEditorEditsTheRowsPictureFile) {
    QWidget& image = form.Add(c::TuImage(), {10, 20, 50, 40}, QStringLiteral("uImage1"));
    QWidget& button = form.Add(c::TuURLButton(), {80, 20, 50, 40}, QStringLiteral("uURL1"));
    const Bytes png = PngFile();
    static_cast<skin::TuImage&>(image).SetPicture(skin::Picture::FromFile(png));
    static_cast<skin::TuImageButton&>(button).SetPicture(skin::TuImageButton::State::Down,
                                                         skin::Picture::FromFile(png));
    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("other.png"));
    {
        QImage picture(2, 2, QImage::Format_ARGB32);
        picture.fill(Qt::blue);
        ASSERT_TRUE(picture.save(other, "PNG"));
    }
    Inspect();
    enum class Act { Delete, LoadThenCancel, Ok };
    Act act = Act::Ok;
    SetPictureDialog([&](const QString& caption, const Bytes& picture) -> std::optional<Bytes> {
        EXPECT_EQ(picture, png); // the file itself, not the property's graphic data
        TcxGDIPictureEditor editor(
            caption, picture, nullptr,
            {[&other](QWidget*, const QString&) { return other; },
             [](QWidget*) { return QString(); },
             [](QWidget*, const QString& text) { ADD_FAILURE() << text.toStdString(); }});
        if (act == Act::Delete)
            editor.btnClear()->click();
        if (act == Act::LoadThenCancel) {
            editor.btnLoad()->click();
            EXPECT_NE(editor.Picture(), png);
            editor.btnCancel()->click();
        } else {
            editor.btnOk()->click();
        }
        if (editor.result() != QDialog::Accepted)
            return std::nullopt;
        return editor.Picture();
    });
    const std::pair<QWidget*, const char*> rows[] = {{&image, "图片"},
                                                     {&button, "鼠标按下时显示图片"}};
    for (const auto& [component, row] : rows) {
        SCOPED_TRACE(row);
        Select({component});
        const QString name = QString::fromUtf8(row);
        for (const Act done : {Act::Ok, Act::LoadThenCancel}) {
            act = done;
            ClickDialog(name);
            EXPECT_EQ(inspector->RowValue(name), QStringLiteral("(图片)"));
            EXPECT_EQ(UndoCount(), 0);
        }
        act = Act::Delete;
        ClickDialog(name);
        EXPECT_EQ(inspector->RowValue(name), QStringLiteral("(空)"));
        EXPECT_EQ(UndoCount(), 1);
        form.designer->UndoStack().undo();
        EXPECT_EQ(inspector->RowValue(name), QStringLiteral("(图片)"));
    }
    SetPictureDialog({});
    EXPECT_EQ(static_cast<skin::TuImage&>(image).GetPicture().Data(), png);
    EXPECT_EQ(static_cast<skin::TuImageButton&>(button)
                  .GetPicture(skin::TuImageButton::State::Down)
                  .Data(),
              png);
    EXPECT_TRUE(warnings.isEmpty());
}

// Rows of another presentation: the password row masks, and a nested class opens.
TEST_F(InspectorTest, PasswordRowMasksAndNestedRowsExpand) {
    using K = designer::TuEditorKind;
    // These rows win over the ones the fixture registered, and they are in place before Select()
    // builds the row list.
    presentation.Register(&c::TuURLButton(), "URL", {QStringLiteral("密码"), K::Plain, true});
    presentation.Register(&c::TuLable(), "Font", {QStringLiteral("字体"), K::Plain, true});
    presentation.Register(&c::TuLable(), "Font.Name", {QStringLiteral("字体名"), K::Plain, true});
    QWidget& button = form.Add(c::TuURLButton(), {0, 0, 30, 20});
    static_cast<skin::TuURLButton&>(button).URL = "secret";
    QWidget& label = form.Add(c::TuLable(), {10, 40, 80, 20});
    Inspect();
    Select({&button});
    // The six characters show as six asterisks. Only the display is masked: after the edit, URL
    // holds the typed text as it is.
    EXPECT_EQ(inspector->RowValue(QStringLiteral("密码")), QStringLiteral("******"));
    QPointer<QLineEdit> edit = Type("密码", QStringLiteral("pw"), false);
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    Enter(edit);
    EXPECT_EQ(static_cast<skin::TuURLButton&>(button).URL, "pw");

    Select({&label});
    const QModelIndex font =
        inspector->ValueIndex(QStringLiteral("字体")).siblingAtColumn(TInspectorModel::NameColumn);
    // Registered as Plain, the font opens into nested rows, whereas the Font kind used by the skin
    // table gives a row without children.
    ASSERT_TRUE(inspector->model()->hasChildren(font));
    inspector->expand(font);
    EXPECT_EQ(inspector->RowNames(font), Names({"字体名"}));
    EXPECT_EQ(inspector->RowValue(QStringLiteral("字体名")), QString()); // not a top row
    const QModelIndex name = inspector->ValueIndex(QStringLiteral("字体名"), font);
    EXPECT_TRUE(inspector->model()->setData(name, QStringLiteral("Courier"), Qt::EditRole));
    EXPECT_EQ(label.font().family(), QStringLiteral("Courier"));
    // the next selection of the same kind opens the font again
    Select({&button});
    Select({&label});
    // The earlier index belongs to rows that the change of selection has replaced, so the row is
    // looked up again.
    const QModelIndex reopened =
        inspector->ValueIndex(QStringLiteral("字体")).siblingAtColumn(TInspectorModel::NameColumn);
    EXPECT_TRUE(inspector->isExpanded(reopened));
    EXPECT_EQ(inspector->RowNames(reopened), Names({"字体名"}));
}

} // namespace
} // namespace kelp::studio
