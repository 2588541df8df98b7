#pragma once

#include "skin/component.h"

#include <QProgressBar>

#include <array>

namespace kelp::skin {

// The colours of the custom style. Not part of the skin: a reloaded bar has these defaults.
struct TW7ProgressBarColors {
    std::array<std::int64_t, 18> values;
    static TW7ProgressBarColors Defaults();
};

// A flat progress bar in one of four styles, painted over its own or the parent's background.
class TuProgressBar : public QProgressBar, public TuComponent {
    Q_OBJECT
public:
    explicit TuProgressBar(QWidget* parent = nullptr);

    std::int64_t BackgroundColor = 0xFFFFFF;
    bool Transparent = false;
    std::string Style = "pbsBlue";
    TW7ProgressBarColors Colors = TW7ProgressBarColors::Defaults();

    QSize InsertSize() const override { return {150, 17}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The progress of the current file.
class TuCurProgressBar : public TuProgressBar {
    Q_OBJECT
public:
    using TuProgressBar::TuProgressBar;
    const ClassInfo& Class() const override;
};

// The progress of the whole update.
class TuAllProgressBar : public TuProgressBar {
    Q_OBJECT
public:
    using TuProgressBar::TuProgressBar;
    const ClassInfo& Class() const override;
};

} // namespace kelp::skin
