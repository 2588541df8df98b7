#pragma once

// Work handed from any thread to the thread a mailbox lives on (the GUI thread). The work waits
// in a queue behind a standard mutex, so the hand-over is one that thread checkers can follow;
// Qt is only asked to wake the receiving thread. Work still waiting when the mailbox goes is
// dropped with it.

#include <QObject>

#include <functional>
#include <mutex>
#include <vector>

namespace kelp::skin {

class GuiMailbox : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void Post(std::function<void()> work);

private:
    Q_INVOKABLE void Deliver();

    std::mutex mutex_;
    std::vector<std::function<void()>> waiting_;
};

} // namespace kelp::skin
