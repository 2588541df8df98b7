/*
 * While switched on, a timer compares how far two clocks moved since the last check and emits
 * KernelEvent when they disagree.
 */
#include "launcher/util/kernel_monitor.h"

#include <cstdlib>
#include <ctime>

namespace kelp::launcher {

TDMKernelMonitor::TDMKernelMonitor(QObject* parent, TickSource tick, WallSource wall)
    : QObject(parent)
    , FTick(std::move(tick))
    , FWall(std::move(wall)) {
    TimerExec.setInterval(250);
    connect(&TimerExec, &QTimer::timeout, this, &TDMKernelMonitor::TimerExecTimer);
}

std::uint32_t TDMKernelMonitor::SystemTick() {
    timespec now{};
    // counts on through suspend, as the wall clock does: a resumed machine is no speed cheat
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000 +
                                      static_cast<std::uint64_t>(now.tv_nsec) / 1000000);
}

void TDMKernelMonitor::SetSpeed(bool on) {
    // A fresh baseline keeps the time spent switched off out of the first check.
    FLastTime = FWall();
    FLastTick = FTick();
    if (on)
        TimerExec.start();
    else
        TimerExec.stop();
}

void TDMKernelMonitor::TimerExecTimer() {
    const std::uint32_t tick = FTick();
    const auto now = FWall();
    // Unsigned subtraction survives the 32-bit wrap: from 4294967200 to 100 gives 196 ms.
    const std::int64_t d1 = static_cast<std::uint32_t>(tick - FLastTick);
    const std::int64_t d2 =
        std::chrono::duration_cast<std::chrono::milliseconds>(now - FLastTime).count();
    if (std::llabs(d1 - d2) > 20) {
        ++FSpeedCount;
        emit KernelEvent(kAnomaly);
        // The sixth anomaly raises the second event. Checks that agree do not reset the count, so
        // the six need not be consecutive.
        if (FSpeedCount > 5) {
            emit KernelEvent(kRepeatedAnomalies);
            FSpeedCount = 0;
        }
    }
    FLastTime = now;
    FLastTick = tick;
}

} // namespace kelp::launcher
