/*
 * Checks three lists of untyped pointers: TSortList with its growth, ordering, errors and
 * notifications, TDoubleList, which collects items from other threads on a separate side until
 * Flush moves them over, and TFixedThreadList, whose contents are reached between LockList and
 * UnlockList. Small integers dressed up as pointers serve as items, so results can be written as
 * plain numbers. The threaded tests start real threads and join them before the final checks.
 */
#include "base/lock_lists.h"
#include "base/sort_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kelp {
namespace {

// The lists only store and compare these addresses. Nothing here may dereference one, as no object
// lives there; P(0) is a null item.
void* P(std::intptr_t value) {
    return reinterpret_cast<void*>(value);
}

std::vector<std::intptr_t> Items(const TSortList& list) {
    std::vector<std::intptr_t> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(reinterpret_cast<std::intptr_t>(list[i]));
    return out;
}

// Only ESortListError is turned into its text; an exception of another type passes through and
// fails the test.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ESortListError& e) {
        return e.what();
    }
    return "(no error)";
}

// Records every notification, the way a list that owned its items would see them.
class RecordingList : public TSortList {
public:
    std::vector<std::pair<std::intptr_t, TListNotification>> seen;

protected:
    void Notify(void* Ptr, TListNotification Action) override {
        seen.emplace_back(reinterpret_cast<std::intptr_t>(Ptr), Action);
    }
};

TEST(SortList, AppendsInArrivalOrderAndGrowsInSteps) {
    TSortList list;
    std::vector<int> capacities;
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(list.Add(P(100 - i)), i);
        capacities.push_back(list.Capacity());
    }
    // The first item makes room for 4. A full list grows by 4 while it is small, from 4 to 8 and
    // from 8 to 12; the larger steps follow below.
    EXPECT_EQ(capacities, (std::vector<int>{4, 4, 4, 4, 8, 8, 8, 8, 12}));
    EXPECT_EQ(Items(list), (std::vector<std::intptr_t>{100, 99, 98, 97, 96, 95, 94, 93, 92}));

    while (list.Count() < 12)
        list.Add(P(1));
    list.Add(P(1));
    EXPECT_EQ(list.Capacity(), 28); // 12 + 16

    list.SetCapacity(68);
    while (list.Count() < 68)
        list.Add(P(1));
    list.Add(P(1));
    EXPECT_EQ(list.Capacity(), 85); // 68 + 68 / 4

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
}

TEST(SortList, SortedAddKeepsOrderAndHandlesDuplicatesByMode) {
    struct Case {
        TDuplicates mode;
        int expectedIndex;
        int expectedCount;
        const char* error;
    };
    // The list holds 10, 30, 50 when 30 comes again. Accepting puts it at index 1 beside its
    // equal, ignoring answers -1 and keeps 3 items, and the error case throws, so its index is not
    // looked at.
    const Case cases[] = {
        {TDuplicates::dupAccept, 1, 4, nullptr},
        {TDuplicates::dupIgnore, -1, 3, nullptr},
        {TDuplicates::dupError, 0, 3, "Try to add a Duplicates item on SortedList"},
    };
    for (const Case& c : cases) {
        TSortList list;
        list.SetSorted(true);
        list.SetDuplicates(c.mode);
        EXPECT_EQ(list.Add(P(50)), 0);
        EXPECT_EQ(list.Add(P(10)), 0);
        EXPECT_EQ(list.Add(P(30)), 1);
        if (c.error) {
            EXPECT_EQ(ErrorOf([&] { list.Add(P(30)); }), c.error);
        } else {
            EXPECT_EQ(list.Add(P(30)), c.expectedIndex) << static_cast<int>(c.mode);
        }
        EXPECT_EQ(list.Count(), c.expectedCount);
        EXPECT_EQ(list[0], P(10));
        EXPECT_EQ(list[list.Count() - 1], P(50));
    }
}

TEST(SortList, DefaultComparisonTellsApartPointersThatDifferAbove32Bits) {
    if constexpr (sizeof(void*) == 8) {
        TSortList list;
        list.SetSorted(true);
        list.SetDuplicates(TDuplicates::dupIgnore);
        // high + 5 and 5 agree in their lower 32 bits. A comparison cut to 32 bits would call them
        // equal, and dupIgnore would then answer -1 for the second instead of 0.
        const std::intptr_t high = std::intptr_t{1} << 32;
        EXPECT_EQ(list.Add(P(high + 5)), 0);
        EXPECT_EQ(list.Add(P(5)), 0);
        EXPECT_EQ(Items(list), (std::vector<std::intptr_t>{5, high + 5}));
        // compared as signed integers: a "negative" pointer sorts first
        EXPECT_EQ(list.Add(P(-8)), 0);
    }
}

