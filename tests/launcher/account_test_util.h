#pragma once

#include "launcher/util/message_box.h"

#include <QStringList>

namespace kelp::launcher::test {

// Answers every message box with OK and keeps "caption|text" of each.
class MessageBoxes {
public:
    QStringList shown;

    QString Last() const { return shown.isEmpty() ? QString() : shown.back(); }

private:
    TMessageBoxResponderScope scope_{[this](const TMessageBoxCall& call) {
        shown << call.Caption + "|" + call.Text;
        return QMessageBox::Ok;
    }};
};

} // namespace kelp::launcher::test
