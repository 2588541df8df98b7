#pragma once

// The window behind the launcher window: it owns the taskbar entry and the title, shows the
// skin's background images with their soft edges where windows may be translucent, drags both
// windows, and brings the launcher back when a game client ends.

#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace kelp::launcher {

class TMainForm;

class TSplashForm_Login_FjordTern : public QWidget {
    Q_OBJECT
public:
    // translucent: whether the windows may have see-through pixels; by default what the display
    // can do (TranslucentWindows).
    explicit TSplashForm_Login_FjordTern(const QString& title,
                                         std::optional<bool> translucent = std::nullopt);

    bool Translucent() const { return translucent_; }

    void SetMainForm(TMainForm* main) { mainForm_ = main; }
    // Puts the launcher window on this window's position and in front of it.
    void AlginMainForm();
    // Draws again the skin images handed over to this window.
    void UpdateForm();
    // Where windows are opaque: this window takes the launcher window's shape, so that it
    // shows nowhere around it.
    void SetShape(const QRegion& shape);
    // One look at the started game processes, as the timer does every second.
    void TimerTimer();

    // What this window shows of the skin images: null when it draws none.
    QImage Background() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool DrawsPictures() const;
    void DrawPictures(QPainter& painter) const;

    bool translucent_;
    TMainForm* mainForm_ = nullptr;
    QTimer Timer;
};

} // namespace kelp::launcher
