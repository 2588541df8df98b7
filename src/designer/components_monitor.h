#pragma once

class QObject;

namespace kelp::designer {

// Told of the designed form's components as they come, go and get selected.
class IComponentsMonitor {
public:
    virtual ~IComponentsMonitor() = default;
    virtual void ComponentInserted(QObject* component) = 0;
    virtual void ComponentDeleted(QObject* component) = 0;
    // nullptr when none or several are selected
    virtual void ComponentSelected(QObject* component) = 0;
};

} // namespace kelp::designer
