#pragma once

#include "skin/component.h"

#include <QComboBox>
#include <QTreeWidget>

namespace kelp::skin {

// The server tree: read-only, no root decoration, no frame. The launcher fills it.
class TuTreeView : public QTreeWidget, public TuComponent {
    Q_OBJECT
public:
    explicit TuTreeView(QWidget* parent = nullptr);
    const ClassInfo& Class() const override;
    QSize InsertSize() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The server drop-down, drawn by its owner with items of varying height.
class TuServerCombobox : public QComboBox, public TuComponent {
    Q_OBJECT
public:
    explicit TuServerCombobox(QWidget* parent = nullptr);
    const ClassInfo& Class() const override;
    QSize InsertSize() const override;
};

// Background colour of the list part, as the platform's Color property.
void SetListColor(QWidget& list, std::int64_t color);

} // namespace kelp::skin
