#pragma once

#include "designer/design_intf.h"

#include <QPointer>

#include <vector>

namespace kelp::designer {

// The designer's selection. Items that are destroyed drop out by themselves.
class TRDesignderSelections : public IDesignerSelections {
public:
    TRDesignderSelections() = default;
    explicit TRDesignderSelections(const IDesignerSelections& other);

    int Add(QObject* item) override;
    QObject* Get(int index) const override;
    int Count() const override;
    bool Equals(const IDesignerSelections& other) const override;

    void Delete(int index); // ignored when out of range
    void Remove(const QObject* item);
    void Clear() { FList.clear(); }
    int IndexOf(const QObject* item) const;
    std::vector<QObject*> Items() const;

private:
    void Prune() const;

    mutable std::vector<QPointer<QObject>> FList;
};

} // namespace kelp::designer
