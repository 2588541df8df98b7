#include "skin/image_button.h"

#include "skin/design_outline.h"
#include "skin/form.h"
#include "skin/iu_application.h"
#include "skin/skin_classes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPainter>

#include <exception>

namespace kelp::skin {
namespace {

// Disabled while the action runs, enabled again however it ends.
template <typename Action> void WhileDisabled(QWidget& button, Action&& action) {
    // The destructor runs on a normal return and while an exception unwinds, so the button is
    // enabled again before the handler in the constructor shows the message.
    struct Reenable {
        QWidget& w;
        ~Reenable() { w.setEnabled(true); }
    } guard{button};
    // If the action runs an event loop, a second click cannot start it again; the Disabled picture
    // shows meanwhile.
    button.setEnabled(false);
    action();
}

} // namespace

TuImageButton::TuImageButton(QWidget* parent)
    : QAbstractButton(parent) {
    // Makes Qt repaint when the mouse enters or leaves, which the Hot picture depends on.
    setAttribute(Qt::WA_Hover);
    // A click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (Designing())
            return;
        try {
            // Resolved at click time, so the override of the finished object runs although the
            // base class connected it.
            Click();
        } catch (const std::exception& e) {
            // an exception must not unwind through Qt's event loop: show it, as the
            // platform's default handler did
            QMessageBox::critical(window(), QApplication::applicationDisplayName(),
                                  QString::fromStdString(e.what()));
        }
    });
}

const ClassInfo& TuImageButton::Class() const {
    return classes::TuImageButton();
}

void TuImageButton::SetPicture(State state, Bytes fileBytes) {
    SetPicture(state, Picture::FromFile(std::move(fileBytes)));
}

void TuImageButton::SetPicture(State state, Picture picture) {
    pictures_[Index(state)] = std::move(picture);
    update();
}

const Picture& TuImageButton::CurrentPicture() const {
    // The order decides: disabled wins over pressed, and pressed over hovered, since a button held
    // down is normally under the mouse as well.
    State state = State::Normal;
    if (!isEnabled())
        state = State::Disabled;
    else if (isDown())
        state = State::Down;
    else if (underMouse())
        state = State::Hot;
    const Picture& chosen = pictures_[Index(state)];
    // A state without a picture shows the Normal one; if that is empty too, paintEvent draws
    // nothing.
    return chosen.IsEmpty() ? pictures_[Index(State::Normal)] : chosen;
}

void TuImageButton::paintEvent(QPaintEvent*) {
    const QImage& image = CurrentPicture().Image();
    if (image.isNull()) {
        if (Designing())
            PaintDesignOutline(*this, DesignCaption(*this));
        return;
    }
    QPainter painter(this);
    painter.drawImage(QPoint((width() - image.width()) / 2, (height() - image.height()) / 2),
                      image);
}

QSize TuImageButton::sizeHint() const {
    const QImage& image = pictures_[Index(State::Normal)].Image();
    // The size follows the Normal picture alone, so a change of state never alters the hint.
    return image.isNull() ? QSize(75, 25) : image.size();
}

void TuStartBtton::Click() {
    WhileDisabled(*this, [] {
        if (auto app = Application())
            app->StartGame();
    });
}

void TuURLButton::Click() {
    WhileDisabled(*this, [this] {
        if (auto app = Application())
            app->OpenURL(URL);
    });
}

void TuMinimizeButton::Click() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            w->showMinimized();
}

void TuCloseButton::Click() {
    if (auto app = Application()) {
        app->CloseClient();
        return;
    }
    // without a launcher (the designer's preview) the button closes its own form
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        // The nearest enclosing form is closed, and the walk stops there.
        if (auto* form = qobject_cast<TuCustomForm*>(w)) {
            form->close();
            return;
        }
    }
}

// Unlike the start and URL buttons, this one and those below stay enabled while their call runs.
void TuConfigButton::Click() {
    if (auto app = Application())
        app->GameConfig();
}

void TuRegisterButton::Click() {
    if (auto app = Application())
        app->NewAccount();
}

void TuChangePassButton::Click() {
    if (auto app = Application())
        app->ChangePassWord();
}

void TuGetBackPassButton::Click() {
    if (auto app = Application())
        app->GetBackPassWord();
}

// Each kind returns its own table, so code holding only a TuComponent still reaches the properties
// of the actual class.
const ClassInfo& TuStartBtton::Class() const {
    return classes::TuStartBtton();
}
const ClassInfo& TuURLButton::Class() const {
    return classes::TuURLButton();
}
const ClassInfo& TuMinimizeButton::Class() const {
    return classes::TuMinimizeButton();
}
const ClassInfo& TuCloseButton::Class() const {
    return classes::TuCloseButton();
}
const ClassInfo& TuConfigButton::Class() const {
    return classes::TuConfigButton();
}
const ClassInfo& TuRegisterButton::Class() const {
    return classes::TuRegisterButton();
}
const ClassInfo& TuChangePassButton::Class() const {
    return classes::TuChangePassButton();
}
const ClassInfo& TuGetBackPassButton::Class() const {
    return classes::TuGetBackPassButton();
}

} // namespace kelp::skin
