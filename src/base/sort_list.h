#pragma once

#include "base/format_error.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace kelp {

enum class TDuplicates : std::uint8_t { dupIgnore = 0, dupAccept = 1, dupError = 2 };
enum class TListNotification : std::uint8_t { lnAdded = 0, lnExtracted = 1, lnDeleted = 2 };

// Negative, zero or positive as Item1 sorts before, with or after Item2.
using TListSortCompare = std::function<int(void* Item1, void* Item2)>;

class ESortListError : public FormatError {
public:
    using FormatError::FormatError;
};

// A list of untyped pointers that can keep itself sorted. It never owns or frees its items.
// Not thread-safe; see TLockSortList and TDoubleList for the shared forms.
class TSortList {
public:
    static constexpr int MaxListSize = 0x7FFFFFF;

    TSortList();
    virtual ~TSortList() = default;
    TSortList(const TSortList&) = delete;
    TSortList& operator=(const TSortList&) = delete;

    // The index the item went to, or -1 when a sorted list ignored it as a duplicate.
    int Add(void* Item);
    void Insert(int Index, void* Item);
    void Delete(int Index);
    void* Get(int Index) const;
    void Put(int Index, void* Item);
    void* operator[](int Index) const { return Get(Index); }

    void Sort();
    // Appends AList's items in one move: no notifications and no duplicate checks.
    void AddList(const TSortList& AList);
    // Cuts Count down to ACount without notifications.
    void Trunc(int ACount);
    virtual void Clear();

    int Count() const { return FCount; }
    void SetCount(int NewCount);
    int Capacity() const { return static_cast<int>(FList.size()); }
    void SetCapacity(int NewCapacity);
    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
    const TListSortCompare& OnCompare() const { return FOnCompare; }
    void SetOnCompare(TListSortCompare Value) { FOnCompare = std::move(Value); }

    // Raises ESortListError with the first "%d" of Msg replaced by Data.
    [[noreturn]] static void Error(std::string_view Msg, std::int64_t Data);

protected:
    virtual void Grow();
    virtual void Notify(void* Ptr, TListNotification Action);

private:
    // Index of an item comparing equal, or the insertion point; Found says which.
    int Find(void* Item, bool& Found) const;
    void QuickSort();

    std::vector<void*> FList; // Capacity slots, the first FCount in use
    int FCount = 0;
    TListSortCompare FOnCompare;
    bool FSorted = false;
    TDuplicates FDuplicates = TDuplicates::dupAccept;
};

} // namespace kelp
