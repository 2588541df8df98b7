#pragma once

// Watches for a clock that runs at the wrong speed, the mark of a speed-up tool: four times a
// second the millisecond tick counter and the wall clock must agree within 20 ms.

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>

namespace kelp::launcher {

class TDMKernelMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr int kAnomaly = 10016;
    static constexpr int kRepeatedAnomalies = 10017;

    using TickSource = std::function<std::uint32_t()>;
    using WallSource = std::function<std::chrono::system_clock::time_point()>;

    explicit TDMKernelMonitor(QObject* parent = nullptr, TickSource tick = SystemTick,
                              WallSource wall = std::chrono::system_clock::now);

    bool Speed() const { return TimerExec.isActive(); }
    void SetSpeed(bool on);

    // One check, as the timer runs it every 250 ms.
    void TimerExecTimer();

    static std::uint32_t SystemTick();

signals:
    void KernelEvent(int ErrorCode);

private:
    QTimer TimerExec;
    TickSource FTick;
    WallSource FWall;
    std::chrono::system_clock::time_point FLastTime;
    std::uint32_t FLastTick = 0;
    int FSpeedCount = 0;
};

} // namespace kelp::launcher
