/*
 * Replays edits of a designed form for Qt's undo stack: geometry, stacking order, property values,
 * and components made or removed. Commands hold design ids and resolve them through the designer
 * on each run, so they still work after a component was deleted and made anew. QUndoStack::push
 * calls redo() at once, so an edit the form already shows starts with applied_ set, and that first
 * redo only clears the flag. Later undo and redo calls write the stored old or new state.
 */
#include "designer/undo_commands.h"

#include "base/format_error.h"
#include "designer/custom_designer.h"
#include "designer/presentation.h"
#include "skin/form.h"
#include "skin/skin_classes.h"
#include "skin/skin_stream.h"

#include <QWidget>

#include <algorithm>

namespace kelp::designer {
namespace {

std::vector<int> IdsOf(const std::vector<GeometryChange>& changes) {
    std::vector<int> ids;
    for (const GeometryChange& c : changes)
        ids.push_back(c.id);
    return ids;
}

// The property as the inspector names it ("左边距", not "Left"), so the undo menu reads as the
// operator edited; the stream's name where no presentation gives another.
QString DisplayName(const TCustomDesigner& designer, const std::vector<int>& ids,
                    const std::string& path) {
    // Only the first id decides the name, so a mixed selection is labelled after its first
    // component's class.
    const QObject* first = ids.empty() ? nullptr : designer.FindById(ids.front());
    const skin::TuComponent* component = first ? skin::AsComponent(first) : nullptr;
    if (component)
        if (const std::optional<TuPresentation> shown =
                TuPresentationRegistry::Default().Find(component->Class(), path);
            shown && !shown->displayName.isEmpty())
            return shown->displayName;
    return QString::fromStdString(path);
}

} // namespace

GeometryCommand::GeometryCommand(TCustomDesigner& designer, QString text,
                                 std::vector<GeometryChange> changes, MergeKind merge)
    : designer_(designer)
    , changes_(std::move(changes))
    , merge_(merge) {
    setText(text);
}

void GeometryCommand::Apply(bool forward) {
    // An id that yields no control is skipped, and the other changes still apply.
    for (const GeometryChange& c : changes_)
        if (QWidget* control = designer_.ControlFor(designer_.FindById(c.id)))
            control->setGeometry(forward ? c.to : c.from);
}

void GeometryCommand::undo() {
    Apply(false);
}

void GeometryCommand::redo() {
    if (std::exchange(applied_, false))
        return;
    Apply(true);
}

// Qt offers only commands whose id() is equal and not -1, so MergeKind::None never gets here and
// the cast holds.
bool GeometryCommand::mergeWith(const QUndoCommand* other) {
    const auto* next = static_cast<const GeometryCommand*>(other);
    // The ids must match in order too, because the loop below pairs the changes by index.
    if (next->merge_ != merge_ || IdsOf(next->changes_) != IdsOf(changes_))
        return false;
    // Each from stays. A move from x=10 to 11 followed by one from 11 to 12 becomes 10 to 12, and
    // one undo returns to 10.
    for (std::size_t i = 0; i < changes_.size(); ++i)
        changes_[i].to = next->changes_[i].to;
    return true;
}

ZOrderCommand::ZOrderCommand(TCustomDesigner& designer, QString text, std::vector<int> from,
                             std::vector<int> to)
    : designer_(designer)
    , from_(std::move(from))
    , to_(std::move(to)) {
    setText(text);
}

void ZOrderCommand::undo() {
    designer_.ApplyStackingOrder(from_);
}

void ZOrderCommand::redo() {
    if (std::exchange(applied_, false))
        return;
    designer_.ApplyStackingOrder(to_);
}

PropertyCommand::PropertyCommand(TCustomDesigner& designer, std::vector<int> ids, std::string path,
                                 std::vector<skin::Value> from, skin::Value to)
    : designer_(designer)
    , ids_(std::move(ids))
    , path_(std::move(path))
    , from_(std::move(from))
    , to_(std::move(to))
    , typing_(designer.PropertyTypingRun()) {
    // Reads the members, since the parameters of the same meaning have been moved from by now.
    setText(DisplayName(designer, ids_, path_));
}

void PropertyCommand::undo() {
    // from_ runs parallel to ids_, so it needs an entry for each id; each component gets its own
    // old value back, while redo gives all of them the single to_.
    for (std::size_t i = 0; i < ids_.size(); ++i) {
        QObject* instance = designer_.FindById(ids_[i]);
        if (const skin::PropInfo* p = instance ? PropertyAt(*instance, path_) : nullptr) {
            p->set(*instance, from_[i]);
            designer_.Revert(*instance, path_);
        }
    }
}

void PropertyCommand::redo() {
    if (std::exchange(applied_, false))
        return;
    for (int id : ids_) {
        QObject* instance = designer_.FindById(id);
        if (const skin::PropInfo* p = instance ? PropertyAt(*instance, path_) : nullptr) {
            p->set(*instance, to_);
            designer_.Revert(*instance, path_);
        }
    }
}

bool PropertyCommand::mergeWith(const QUndoCommand* other) {
    // a value typed key by key is one step; the name stays a step of its own
    const auto* next = static_cast<const PropertyCommand*>(other);
    // Both edits must belong to the same nonzero typing run. Typing "A" then "AB" in run 3 leaves
    // one command with to_ "AB", and from_ still holds the values before the first key.
    if (!typing_ || next->typing_ != typing_ || next->ids_ != ids_ || next->path_ != path_ ||
        path_ == "Name")
        return false;
    to_ = next->to_;
    return true;
}

// applied_ is set only for Insert, whose components exist already. For Remove the redo() that push
// makes is what destroys them, so the caller must leave them alive.
ComponentsCommand::ComponentsCommand(TCustomDesigner& designer, QString text, Kind kind,
                                     std::vector<KeptComponent> components,
                                     std::vector<int> stacking)
    : designer_(designer)
    , kind_(kind)
    , components_(std::move(components))
    , stacking_(std::move(stacking))
    , applied_(kind == Kind::Insert) {
    setText(text);
}

void ComponentsCommand::Make() {
    skin::TuCustomForm* form = designer_.DesignForm();
    if (!form)
        return;
    for (const KeptComponent& kept : components_) {
        // Reads from a copy, so the kept stream stays as it was for another round of undo and
        // redo.
        StreamObject stored = kept.stored;
        skin::LoadReport report;
        try {
            QObject& component = skin::ReadSkinComponent(stored, *form, *form, report);
            // The old id goes onto the new object so that other commands on the stack find it
            // again.
            designer_.SetDesignId(component, kept.id);
            if (auto* control = qobject_cast<QWidget*>(&component))
                control->show();
            designer_.AfterComponentMade(component);
        } catch (const FormatError&) {
            // it was read from this form a moment ago; a class that vanished stays gone
        }
    }
    // Comes after the loop, when the components the order may name have been made again.
    if (!stacking_.empty())
        designer_.ApplyStackingOrder(stacking_);
}

void ComponentsCommand::Destroy() {
    for (const KeptComponent& kept : components_) {
        QObject* component = designer_.FindById(kept.id);
        if (!component)
            continue;
        // The designer is told while the object still exists; after the delete the reference would
        // dangle.
        designer_.BeforeComponentDestroyed(*component);
        delete component;
    }
}

void ComponentsCommand::undo() {
    kind_ == Kind::Insert ? Destroy() : Make();
}

void ComponentsCommand::redo() {
    if (std::exchange(applied_, false))
        return;
    kind_ == Kind::Insert ? Make() : Destroy();
}

} // namespace kelp::designer
