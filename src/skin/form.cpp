#include "skin/form.h"

#include "skin/skin_classes.h"
#include "skin/types.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

namespace kelp::skin {

TuCustomForm::TuCustomForm(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , embeddedFiles_(std::make_unique<TEmbeddedFiles>())
    , color_(types::clBtnFace) {
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);
    SetColorValue(color_);
}

// The collection goes first, then the window with its components.
TuCustomForm::~TuCustomForm() {
    embeddedFiles_.reset();
}

void TuCustomForm::SetColorValue(std::int64_t color) {
    color_ = color;
    QPalette p = palette();
    p.setColor(QPalette::Window, types::ToQColor(color));
    setPalette(p);
    setAutoFillBackground(true);
}

void TuCustomForm::SetBorderStyle(const std::string& style) {
    borderStyle_ = style;
    // Qt hides a visible window when its flags change, so a later change needs a new show().
    setWindowFlag(Qt::FramelessWindowHint, style == "bsNone");
}

void TuCustomForm::SetAlphaBlend(bool on) {
    alphaBlend_ = on;
    // Maps 0..255 to Qt's 0..1, so 51 gives 0.2; switching off makes the window opaque but keeps
    // the value.
    setWindowOpacity(on ? alphaBlendValue_ / 255.0 : 1.0);
}

void TuCustomForm::SetAlphaBlendValue(int value) {
    alphaBlendValue_ = value;
    // While blending is off the new value is only remembered.
    SetAlphaBlend(alphaBlend_);
}

void TuCustomForm::BeginSystemMove() {
    emit SystemMoveRequested();
    // There is no handle before the native window exists; then only the signal goes out.
    if (QWindow* handle = window()->windowHandle())
        handle->startSystemMove();
}

void TuCustomForm::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    if (DragWindowOnPress(*this))
        event->accept();
}

void TuCustomForm::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    emit WindowPosChanged();
}

void TuCustomForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    emit WindowPosChanged();
}

void TuCustomForm::SetWindowPos(QPoint at) {
    windowPos_ = at;
    if (isWindow())
        move(at);
}

bool TuCustomForm::event(QEvent* event) {
    // a surface that hosts the form places it where it likes: the form keeps its own position
    // for when it is a window again, and for what a document stores
    if (event->type() == QEvent::ParentAboutToChange && isWindow())
        windowPos_ = pos();
    const bool done = QWidget::event(event);
    if (event->type() == QEvent::ParentChange && isWindow())
        move(windowPos_);
    return done;
}

void TuCustomForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show as a window places it, so hiding and showing again leaves it where the
    // player dragged it.
    if (positioned_ || !isWindow())
        return;
    positioned_ = true;
    if (position_ == "poDesktopCenter" || position_ == "poScreenCenter") {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            // The frame is centred, not the client area, because move() sets the frame's corner
            // too.
            QRect area = frameGeometry();
            area.moveCenter(screen->availableGeometry().center());
            move(area.topLeft());
        }
    }
}

const ClassInfo& TuCustomForm::Class() const {
    return classes::TuCustomForm();
}
const ClassInfo& TuForm::Class() const {
    return classes::TuForm();
}

std::unique_ptr<TuForm> NewSkinForm(QWidget* parent) {
    auto form = std::make_unique<TuForm>(parent);
    form->setObjectName(QStringLiteral("LoginForm"));
    form->SetBorderStyle("bsNone");
    return form;
}

} // namespace kelp::skin
