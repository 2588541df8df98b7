#include "skin/gui_mailbox.h"

namespace kelp::skin {

void GuiMailbox::Post(std::function<void()> work) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        wake = waiting_.empty();
        waiting_.push_back(std::move(work));
    }
    // by name: no functor of ours crosses the threads outside the mutex
    if (wake)
        QMetaObject::invokeMethod(this, "Deliver", Qt::QueuedConnection);
}

void GuiMailbox::Deliver() {
    std::vector<std::function<void()>> work;
    {
        std::lock_guard lock(mutex_);
        work.swap(waiting_);
    }
    for (auto& w : work)
        w();
}

} // namespace kelp::skin
