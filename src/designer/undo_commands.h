#pragma once

// Every edit of a designed form as an undoable command. Commands name components by their
// design id, not by pointer, because undoing a deletion makes the component anew.

#include "format/stream/component_stream.h"
#include "skin/reflect.h"

#include <QRect>
#include <QString>
#include <QUndoCommand>

#include <string>
#include <vector>

class QObject;
class QWidget;

namespace kelp::designer {

class TCustomDesigner;

enum class MergeKind : int {
    None = -1,
    KeyboardMove = 1,
    KeyboardSize = 2,
    Property = 3,
};

struct GeometryChange {
    int id = 0;
    QRect from;
    QRect to;
};

// Moves and sizes, already applied when pushed.
class GeometryCommand : public QUndoCommand {
public:
    GeometryCommand(TCustomDesigner& designer, QString text, std::vector<GeometryChange> changes,
                    MergeKind merge = MergeKind::None);
    void undo() override;
    void redo() override;
    int id() const override { return static_cast<int>(merge_); }
    bool mergeWith(const QUndoCommand* other) override;

private:
    void Apply(bool forward);

    TCustomDesigner& designer_;
    std::vector<GeometryChange> changes_;
    MergeKind merge_;
    bool applied_ = true;
};

// The stacking order of the designed components, already applied when pushed.
class ZOrderCommand : public QUndoCommand {
public:
    ZOrderCommand(TCustomDesigner& designer, QString text, std::vector<int> from,
                  std::vector<int> to);
    void undo() override;
    void redo() override;

private:
    TCustomDesigner& designer_;
    std::vector<int> from_, to_;
    bool applied_ = true;
};

// One property of several components, already applied when pushed. Edits made while the
// designer is told a value is being typed merge into one step.
class PropertyCommand : public QUndoCommand {
public:
    PropertyCommand(TCustomDesigner& designer, std::vector<int> ids, std::string path,
                    std::vector<skin::Value> from, skin::Value to);
    void undo() override;
    void redo() override;
    int id() const override { return static_cast<int>(MergeKind::Property); }
    bool mergeWith(const QUndoCommand* other) override;

private:
    TCustomDesigner& designer_;
    std::vector<int> ids_;
    std::string path_;
    std::vector<skin::Value> from_;
    skin::Value to_;
    int typing_; // the designer's typing run, 0 when not typed
    bool applied_ = true;
};

// A component as it is kept while it does not exist: its stream and its id.
struct KeptComponent {
    int id = 0;
    StreamObject stored;
};

// Components made (insert, paste) or removed (delete, cut), already done when pushed.
class ComponentsCommand : public QUndoCommand {
public:
    enum class Kind { Insert, Remove };
    // stacking: the form's stacking order to restore once removed components are back
    ComponentsCommand(TCustomDesigner& designer, QString text, Kind kind,
                      std::vector<KeptComponent> components, std::vector<int> stacking = {});
    void undo() override;
    void redo() override;

private:
    void Make();
    void Destroy();

    TCustomDesigner& designer_;
    Kind kind_;
    std::vector<KeptComponent> components_;
    std::vector<int> stacking_;
    bool applied_ = true;
};

} // namespace kelp::designer
