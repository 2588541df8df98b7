#include "skin/embedded_files.h"

namespace kelp::skin {

TEmbeddedFileItem* TEmbeddedFiles::Add() {
    items_.push_back(std::make_unique<TEmbeddedFileItem>());
    return items_.back().get();
}

void TEmbeddedFiles::Delete(int index) {
    items_.erase(items_.begin() + index);
}

} // namespace kelp::skin
