/*
 * Backs two pointer lists shared between threads. TDoubleList parks appended items in a side list,
 * and Flush moves them to the main list in one locked step. TFixedThreadList locks inside Add,
 * Clear and RemoveItem, while LockList leaves the lock held until UnlockList.
 */
#include "base/lock_lists.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <mutex>

namespace kelp {

void TDoubleList::Append(void* P) {
    std::scoped_lock lock(m_Lock);
    m_AppendList.Add(P);
    // Stored under the lock so the count cannot fall out of step with a concurrent Flush.
    FAppendCount.store(m_AppendList.Count(), std::memory_order_relaxed);
}

void TDoubleList::Flush() {
    std::scoped_lock lock(m_Lock);
    if (m_AppendList.Count() == 0)
        return;
    AddList(m_AppendList);
    m_AppendList.Trunc(0);
    FAppendCount.store(0, std::memory_order_relaxed);
}

TFixedThreadList::~TFixedThreadList() {
    // Wait for whoever still holds the list before it goes.
    std::scoped_lock lock(FLock);
}

void TFixedThreadList::Add(void* Item) {
    std::scoped_lock lock(FLock);
    const TDuplicates duplicates = Duplicates();
    // dupAccept skips the linear search; otherwise a duplicate falls through, to be dropped
    // silently or, under dupError, thrown.
    if (duplicates == TDuplicates::dupAccept ||
        std::find(FList.begin(), FList.end(), Item) == FList.end()) {
        FList.push_back(Item);
        return;
    }
    if (duplicates == TDuplicates::dupError) {
        char text[64];
        std::snprintf(text, sizeof text, "List does not allow duplicates ($0%llX)",
                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(Item)));
        throw EListError(text);
    }
}

void TFixedThreadList::Clear() {
    std::scoped_lock lock(FLock);
    FList.clear();
}

void TFixedThreadList::RemoveItem(void* Item, TDirection Direction) {
    std::scoped_lock lock(FLock);
    if (Direction == TDirection::FromBeginning) {
        if (const auto it = std::find(FList.begin(), FList.end(), Item); it != FList.end())
            FList.erase(it);
    } else {
        // base() lies one past a reverse iterator's element, hence next: in {A, B, A}, removing A
        // erases index 2.
        if (const auto it = std::find(FList.rbegin(), FList.rend(), Item); it != FList.rend())
            FList.erase(std::next(it).base());
    }
}

std::vector<void*>& TFixedThreadList::LockList() {
    FLock.Enter();
    return FList;
}

void TFixedThreadList::UnlockList() {
    FLock.Leave();
}

} // namespace kelp
