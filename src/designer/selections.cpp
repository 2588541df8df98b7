/*
 * Keeps the selection as an ordered list of guarded pointers, which Qt sets to null when their
 * object is destroyed. Methods that read, add or delete first call Prune to drop those nulls, so
 * counts and indexes cover living items only.
 */
#include "designer/selections.h"

#include <algorithm>

namespace kelp::designer {

TRDesignderSelections::TRDesignderSelections(const IDesignerSelections& other) {
    for (int i = 0; i < other.Count(); ++i)
        Add(other.Get(i));
}

// Const because the readers call it, hence the mutable list. Later items move down: when item 1 of
// three dies, item 2 becomes item 1, so an index should not be kept across a destruction.
void TRDesignderSelections::Prune() const {
    std::erase_if(FList, [](const QPointer<QObject>& p) { return p.isNull(); });
}

int TRDesignderSelections::Add(QObject* item) {
    Prune();
    FList.emplace_back(item);
    return static_cast<int>(FList.size()) - 1;
}

QObject* TRDesignderSelections::Get(int index) const {
    Prune();
    if (index < 0 || index >= static_cast<int>(FList.size()))
        return nullptr;
    return FList[static_cast<std::size_t>(index)];
}

int TRDesignderSelections::Count() const {
    Prune();
    return static_cast<int>(FList.size());
}

// Order counts: A, B does not equal B, A.
bool TRDesignderSelections::Equals(const IDesignerSelections& other) const {
    if (Count() != other.Count())
        return false;
    for (int i = 0; i < Count(); ++i)
        if (Get(i) != other.Get(i))
            return false;
    return true;
}

void TRDesignderSelections::Delete(int index) {
    Prune();
    if (index >= 0 && index < static_cast<int>(FList.size()))
        FList.erase(FList.begin() + index);
}

// An item that is not selected gives index -1, which Delete ignores.
void TRDesignderSelections::Remove(const QObject* item) {
    Delete(IndexOf(item));
}

int TRDesignderSelections::IndexOf(const QObject* item) const {
    Prune();
    const auto it = std::find(FList.begin(), FList.end(), item);
    return it == FList.end() ? -1 : static_cast<int>(it - FList.begin());
}

std::vector<QObject*> TRDesignderSelections::Items() const {
    Prune();
    return {FList.begin(), FList.end()};
}

} // namespace kelp::designer
