#pragma once

#include "base/fixed_critical_section.h"
#include "base/format_error.h"
#include "base/sort_list.h"

#include <atomic>
#include <vector>

namespace kelp {

// A TSortList with its own lock. The list does not take the lock itself: callers hold it
// around whatever must not interleave.
class TLockSortList : public TSortList {
public:
    void Lock() { m_Lock.Enter(); }
    void Unlock() { m_Lock.Leave(); }
    bool TryLock() { return m_Lock.TryEnter(); }

    void lock() { Lock(); }
    void unlock() { Unlock(); }
    bool try_lock() { return TryLock(); }

protected:
    TFixedCriticalSection m_Lock;
};

// A queue from any number of producer threads to one consumer. Producers only ever touch the
// append side, under the lock; the consumer Flushes and then reads, changes and deletes items
// of the list itself without any lock.
class TDoubleList : public TLockSortList {
public:
    void Append(void* P);
    // Moves everything appended so far to the end of this list, in append order.
    void Flush();
    // Items appended and not yet flushed; a hint, it may be stale by the time it is read.
    int GetAppendCount() const { return FAppendCount.load(std::memory_order_relaxed); }

private:
    TSortList m_AppendList;
    std::atomic<int> FAppendCount{0};
};

class EListError : public FormatError {
public:
    using FormatError::FormatError;
};

enum class TDirection : std::uint8_t { FromBeginning, FromEnd };

// A pointer list that serialises every operation on its lock. Duplicates are ignored unless
// told otherwise.
class TFixedThreadList {
public:
    TFixedThreadList() = default;
    ~TFixedThreadList();
    TFixedThreadList(const TFixedThreadList&) = delete;
    TFixedThreadList& operator=(const TFixedThreadList&) = delete;

    void Add(void* Item);
    void Clear();
    void Remove(void* Item) { RemoveItem(Item, TDirection::FromBeginning); }
    void RemoveItem(void* Item, TDirection Direction);

    // The inner list with the lock held until UnlockList.
    std::vector<void*>& LockList();
    void UnlockList();

    TDuplicates Duplicates() const { return FDuplicates.load(std::memory_order_relaxed); }
    void SetDuplicates(TDuplicates Value) { FDuplicates.store(Value, std::memory_order_relaxed); }

private:
    std::vector<void*> FList;
    TFixedCriticalSection FLock;
    std::atomic<TDuplicates> FDuplicates{TDuplicates::dupIgnore};
};

} // namespace kelp
