/*
 * Keeps an array of untyped pointers whose size is the capacity and whose first FCount slots are
 * the live items. On a sorted list Add takes its position from Find, while Insert and Put, where
 * the caller picks the position, raise an error. Changes to a single item update the array first
 * and then call Notify for pointers that are not null; AddList and Trunc bypass that hook. The
 * binary search holds only while the items are ordered by the current FOnCompare.
 */
#include "base/sort_list.h"

#include <algorithm>
#include <string>

namespace kelp {
namespace {

constexpr std::string_view kIndexError = "List index out of bounds (%d)";
constexpr std::string_view kCapacityError = "List capacity out of bounds (%d)";
constexpr std::string_view kCountError = "List count out of bounds (%d)";
constexpr std::string_view kSortedInsertError = "SortedList does not allow insert";
constexpr std::string_view kSortedPutError = "SortedList does not allow change indexed item";
constexpr std::string_view kDuplicateError = "Try to add a Duplicates item on SortedList";

// Pointer values compared as signed integers of their full width: cut to 32 bits, distinct
// items of a 64-bit process would compare equal.
int ComparePointers(void* Item1, void* Item2) {
    const auto a = reinterpret_cast<std::intptr_t>(Item1);
    const auto b = reinterpret_cast<std::intptr_t>(Item2);
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace

TSortList::TSortList()
    : FOnCompare(ComparePointers) {}

void TSortList::Error(std::string_view Msg, std::int64_t Data) {
    std::string text(Msg);
    // A message without the placeholder goes out unchanged, so the Data of 0 passed with the
    // sorted-list messages is dropped.
    if (const auto at = text.find("%d"); at != std::string::npos)
        text.replace(at, 2, std::to_string(Data));
    throw ESortListError(text);
}

void TSortList::Grow() {
    const int capacity = Capacity();
    // From empty, capacity runs 4, 8, 12, 28, 44, 60, 76, 95: steps of 4, then 16, then a quarter
    // of the current size.
    int delta = 4;
    if (capacity > 64)
        delta = capacity / 4;
    else if (capacity > 8)
        delta = 16;
    SetCapacity(capacity + delta);
}

void TSortList::Notify(void*, TListNotification) {}

int TSortList::Find(void* Item, bool& Found) const {
    int low = 0;
    int high = FCount - 1;
    Found = false;
    while (low <= high) {
        const int mid = low + (high - low) / 2;
        const int c = FOnCompare(Item, FList[mid]);
        if (c == 0) {
            // Among several equal items this is whichever one the halving meets, not necessarily
            // the first.
            Found = true;
            return mid;
        }
        if (c < 0)
            high = mid - 1;
        else
            low = mid + 1;
    }
    // Items before low sort before Item and those from low on sort after it. With 10, 20, 30 and
    // Item 25, mid 1 sets low to 2, mid 2 sets high to 1, and 2 is returned.
    return low;
}

int TSortList::Add(void* Item) {
    if (FCount == Capacity())
        Grow();
    int index = FCount;
    if (FSorted) {
        bool found = false;
        index = Find(Item, found);
        // Duplicates are looked for only in a sorted list; an unsorted one appends whatever it is
        // given.
        if (found && FDuplicates != TDuplicates::dupAccept) {
            if (FDuplicates == TDuplicates::dupIgnore)
                return -1;
            Error(kDuplicateError, 0);
        }
        // The ranges overlap and move right, so copying starts at the back. It writes one slot
        // past the last item, which is why Grow has to come first.
        std::copy_backward(FList.begin() + index, FList.begin() + FCount,
                           FList.begin() + FCount + 1);
    }
    FList[index] = Item;
    ++FCount;
    if (Item)
        Notify(Item, TListNotification::lnAdded);
    return index;
}

void TSortList::Insert(int Index, void* Item) {
    if (FSorted)
        Error(kSortedInsertError, 0);
    // Index may equal FCount, which appends.
    if (Index < 0 || Index > FCount)
        Error(kIndexError, Index);
    if (FCount == Capacity())
        Grow();
    std::copy_backward(FList.begin() + Index, FList.begin() + FCount, FList.begin() + FCount + 1);
    FList[Index] = Item;
    ++FCount;
    if (Item)
        Notify(Item, TListNotification::lnAdded);
}

void TSortList::Delete(int Index) {
    if (Index < 0 || Index >= FCount)
        Error(kIndexError, Index);
    void* item = FList[Index];
    std::copy(FList.begin() + Index + 1, FList.begin() + FCount, FList.begin() + Index);
    --FCount;
    if (item)
        Notify(item, TListNotification::lnDeleted);
}

void* TSortList::Get(int Index) const {
    if (Index < 0 || Index >= FCount)
        Error(kIndexError, Index);
    return FList[Index];
}

void TSortList::Put(int Index, void* Item) {
    if (FSorted)
        Error(kSortedPutError, 0);
    if (Index < 0 || Index >= FCount)
        Error(kIndexError, Index);
    void* old = FList[Index];
    // Storing the same pointer again is no change, so neither notification is sent.
    if (old == Item)
        return;
    FList[Index] = Item;
    if (old)
        Notify(old, TListNotification::lnDeleted);
    if (Item)
        Notify(Item, TListNotification::lnAdded);
}

void TSortList::QuickSort() {
    // std::sort does not keep equal items in their earlier order, and it needs a comparison that
    // orders items consistently.
    if (FCount > 1 && FOnCompare)
        std::sort(FList.begin(), FList.begin() + FCount,
                  [this](void* a, void* b) { return FOnCompare(a, b) < 0; });
}

void TSortList::Sort() {
    if (!FSorted)
        QuickSort();
}

void TSortList::SetSorted(bool Value) {
    if (Value == FSorted)
        return;
    // Sorting has to precede the flag, because Sort does nothing once FSorted is true.
    if (Value)
        Sort();
    FSorted = Value;
}

void TSortList::AddList(const TSortList& AList) {
    const int added = AList.FCount;
    if (added == 0)
        return;
    // The sum is taken in 64 bits so it cannot overflow int. Anything too large is clamped to
    // MaxListSize + 1, which SetCapacity then rejects.
    if (static_cast<std::int64_t>(FCount) + added > Capacity())
        SetCapacity(static_cast<int>(std::min<std::int64_t>(
            static_cast<std::int64_t>(FCount) + added, std::int64_t{MaxListSize} + 1)));
    // Read the source after any reallocation: AList may be this list.
    std::copy_n(AList.FList.begin(), added, FList.begin() + FCount);
    FCount += added;
    // Calls QuickSort directly, since Sort would return at once on a sorted list.
    if (FSorted)
        QuickSort();
}

void TSortList::Trunc(int ACount) {
    if (ACount < 0)
        Error(kCountError, ACount);
    if (ACount < FCount)
        FCount = ACount;
}

void TSortList::Clear() {
    // Emptying comes first: it notifies for the items, and SetCapacity refuses a capacity below
    // FCount.
    SetCount(0);
    SetCapacity(0);
}

void TSortList::SetCapacity(int NewCapacity) {
    if (NewCapacity < FCount || NewCapacity > MaxListSize)
        Error(kCapacityError, NewCapacity);
    // Swapping with an empty vector releases the storage, which a resize to 0 would keep.
    if (NewCapacity == 0)
        std::vector<void*>().swap(FList);
    else
        FList.resize(static_cast<std::size_t>(NewCapacity), nullptr);
}

void TSortList::SetCount(int NewCount) {
    if (NewCount < 0 || NewCount > MaxListSize)
        Error(kCountError, NewCount);
    if (NewCount > Capacity())
        SetCapacity(NewCount);
    if (NewCount > FCount) {
        // Slots past FCount can still hold pointers left by Delete or Trunc, so they are cleared
        // before they count as items.
        std::fill(FList.begin() + FCount, FList.begin() + NewCount, nullptr);
        FCount = NewCount;
    } else {
        // Going from the end, no deletion has to shift the items behind it.
        for (int i = FCount - 1; i >= NewCount; --i)
            Delete(i);
    }
}

} // namespace kelp
