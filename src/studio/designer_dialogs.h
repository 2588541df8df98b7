#pragma once

// The designer's layout dialogs, as a host offers them on the context menu.

#include "designer/custom_designer.h"
#include "skin/reflect.h"

#include <QString>

#include <string>
#include <vector>

class QWidget;

namespace kelp::studio {

// Opens the position-and-size and the tab order dialogs modally over dialogParent (which may
// go before the designer does) when the designer's context menu asks for them.
void InstallDesignerDialogs(designer::TCustomDesigner& designer, QWidget* dialogParent);

// One property set to one value on some components.
struct TPropertyChange {
    std::vector<QObject*> instances;
    std::string path;
    skin::Value value;
};

// Applies the changes through the designer as one undo step named text, which marks the
// document changed; none: no step. When the designer refuses one, the ones before it go back
// and the refusal (designer::EDesignPropertyError) reaches the caller.
void ApplyAsOneStep(designer::TCustomDesigner& designer, const QString& text,
                    const std::vector<TPropertyChange>& changes);

} // namespace kelp::studio
