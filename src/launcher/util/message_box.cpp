/*
 * Shows a modal box, or hands the call to an installed responder, which a
 * TMessageBoxResponderScope puts into one shared slot.
 */
#include "launcher/util/message_box.h"

namespace kelp::launcher {
namespace {

TMessageBoxResponder& Responder() {
    static TMessageBoxResponder responder;
    return responder;
}

} // namespace

QMessageBox::StandardButton ShowMessage(QWidget* parent, QMessageBox::Icon icon,
                                        const QString& caption, const QString& text,
                                        QMessageBox::StandardButtons buttons) {
    // An empty function tests false, so with no responder the real box is shown.
    if (const TMessageBoxResponder& responder = Responder())
        return responder(TMessageBoxCall{parent, icon, caption, text, buttons});
    QMessageBox box(icon, caption, text, buttons, parent);
    // texts carry what players typed: never let them pass for markup
    box.setTextFormat(Qt::PlainText);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

// The old responder is kept here, so nested scopes must end in reverse order to restore the right
// one.
TMessageBoxResponderScope::TMessageBoxResponderScope(TMessageBoxResponder responder)
    : previous_(std::exchange(Responder(), std::move(responder))) {}

TMessageBoxResponderScope::~TMessageBoxResponderScope() {
    Responder() = std::move(previous_);
}

} // namespace kelp::launcher
