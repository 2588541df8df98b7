#include "studio/inspector/picture_property.h"

#include "designer/presentation.h"
#include "skin/component.h"
#include "skin/picture.h"
#include "skin/types.h"
#include "studio/picture_editor.h"

#include <QApplication>
#include <QObject>

#include <set>
#include <variant>

namespace kelp::studio {
namespace {

using A = designer::TPropertyAttribute;

TPictureDialog& Dialog() {
    static TPictureDialog dialog;
    return dialog;
}

std::optional<Bytes> RunDialog(const QString& caption, const Bytes& picture) {
    if (Dialog())
        return Dialog()(caption, picture);
    return TcxGDIPictureEditor::Execute(caption, picture, QApplication::activeWindow());
}

} // namespace

void SetPictureDialog(TPictureDialog dialog) {
    Dialog() = std::move(dialog);
}

designer::TPropertyAttributes TXXPictureProperty::OwnAttributes() const {
    return {A::paDialog, A::paMultiSelect};
}

QString TXXPictureProperty::ValueText() const {
    const skin::Value value = ReadValue();
    const auto* bytes = std::get_if<Bytes>(&value);
    return bytes && !bytes->empty() ? QStringLiteral("(图片)") : QStringLiteral("(空)");
}

void TXXPictureProperty::Edit() {
    // the caption names the row as the operator sees it: "uStartBtton1.鼠标按下时显示图片"
    const QObject* owner = GetComponent(0);
    QString row = GetName();
    if (const skin::TuComponent* component = skin::AsComponent(owner)) {
        const auto shown =
            designer::TuPresentationRegistry::Default().Find(component->Class(), Path());
        if (shown && !shown->displayName.isEmpty())
            row = shown->displayName;
    }
    const QString caption = (owner ? owner->objectName() : QString()) + QLatin1Char('.') + row;
    // Each property keeps its picture as its own stored form: some as graphic data naming the
    // picture's class, some as the file itself. The dialog works on the file.
    const skin::PropInfo& info = *GetPropInfo();
    const skin::Value value = ReadValue();
    const auto* current = std::get_if<Bytes>(&value);
    Bytes opened;
    if (current && !current->empty())
        opened = info.picture.file ? info.picture.file(*current) : *current;
    std::optional<Bytes> file = RunDialog(caption, opened);
    if (!file)
        return;
    if (*file == opened) {
        // confirmed as it was: a step only when other selected components get the picture
        for (int i = 1; i < PropCount(); ++i)
            if (ReadValue(i) != value) {
                WriteValue(value);
                return;
            }
        return;
    }
    if (file->empty()) {
        WriteValue(Bytes{});
        return;
    }
    // Encode, and keep the encoding when the property reads the same file back out of it.
    Bytes stored = skin::EncodeGraphicData(skin::Picture::FromFile(*file));
    try {
        if (!info.picture.file || info.picture.file(stored) != *file)
            stored = *file;
    } catch (const std::exception&) {
        stored = *file;
    }
    WriteValue(std::move(stored));
}

void RegisterSkinPropertyEditors(designer::TEditorRegistry& registry) {
    static std::set<const designer::TEditorRegistry*> done;
    if (!done.insert(&registry).second)
        return;
    registry.RegisterPropertyEditor(skin::types::Picture(), nullptr, {},
                                    designer::EditorClassOf<TXXPictureProperty>());
}

} // namespace kelp::studio
