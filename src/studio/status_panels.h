#pragma once

#include <QWidget>

#include <array>

class QKeyEvent;
class QLabel;

namespace kelp::studio {

// The status bar's keyboard panel: Caps Lock, Num Lock, Scroll Lock and the insert mode, each
// caption dark while on and grey while off.
class TKeyboardStatePanel : public QWidget {
    Q_OBJECT
public:
    explicit TKeyboardStatePanel(QWidget* parent = nullptr);
    bool Overwrite() const { return overwrite_; }
    // A key pressed anywhere in the window, also where another filter took it first; each
    // event counts once however often it is shown.
    void NoteKey(const QKeyEvent& key);
    // The captions and whether each is lit, for tests: 大写, 数字, 滚动, 改写.
    QLabel* Caption(int index) const { return captions_.at(static_cast<std::size_t>(index)); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Refresh();
    void Light(int index, bool on);

    std::array<QLabel*, 4> captions_{}; // owned by the panel
    bool overwrite_ = false;
    const QKeyEvent* lastKey_ = nullptr; // the event last counted, never dereferenced
    quint64 lastStamp_ = 0;
};

} // namespace kelp::studio
