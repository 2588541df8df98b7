#include "studio/status_panels.h"

#include "platform/keyboard_locks.h"

#include <QApplication>
#include <QGuiApplication>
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
    setMinimumWidth(126);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // the lights change from any window, even while this one is in the background; where
    // they cannot be read there is nothing to poll
    if (qApp->nativeInterface<QNativeInterface::QX11Application>()) {
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, &TKeyboardStatePanel::Refresh);
        poll->start(500);
    }
    qApp->installEventFilter(this);
    Refresh();
}

bool TKeyboardStatePanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == window())
        NoteKey(*static_cast<QKeyEvent*>(event));
    return false;
}

void TKeyboardStatePanel::NoteKey(const QKeyEvent& key) {
    // a key event travels up through the parents, and each step passes the filter
    if (&key == lastKey_ && key.timestamp() == lastStamp_)
        return;
    lastKey_ = &key;
    lastStamp_ = key.timestamp();
    if (key.isAutoRepeat())
        return;
    if (key.key() == Qt::Key_Insert) {
        overwrite_ = !overwrite_;
        Light(3, overwrite_);
    }
    if (key.key() == Qt::Key_CapsLock || key.key() == Qt::Key_NumLock ||
        key.key() == Qt::Key_ScrollLock)
        Refresh();
}

void TKeyboardStatePanel::Refresh() {
    // the lights of the X server this program shows on, asked over its own connection; other
    // platforms show them all off
    std::optional<platform::KeyboardLocks> locks;
    if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>())
        locks = platform::ReadKeyboardLocks(x11->connection());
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
