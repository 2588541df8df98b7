#pragma once

#include "skin/component.h"

#include <QLabel>

namespace kelp::skin {

// Text on the skin. Transparent, fixed size, and a handle for dragging the window.
class TuLable : public QLabel, public TuComponent {
    Q_OBJECT
public:
    explicit TuLable(QWidget* parent = nullptr);
    const ClassInfo& Class() const override;
    // Fitted to the caption, or to the text shown for an empty one.
    QSize InsertSize() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// The label the launcher prints its status messages on.
class TuInfLable : public TuLable {
    Q_OBJECT
public:
    using TuLable::TuLable;
    const ClassInfo& Class() const override;
};

} // namespace kelp::skin
