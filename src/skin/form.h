#pragma once

#include "skin/component.h"
#include "skin/embedded_files.h"

#include <QWidget>

#include <memory>

namespace kelp::skin {

// The root of every skin: one window that holds the launcher components directly.
class TuCustomForm : public QWidget, public TuComponent {
    Q_OBJECT
public:
    explicit TuCustomForm(QWidget* parent = nullptr);
    ~TuCustomForm() override;

    const ClassInfo& Class() const override;

    TEmbeddedFiles& EmbeddedFiles() const { return *embeddedFiles_; }

    // The platform's own form properties that skins carry.
    QString Caption() const { return windowTitle(); }
    std::int64_t ColorValue() const { return color_; }
    void SetColorValue(std::int64_t color);
    std::string BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(const std::string& style);
    std::string Position() const { return position_; }
    void SetPosition(const std::string& position) { position_ = position; }
    bool AlphaBlend() const { return alphaBlend_; }
    void SetAlphaBlend(bool on);
    int AlphaBlendValue() const { return alphaBlendValue_; }
    void SetAlphaBlendValue(int value);
    bool TransparentColor() const { return transparentColor_; }
    void SetTransparentColor(bool on) { transparentColor_ = on; }
    std::int64_t TransparentColorValue() const { return transparentColorValue_; }
    void SetTransparentColorValue(std::int64_t color) { transparentColorValue_ = color; }

    // Where the form stands as a window: its own position while it is one, and the position it
    // had (or was given) while a designer's surface hosts it as a child.
    QPoint WindowPos() const { return isWindow() ? pos() : windowPos_; }
    void SetWindowPos(QPoint at);

    // Starts the window system's move of this window, as a press on the background does.
    void BeginSystemMove();

signals:
    // After every completed move or resize of the window.
    void WindowPosChanged();
    // A drag of the window is starting (before the window system takes over).
    void SystemMoveRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::unique_ptr<TEmbeddedFiles> embeddedFiles_;
    std::int64_t color_;
    std::string borderStyle_ = "bsSizeable";
    std::string position_ = "poDefaultPosOnly";
    bool alphaBlend_ = false;
    int alphaBlendValue_ = 255;
    bool transparentColor_ = false;
    std::int64_t transparentColorValue_ = 0;
    bool positioned_ = false;
    QPoint windowPos_;
};

class TuForm : public TuCustomForm {
    Q_OBJECT
public:
    using TuCustomForm::TuCustomForm;
    const ClassInfo& Class() const override;
};

// A new, empty skin as the designer starts it.
std::unique_ptr<TuForm> NewSkinForm(QWidget* parent = nullptr);

} // namespace kelp::skin
