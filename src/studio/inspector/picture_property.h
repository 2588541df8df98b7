#pragma once

// The skin's picture rows: "(空)" or "(图片)" as their value, a new picture only through
// their dialog. The designer has no editor for picture data, so SkinStudio brings its own.

#include "base/bytes.h"
#include "designer/editor_registry.h"

#include <QString>

#include <functional>
#include <optional>

namespace kelp::studio {

// The picture dialog: opened with the row's picture file (empty: none), it answers the edited
// picture file (empty: none), or nothing when cancelled. Tests put their own dialog here;
// empty: the picture editor.
using TPictureDialog =
    std::function<std::optional<Bytes>(const QString& caption, const Bytes& picture)>;
void SetPictureDialog(TPictureDialog dialog);

class TXXPictureProperty : public designer::TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    static constexpr const char* kClassName = "TXXPictureProperty";
    void Edit() override;

protected:
    designer::TPropertyAttributes OwnAttributes() const override;
    QString ValueText() const override;
};

// Registers the skin's own editors with registry, once per registry.
void RegisterSkinPropertyEditors(designer::TEditorRegistry& registry);

} // namespace kelp::studio
