/*
 * Keeps properties by name for skin components, finds the component side of a Qt object, and turns
 * a press into a move of the enclosing form. The walk up the parents begins at the pressed widget,
 * so a form can pass itself.
 */
#include "skin/component.h"

#include "skin/form.h"

namespace kelp::skin {

Value TuComponent::Stored(std::string_view name, const Value& fallback) const {
    const auto it = stored_.find(name);
    return it == stored_.end() ? fallback : it->second;
}

void TuComponent::Store(std::string_view name, Value value) {
    stored_.insert_or_assign(std::string(name), std::move(value));
}

// Null, or an object that is no component, gives null.
TuComponent* AsComponent(QObject* object) {
    return dynamic_cast<TuComponent*>(object);
}

const TuComponent* AsComponent(const QObject* object) {
    return dynamic_cast<const TuComponent*>(object);
}

bool DragWindowOnPress(QWidget& pressed) {
    if (const TuComponent* component = AsComponent(&pressed); component && component->Designing())
        return false;
    for (QWidget* w = &pressed; w; w = w->parentWidget()) {
        if (auto* form = qobject_cast<TuCustomForm*>(w)) {
            form->BeginSystemMove();
            return true;
        }
    }
    return false;
}

} // namespace kelp::skin
