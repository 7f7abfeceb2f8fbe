#pragma once
// Timing helpers shared by the window benchmarks: repeated runs, their median, milliseconds.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <vector>

namespace mwbench {

// Runs per figure: the environment's REPS, 5 by default.
inline int reps()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("REPS", &ok);
    return ok && n > 0 ? n : 5;
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

inline double msSince(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Sleeps until the next event arrives (at most about 5 ms) and handles it. The overload of
// processEvents() that takes a time returns at once when nothing is pending, so a wait loop
// built on it spins and takes a processor from the very work it waits for; this one blocks.
inline void waitForEvents()
{
    static QTimer* const tick = [] {
        auto* timer = new QTimer(QCoreApplication::instance());  // wakes a wait for a state no event announces
        timer->start(5);
        return timer;
    }();
    Q_UNUSED(tick);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace mwbench