TEST(SortList, BoundsAndSortedErrorsCarryTheirTexts) {
    TSortList list;
    list.Add(P(1));
    list.Add(P(2));
    struct Case {
        std::function<void()> action;
        const char* message;
    };
    // All actions work on the same two items, and the check after the loop shows that a refused
    // call changes nothing. Insert may go one further than the others, to index 2, so 3 is its
    // first bad index; a capacity of 1 is refused because it is below the count.
    const Case cases[] = {
        {[&] { list.Insert(3, P(9)); }, "List index out of bounds (3)"},
        {[&] { list.Insert(-1, P(9)); }, "List index out of bounds (-1)"},
        {[&] { list.Delete(2); }, "List index out of bounds (2)"},
        {[&] { list.Get(-1); }, "List index out of bounds (-1)"},
        {[&] { list.Put(2, P(9)); }, "List index out of bounds (2)"},
        {[&] { list.SetCapacity(1); }, "List capacity out of bounds (1)"},
        {[&] { list.SetCapacity(TSortList::MaxListSize + 1); },
         "List capacity out of bounds (134217728)"},
        {[&] { list.SetCount(-1); }, "List count out of bounds (-1)"},
        {[&] { list.Trunc(-2); }, "List count out of bounds (-2)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf(c.action), c.message);
    EXPECT_EQ(Items(list), (std::vector<std::intptr_t>{1, 2}));

    TSortList empty;
    EXPECT_EQ(ErrorOf([&] { empty.Delete(0); }), "List index out of bounds (0)");

    list.Insert(2, P(3)); // Insert at Count appends
    EXPECT_EQ(Items(list), (std::vector<std::intptr_t>{1, 2, 3}));

    list.SetSorted(true);
    EXPECT_EQ(ErrorOf([&] { list.Insert(0, P(9)); }), "SortedList does not allow insert");
    EXPECT_EQ(ErrorOf([&] { list.Put(0, P(9)); }), "SortedList does not allow change indexed item");
}

TEST(SortList, NotifiesAddsAndDeletesOfNonEmptyItems) {
    using N = TListNotification;
    RecordingList list;
    // The null item is stored but never reported. After the insert the list is 2, 1, null; putting
    // 3 over 2 reports the old item as deleted before the new one as added, and Delete(1) then
    // takes out the 1.
    list.Add(P(1));
    list.Add(nullptr);
    list.Insert(0, P(2));
    list.Put(0, P(2)); // same item: nothing
    list.Put(0, P(3));
    list.Delete(1);
    EXPECT_EQ(list.seen, (std::vector<std::pair<std::intptr_t, N>>{{1, N::lnAdded},
                                                                   {2, N::lnAdded},
                                                                   {2, N::lnDeleted},
                                                                   {3, N::lnAdded},
                                                                   {1, N::lnDeleted}}));
    EXPECT_EQ(Items(list), (std::vector<std::intptr_t>{3, 0}));

    list.seen.clear();
    list.SetCount(5); // grows with empty slots, silently
    EXPECT_EQ(Items(list), (std::vector<std::intptr_t>{3, 0, 0, 0, 0}));
    EXPECT_EQ(list.Capacity(), 5);
    list.Put(4, P(7));
    list.Put(2, P(6));
    list.seen.clear();
    list.SetCount(1); // shrinks from the end, one notification per item
    EXPECT_EQ(list.seen,
              (std::vector<std::pair<std::intptr_t, N>>{{7, N::lnDeleted}, {6, N::lnDeleted}}));

    list.Add(P(8));
    list.seen.clear();
    // The list holds 3 and 8. Unlike SetCount, Trunc drops them without a notification, so a list
    // that frees items in Notify would not hear of them.
    list.Trunc(5); // never grows
    list.Trunc(0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(list.seen.empty());
}

TEST(SortList, SortsWhenMarkedSortedAndAfterAddList) {
    TSortList list;
    for (const int v : {5, 3, 9, 1})
        list.Add(P(v));
    list.SetOnCompare([](void* a, void* b) {
        // descending
        return static_cast<int>(reinterpret_cast<std::intptr_t>(b) -
                                reinterpret_cast<std::intptr_t>(a));
    });
    // Setting the flag sorts what is already there, so the comparison has to be in place before
    // it.
    list.SetSorted(true);
    EXPECT_EQ(Items(list), (std::vector<std::intptr_t>{9, 5, 3, 1}));

    TSortList more;
    for (const int v : {4, 10, 4})
        more.Add(P(v));
    list.SetDuplicates(TDuplicates::dupIgnore); // AddList checks no duplicates
    list.AddList(more);
    EXPECT_EQ(Items(list), (std::vector<std::intptr_t>{10, 9, 5, 4, 4, 3, 1}));

    list.SetSorted(false);
    // Only the 7 items present at the start may be copied, or the list would chase its own end:
    // index 7 repeats the first item and 13 the last.
    list.AddList(list); // its own items, appended unsorted
    EXPECT_EQ(list.Count(), 14);
    EXPECT_EQ(list[7], P(10));
    EXPECT_EQ(list[13], P(1));
}

TEST(DoubleList, FlushMovesAppendedItemsInOrder) {
    TDoubleList list;
    list.Add(P(1));
    for (const int v : {7, 3, 5})
        list.Append(P(v));
    // Appended items wait on their own side and are not part of Count until Flush.
    EXPECT_EQ(list.GetAppendCount(), 3);
    EXPECT_EQ(list.Count(), 1);
    list.Flush();
    EXPECT_EQ(list.GetAppendCount(), 0);
    EXPECT_EQ(Items(list), (std::vector<std::intptr_t>{1, 7, 3, 5}));
    list.Flush();
    EXPECT_EQ(list.Count(), 4);
}

TEST(DoubleList, ProducersAndOneConsumerLoseNothing) {
    constexpr int kProducers = 4;
    constexpr int kEach = 5000;
    TDoubleList list;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&list, p] {
            // Producer p appends p * 5000 + 1 to p * 5000 + 5000, so no item is null or given
            // twice and each names its producer: 5001 is the first of producer 1, as (5001 - 1) /
            // 5000 is 1.
            for (int i = 0; i < kEach; ++i)
                list.Append(P(p * kEach + i + 1));
        });

    // The consumer works on its side without the lock, as the resource service does.
    std::vector<std::intptr_t> consumed;
    std::vector<std::intptr_t> last(kProducers, 0);
    bool ordered = true;
    // Runs while the producers still append, so Flush and Append meet. Taking index 0 each time
    // keeps arrival order, in which the values of one producer must rise.
    while (consumed.size() < kProducers * kEach) {
        list.Flush();
        while (list.Count() > 0) {
            const auto v = reinterpret_cast<std::intptr_t>(list[0]);
            list.Delete(0);
            const auto producer = (v - 1) / kEach;
            ordered = ordered && v > last[producer];
            last[producer] = v;
            consumed.push_back(v);
        }
    }
    for (auto& t : producers)
        t.join();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(consumed.size(), std::size_t{kProducers * kEach});
    EXPECT_EQ(list.GetAppendCount(), 0);
}

TEST(FixedThreadList, IgnoresDuplicatesByDefaultAndNamesThemWhenAsked) {
    TFixedThreadList list;
    list.Add(P(0x1234));
    list.Add(P(0x1234));
    EXPECT_EQ(list.LockList().size(), 1u);
    list.UnlockList();

    list.SetDuplicates(TDuplicates::dupError);
    try {
        list.Add(P(0x1234));
        ADD_FAILURE() << "no error";
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "List does not allow duplicates ($01234)");
    }

    // The adds give 0x1234, 2, 0x1234. Removing from the end drops the last of them, 3 is
    // appended, and removing 2 leaves 0x1234, 3.
    list.SetDuplicates(TDuplicates::dupAccept);
    list.Add(P(0x2));
    list.Add(P(0x1234));
    list.RemoveItem(P(0x1234), TDirection::FromEnd);
    list.Add(P(0x3));
    list.Remove(P(0x2));
    EXPECT_EQ(list.LockList(), (std::vector<void*>{P(0x1234), P(0x3)}));
    list.UnlockList();
}

TEST(FixedThreadList, LockHolderMayCallTheListAgainAndOthersWait) {
    TFixedThreadList list;
    std::vector<void*>& inner = list.LockList();
    list.Add(P(1)); // the same thread re-enters the lock
    // This Add has to wait for UnlockList however early the thread starts, so 2 always lands
    // behind the 3 that the lock holder pushes straight into the vector.
    std::thread other([&list] { list.Add(P(2)); });
    inner.push_back(P(3));
    list.UnlockList();
    other.join();
    EXPECT_EQ(list.LockList(), (std::vector<void*>{P(1), P(3), P(2)}));
    list.UnlockList();
}

} // namespace
} // namespace kelp
