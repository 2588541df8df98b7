/*
 * Keeps an ordered list that owns its items, so a pointer from Add survives Move and dies with
 * Delete or Clear.
 */
#include "skin/embedded_files.h"

namespace kelp::skin {

TEmbeddedFileItem* TEmbeddedFiles::Add() {
    items_.push_back(std::make_unique<TEmbeddedFileItem>());
    return items_.back().get();
}

void TEmbeddedFiles::Delete(int index) {
    if (index >= 0 && index < Count())
        items_.erase(items_.begin() + index);
}

void TEmbeddedFiles::Move(int from, int to) {
    if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to)
        return;
    auto item = std::move(items_[static_cast<std::size_t>(from)]);
    items_.erase(items_.begin() + from);
    // to is the final index: A B C with 0 moved to 2 gives B C A.
    items_.insert(items_.begin() + to, std::move(item));
}

} // namespace kelp::skin
