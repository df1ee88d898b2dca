#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace zelvarin::testing {

// Lets events run until `done` holds or `ms` have passed; whether it held.
inline bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

}  // namespace zelvarin::testing
