#pragma once
// Timing helpers shared by the window benchmarks: repeated runs, their median, milliseconds.
#include <QElapsedTimer>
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

} // namespace mwbench
