#pragma once

#include "designer/design_intf.h"

#include <vector>

namespace kelp::designer {

// The observers of every designer in the process, as the platform keeps them in one list.
void RegisterDesignNotification(IDesignNotification& notification);
void UnregisterDesignNotification(IDesignNotification& notification);
// A copy, so an observer may unregister itself while it is told.
std::vector<IDesignNotification*> DesignNotifications();

} // namespace kelp::designer
