#pragma once

// The drop-down above the inspector: the designed form and every component on it, by name and
// class, following the designer's selection; picking one selects it alone.

#include "designer/components_monitor.h"

#include <QComboBox>
#include <QPointer>
#include <QSet>

namespace kelp::designer {
class TCustomDesigner;
}

namespace kelp::studio {

class TuComponentList : public QComboBox, public designer::IComponentsMonitor {
    Q_OBJECT
public:
    explicit TuComponentList(QWidget* parent = nullptr);
    ~TuComponentList() override;

    designer::TCustomDesigner* Designer() const { return FDesigner; }
    // Leaves the old designer, and with a new one loads its components and follows it.
    void SetDesigner(designer::TCustomDesigner* designer);

    void ClearComponents();
    // The root form first, then the components it owns, in their order.
    void LoadComponents();

    // The entry of component, or -1.
    int IndexOf(const QObject* component) const;
    QObject* ComponentAt(int index) const;

    // IComponentsMonitor
    void ComponentInserted(QObject* component) override;
    void ComponentDeleted(QObject* component) override;
    void ComponentSelected(QObject* component) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // The designer's editing keys act on what was picked here, as on the design surface.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Append(QObject* component, bool atEnd = false);
    int PlaceOf(const QObject& component) const;
    void FollowFormOrder();
    void Picked(int index);
    void Renamed(QObject* component);
    void Forget(QObject* component);

    QPointer<designer::TCustomDesigner> FDesigner;
    bool FChanged = false; // the list is moving its own current entry
    // what the list holds, to ask without walking the entries
    QSet<const QObject*> FListed;
};

} // namespace kelp::studio
