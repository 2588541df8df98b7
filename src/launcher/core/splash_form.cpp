/*
 * Keeps a frameless splash window and the main form together as one, and brings both back when a
 * started client ends. Moving, showing or activating leads to AlginMainForm, which puts the main
 * form at the splash's position and raises it. With translucency the splash paints the main form's
 * tagged pictures itself; without it, SetShape cuts the window by a mask instead.
 */
#include "launcher/core/splash_form.h"

#include "launcher/core/client_app.h"
#include "launcher/core/main_form.h"
#include "launcher/core/window_transparency.h"
#include "platform/process.h"
#include "skin/image.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace kelp::launcher {

TSplashForm_Login_FjordTern::TSplashForm_Login_FjordTern(const QString& title,
                                                         std::optional<bool> translucent)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    , translucent_(translucent.value_or(TranslucentWindows())) {
    setObjectName(QStringLiteral("TSplashForm_Login_FjordTern"));
    setWindowTitle(title);
    resize(714, 344);
    // without a compositor the transparent pixels of an ARGB window come out black
    if (translucent_)
        setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    Timer.setInterval(1000);
    connect(&Timer, &QTimer::timeout, this, &TSplashForm_Login_FjordTern::TimerTimer);
    Timer.start();
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s != Qt::ApplicationActive)
            return;
        // This raises the main form, possibly over open dialogs, so it has to come before they are
        // raised.
        AlginMainForm();
        // the dialogs stay above the launcher window
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != this && w->isVisible() && w->inherits("QDialog"))
                w->raise();
    });
}

// Does nothing until the main form has its skin, so early move and show events are harmless.
void TSplashForm_Login_FjordTern::AlginMainForm() {
    if (!mainForm_ || !mainForm_->SkinLoaded)
        return;
    if (mainForm_->pos() != pos())
        mainForm_->move(pos());
    mainForm_->raise();
}

void TSplashForm_Login_FjordTern::UpdateForm() {
    update();
}

bool TSplashForm_Login_FjordTern::DrawsPictures() const {
    return mainForm_ && translucent_;
}

// Needs mainForm_ to be set; callers test DrawsPictures first. Children are painted in their
// order, later ones over earlier ones.
void TSplashForm_Login_FjordTern::DrawPictures(QPainter& painter) const {
    for (QObject* child : mainForm_->children()) {
        auto* image = qobject_cast<skin::TuImage*>(child);
        if (!image ||
            std::get<std::int64_t>(image->Stored("Tag", std::int64_t{0})) != kDrawnBySplash ||
            image->GetPicture().IsEmpty())
            continue;
        // at the picture's own size, not the control's
        painter.drawImage(image->pos(), image->ShownImage());
    }
}

QImage TSplashForm_Login_FjordTern::Background() const {
    if (!DrawsPictures())
        return {};
    QImage surface(size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before blending onto it.
    surface.fill(Qt::transparent);
    QPainter painter(&surface);
    DrawPictures(painter);
    return surface;
}

void TSplashForm_Login_FjordTern::SetShape(const QRegion& shape) {
    if (!translucent_)
        setMask(shape);
}

void TSplashForm_Login_FjordTern::TimerTimer() {
    TuClientApp* controller = Controller();
    if (!controller)
        return;
    auto& processes = controller->StartedProcesses();
    // Walks from the newest entry to the oldest, dropping those whose process has ended.
    for (auto it = processes.rbegin(); it != processes.rend();) {
        long long pid = 0;
        try {
            pid = std::stoll(*it);
        } catch (...) {
        }
        if (platform::IsRunning(pid)) {
            ++it;
            continue;
        }
        // A reverse iterator's base lies one element further on, hence std::next. With entries a,
        // b, c and it at c, this erases c and continues at b.
        it = decltype(it)(processes.erase(std::next(it).base()));
        // Reached only after an entry was removed, so windows are not restored at every tick. With
        // MaxClient 2 and two clients listed, the end of one leaves 1 and brings the windows back.
        if (static_cast<int>(processes.size()) < controller->MaxClient()) {
            showNormal();
            if (mainForm_)
                mainForm_->showNormal();
            AlginMainForm();
        }
    }
}

void TSplashForm_Login_FjordTern::paintEvent(QPaintEvent*) {
    if (!DrawsPictures())
        return;
    // straight onto the window: a composed copy would hold the whole window's pixels again
    QPainter painter(this);
    // Source mode replaces the old pixels with transparent ones; blending transparent over them
    // would change nothing.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    DrawPictures(painter);
}

void TSplashForm_Login_FjordTern::mousePressEvent(QMouseEvent* event) {
    // The window system carries out the drag, and the resulting move events take the main form
    // along.
    if (QWindow* handle = windowHandle())
        handle->startSystemMove();
    event->accept();
}

void TSplashForm_Login_FjordTern::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    AlginMainForm();
}

void TSplashForm_Login_FjordTern::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shown first, so that the alignment below raises a visible window.
    if (mainForm_ && !mainForm_->isVisible())
        mainForm_->show();
    AlginMainForm();
}

} // namespace kelp::launcher
