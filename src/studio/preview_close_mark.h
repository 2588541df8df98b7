#pragma once

#include <QToolButton>

namespace kelp::studio {

// The small "×" at a preview's top-right corner. A preview is borderless, as the launcher will
// be, and its skin's buttons are inert, so without this mark nothing on it would close it. The
// mark follows the window's corner and stays above the skin's components; Esc closes too.
class TPreviewCloseMark : public QToolButton {
    Q_OBJECT
public:
    // window: the preview, which owns the mark.
    explicit TPreviewCloseMark(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Place();
};

} // namespace kelp::studio
