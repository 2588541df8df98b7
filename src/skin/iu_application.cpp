/*
 * Keeps the process-wide application pointer, empty until one is set, and hands out shared copies,
 * so a caller's object outlives a replacement made meanwhile.
 */
#include "skin/iu_application.h"

namespace kelp::skin {
namespace {

std::shared_ptr<IuApplication>& Slot() {
    static std::shared_ptr<IuApplication> slot;
    return slot;
}

} // namespace

std::shared_ptr<IuApplication> Application() {
    return Slot();
}

void SetApplication(std::shared_ptr<IuApplication> application) {
    Slot() = std::move(application);
}

} // namespace kelp::skin
