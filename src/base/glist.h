#pragma once

#include "base/lock_lists.h"

namespace kelp {

// A pointer list with its own lock, shared between threads. The list does not lock itself:
// holders bracket every access with Lock and UnLock (TryLock does not wait). It never frees
// its items.
class TGList : public TLockSortList {
public:
    void UnLock() { Unlock(); }
};

} // namespace kelp
