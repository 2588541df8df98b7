#include "studio/designer_dialogs.h"

#include "studio/position_size_dialog.h"
#include "studio/tab_order_dialog.h"

#include <QPointer>
#include <QUndoCommand>
#include <QUndoStack>
#include <QWidget>

namespace kelp::studio {

void InstallDesignerDialogs(designer::TCustomDesigner& designer, QWidget* dialogParent) {
    const QPointer<QWidget> parent(dialogParent);
    // the hooks live in the designer, so the designer outlives them
    designer.OnTabOrderDialog = [&designer, parent] { TfrmTabOrder::Execute(designer, parent); };
    designer.OnPositionSizeDialog = [&designer, parent] {
        TfrmPostionSize::Execute(designer, parent);
    };
}

void ApplyAsOneStep(designer::TCustomDesigner& designer, const QString& text,
                    const std::vector<TPropertyChange>& changes) {
    if (changes.empty())
        return;
    QUndoStack& stack = designer.UndoStack();
    stack.beginMacro(text);
    try {
        for (const TPropertyChange& change : changes)
            designer.SetPropertyValue(change.instances, change.path, change.value);
    } catch (...) {
        stack.endMacro();
        // what was set goes back, and the step leaves the history instead of staying to redo
        auto* step = const_cast<QUndoCommand*>(stack.command(stack.index() - 1));
        step->undo();
        step->setObsolete(true);
        stack.undo();
        throw;
    }
    stack.endMacro();
}

} // namespace kelp::studio
