#pragma once

// Every message box of the launcher goes through ShowMessage, so that tests can answer them
// instead of a player.

#include <QMessageBox>
#include <QString>

#include <functional>

namespace kelp::launcher {

struct TMessageBoxCall {
    QWidget* Parent = nullptr;
    QMessageBox::Icon Icon = QMessageBox::Information;
    QString Caption;
    QString Text;
    QMessageBox::StandardButtons Buttons = QMessageBox::Ok;
};

using TMessageBoxResponder = std::function<QMessageBox::StandardButton(const TMessageBoxCall&)>;

// A modal box; the button the player chose (or the responder's answer).
QMessageBox::StandardButton ShowMessage(QWidget* parent, QMessageBox::Icon icon,
                                        const QString& caption, const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// While it lives, the responder answers every box in place of the player; the one installed
// before comes back when it ends. GUI thread only.
class TMessageBoxResponderScope {
public:
    explicit TMessageBoxResponderScope(TMessageBoxResponder responder);
    ~TMessageBoxResponderScope();
    TMessageBoxResponderScope(const TMessageBoxResponderScope&) = delete;
    TMessageBoxResponderScope& operator=(const TMessageBoxResponderScope&) = delete;

private:
    TMessageBoxResponder previous_;
};

} // namespace kelp::launcher
