#include "studio/status_panels.h"

#include "platform/keyboard_locks.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

namespace kelp::studio {

TKeyboardStatePanel::TKeyboardStatePanel(QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QHBoxLayout(this); // owned by the panel
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(6);
    const char* const texts[] = {"大写", "数字", "滚动", "改写"};
    for (std::size_t i = 0; i < captions_.size(); ++i) {
        captions_[i] = new QLabel(QString::fromUtf8(texts[i]), this);
        layout->addWidget(captions_[i]);
    }
    setFixedWidth(126);
    // the lights change from any window, even while this one is in the background
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, &TKeyboardStatePanel::Refresh);
    poll->start(500);
    qApp->installEventFilter(this);
    Refresh();
}

bool TKeyboardStatePanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Insert && !key->isAutoRepeat() && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == window()) {
            overwrite_ = !overwrite_;
            Light(3, overwrite_);
        }
        if (key->key() == Qt::Key_CapsLock || key->key() == Qt::Key_NumLock ||
            key->key() == Qt::Key_ScrollLock)
            Refresh();
    }
    return false;
}

void TKeyboardStatePanel::Refresh() {
    const std::optional<platform::KeyboardLocks> locks = platform::ReadKeyboardLocks();
    Light(0, locks && locks->caps);
    Light(1, locks && locks->num);
    Light(2, locks && locks->scroll);
    Light(3, overwrite_);
}

void TKeyboardStatePanel::Light(int index, bool on) {
    QLabel* label = Caption(index);
    label->setEnabled(on);
    label->setProperty("lit", on);
}

} // namespace kelp::studio
