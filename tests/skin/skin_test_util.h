#pragma once

#include "format/stream/component_stream.h"
#include "skin/form.h"
#include "skin/skin_stream.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

namespace kelp::test {

// Runs the event loop until done() holds or the time is up; the caller asserts on the result.
inline bool WaitUntil(const std::function<bool()>& done, int milliseconds = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

inline std::vector<std::string> EntryNames(const StreamObject& o) {
    std::vector<std::string> names;
    for (const PropertyEntry& e : o.properties)
        names.push_back(e.name);
    return names;
}

inline const PropertyEntry* Entry(const StreamObject& o, std::string_view name) {
    for (const PropertyEntry& e : o.properties)
        if (e.name == name)
            return &e;
    return nullptr;
}

} // namespace kelp::test
