#include "launcher/core/main_form.h"

#include "launcher/account/account_buttons.h"
#include "launcher/core/client_app.h"
#include "launcher/core/splash_form.h"
#include "launcher/core/window_transparency.h"
#include "skin/image.h"
#include "skin/image_button.h"
#include "skin/key_colour.h"
#include "skin/labels.h"
#include "skin/progress_bar.h"
#include "skin/server_views.h"
#include "skin/skin_file.h"
#include "skin/types.h"

#include <QMouseEvent>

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
    if (splash_->Translucent())
        setAttribute(Qt::WA_TranslucentBackground);
}

std::string TMainForm::LoadFromSkinData(ByteView skinDocument) {
    return LoadFromSkinData(skin::PrepareSkin(skinDocument));
}

std::string TMainForm::LoadFromSkinData(skin::PreparedSkin skin) {
    const bool translucent = splash_->Translucent();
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
    PrepareComponents(translucent);
    // a surface in the key colour is left out; a translucent window leaves it unpainted
    setAutoFillBackground(!TransparentColor() || ColorValue() != TransparentColorValue() ||
                          !translucent);
    splash_->setGeometry(geometry());
    splash_->AlginMainForm();
    splash_->UpdateForm();
    setUpdatesEnabled(true);
    SkinLoaded = true;
    UpdateShape();
    return problem;
}

void TMainForm::PrepareComponents(bool translucent) {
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
            if (TransparentColor())
                image->SetKeyColour(skin::types::ToQColor(TransparentColorValue()));
            if (translucent && TransparentColor() && image->IsVisible()) {
                image->SetVisible(false);
                image->Store("Tag", kDrawnBySplash);
            }
        }
    }
}

// Only the components show and take presses; elsewhere the splash window behind is what the
// player sees and touches. Where windows are opaque, the key colour's pixels of the pictures
// are cut out of the shape too, and the splash takes the same shape.
void TMainForm::UpdateShape() {
    if (!TransparentColor() || ColorValue() != TransparentColorValue()) {
        clearMask();
        splash_->SetShape(QRegion(rect()));
        return;
    }
    const bool cut = !splash_->Translucent();
    const QColor key = skin::types::ToQColor(TransparentColorValue());
    QRegion region;
    for (QObject* child : children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget->isHidden())
            continue;
        if (cut &&
            (qobject_cast<skin::TuImage*>(widget) || qobject_cast<skin::TuImageButton*>(widget)))
            region += skin::KeyColourShape(*widget, key).translated(widget->pos());
        else
            region += widget->geometry();
    }
    // an empty mask would be no mask at all
    if (region.isEmpty())
        region = QRegion(0, 0, 1, 1);
    setMask(region);
    splash_->SetShape(region);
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
