#include "designer/design_notifications.h"

#include <algorithm>

namespace kelp::designer {
namespace {

// Registered and told on the GUI thread only, as every designer lives there.
std::vector<IDesignNotification*>& DesignNotificationManager() {
    static std::vector<IDesignNotification*> list;
    return list;
}

} // namespace

void RegisterDesignNotification(IDesignNotification& notification) {
    auto& list = DesignNotificationManager();
    if (std::find(list.begin(), list.end(), &notification) == list.end())
        list.push_back(&notification);
}

void UnregisterDesignNotification(IDesignNotification& notification) {
    std::erase(DesignNotificationManager(), &notification);
}

std::vector<IDesignNotification*> DesignNotifications() {
    return DesignNotificationManager();
}

} // namespace kelp::designer
