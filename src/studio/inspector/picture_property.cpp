#include "studio/inspector/picture_property.h"

#include "designer/presentation.h"
#include "skin/component.h"
#include "skin/picture.h"
#include "skin/types.h"

#include <QFile>
#include <QFileDialog>
#include <QObject>

#include <set>
#include <variant>

namespace kelp::studio {
namespace {

using A = designer::TPropertyAttribute;

TPictureChooser& Chooser() {
    static TPictureChooser chooser;
    return chooser;
}

std::optional<Bytes> ChooseFile(const QString& caption) {
    if (Chooser())
        return Chooser()(caption);
    const QString name = QFileDialog::getOpenFileName(
        nullptr, caption, {}, QStringLiteral("图片 (*.png *.jpg *.jpeg *.gif *.bmp)"));
    QFile file(name);
    if (name.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = file.readAll();
    return Bytes(data.begin(), data.end());
}

} // namespace

void SetPictureChooser(TPictureChooser chooser) {
    Chooser() = std::move(chooser);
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
    std::optional<Bytes> file = ChooseFile(caption);
    if (!file)
        return;
    // Each property keeps its picture as its own stored form: some as graphic data naming the
    // picture's class, some as the file itself. Encode, and keep the encoding when the
    // property reads the same file back out of it.
    Bytes stored = skin::EncodeGraphicData(skin::Picture::FromFile(*file));
    const skin::PropInfo& info = *GetPropInfo();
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
