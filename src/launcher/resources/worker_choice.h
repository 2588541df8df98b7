#pragma once

// Which idle download worker takes a request. Workers are listed normal ones first, then the
// important ones: a normal request takes the first idle normal worker and never an important
// one; an important request takes the idle worker nearest the end, so an important worker
// before a normal one, and a normal one only when every important worker is busy.

#include <cstddef>
#include <optional>

namespace kelp::launcher {

// AIdle(i) and AImportant(i) describe worker i of ACount.
template <class Idle, class Important>
std::optional<std::size_t> ChooseIdleWorker(std::size_t ACount, bool AImportantRequest, Idle AIdle,
                                            Important AImportant) {
    if (AImportantRequest) {
        for (std::size_t i = ACount; i-- > 0;)
            if (AIdle(i))
                return i;
        return std::nullopt;
    }
    for (std::size_t i = 0; i < ACount && !AImportant(i); ++i)
        if (AIdle(i))
            return i;
    return std::nullopt;
}

} // namespace kelp::launcher
