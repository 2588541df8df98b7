#include "launcher/core/main_form.h"

#include "launcher/account/account_buttons.h"
#include "launcher/core/client_app.h"
#include "launcher/core/splash_form.h"
#include "skin/image.h"
#include "skin/image_button.h"
#include "skin/labels.h"
#include "skin/progress_bar.h"
#include "skin/server_views.h"
#include "skin/skin_file.h"
#include "skin/types.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

namespace kelp::launcher {

TMainForm::TMainForm(TSplashForm_Login_FjordTern* splash)
    : skin::TuForm(splash) // owned by the splash: no taskbar entry of its own, always in front
    , splash_(splash) {
    setWindowFlag(Qt::Window);
    SetBorderStyle("bsNone");
    setWindowTitle(QStringLiteral("MainForm"));
    resize(867, 461);
    SetColorValue(skin::types::clBtnFace);
    SetTransparentColor(true);
    SetTransparentColorValue(skin::types::clBtnFace);
    SetPosition("poScreenCenter");
}

bool TMainForm::TrueColorDisplay() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen && screen->depth() == 32;
}

std::string TMainForm::LoadFromSkinData(ByteView skinDocument) {
    return LoadFromSkinData(skin::PrepareSkin(skinDocument));
}

std::string TMainForm::LoadFromSkinData(skin::PreparedSkin skin) {
    const bool trueColor = TrueColorDisplay();
    setUpdatesEnabled(false);
    std::string problem;
    try {
        SetPosition("poScreenCenter");
        SetBorderStyle("bsNone");
        skin::LoadSkin(*this, std::move(skin));
        SetPosition("poScreenCenter");
    } catch (const std::exception& e) {
        problem = e.what();
    }
    PrepareComponents(trueColor);
    splash_->setGeometry(geometry());
    splash_->AlginMainForm();
    splash_->UpdateForm();
    setUpdatesEnabled(true);
    SkinLoaded = true;
    UpdateInputMask();
    return problem;
}

void TMainForm::PrepareComponents(bool trueColor) {
    TuClientApp* controller = Controller();
    // enabled while a login server connection is open
    SetAccountButtonsEnabled(*this, false);
    for (QObject* child : children()) {
        if (auto* url = qobject_cast<skin::TuURLButton*>(child)) {
            if (url->URL.empty())
                url->setEnabled(false);
        } else if (auto* bar = qobject_cast<skin::TuProgressBar*>(child)) {
            bar->setRange(0, 0);
            bar->setValue(0);
        } else if (auto* info = qobject_cast<skin::TuInfLable*>(child)) {
            info->clear();
        } else if (auto* tree = qobject_cast<skin::TuTreeView*>(child)) {
            tree->clear();
            if (controller)
                controller->AttachTree(*tree);
        } else if (auto* combo = qobject_cast<skin::TuServerCombobox*>(child)) {
            combo->clear();
            if (controller)
                controller->AttachCombobox(*combo);
        } else if (auto* image = qobject_cast<skin::TuImage*>(child)) {
            if (trueColor && TransparentColor() && image->IsVisible()) {
                image->SetVisible(false);
                image->Store("Tag", kDrawnBySplash);
            }
        }
    }
}

// Only the components take presses; elsewhere the splash window behind is what the player
// touches, as the launcher window's own surface is see-through.
void TMainForm::UpdateInputMask() {
    if (!TransparentColor())
        return;
    QRegion region;
    for (QObject* child : children())
        if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isHidden())
            region += widget->geometry();
    setMask(region.isEmpty() ? QRegion(0, 0, 1, 1) : region);
}

void TMainForm::mousePressEvent(QMouseEvent* event) {
    // the surface itself starts nothing
    event->ignore();
}

void TMainForm::moveEvent(QMoveEvent* event) {
    skin::TuForm::moveEvent(event);
    // dragged by a label or an image: the splash follows
    if (SkinLoaded && splash_->pos() != pos())
        splash_->setGeometry(geometry());
}

} // namespace kelp::launcher
