#pragma once
// Row-parallel loops for the pixel kernels, run by one pool of threads kept for the process.
//
// What a body may rely on:
//  - It is called with disjoint, contiguous slices [b, e) that together cover [begin, end),
//    slice i before slice i + 1 in the range; slice 0 (the one starting at `begin`) always runs
//    on the calling thread, the others on pool threads or on the calling thread.
//  - Any two slices may run at the same time, so everything a body calls (a row fetcher, a
//    cache) must be safe to call concurrently for disjoint ranges, and must not rely on the
//    thread it runs on beyond slice 0.
//  - A parallelFor inside a body runs all of its slices on that body's thread.
//  - parallelFor returns when every slice has finished, also when one threw; the exception of
//    the lowest slice that threw is then rethrown on the caller.
#include <functional>

namespace mw {

// Worker count of a parallelFor on the calling thread: its WorkerBudget, else the default.
int workerCount();

// The default worker count: the machine's cores (at least 1). A program's or a test run's main
// may change it once at start, before any parallelFor runs; 0 restores the cores.
int defaultWorkerCount();
void setDefaultWorkerCount(int n);

// The worker count for every parallelFor on this thread (and on none other) while it lives;
// the previous one is back when it ends, on every way out. A batch framing several photos at
// once gives each of its threads a share of the cores this way.
class WorkerBudget {
public:
    explicit WorkerBudget(int workers);
    ~WorkerBudget();
    WorkerBudget(const WorkerBudget&) = delete;
    WorkerBudget& operator=(const WorkerBudget&) = delete;

private:
    int m_previous;
};

// Calls body(b, e) on at most `workers` slices (0: workerCount()) covering [begin, end) and
// returns when all are done; see above. Small ranges (fewer than minPerSlice items per
// worker) run on the calling thread as one slice.
void parallelFor(int begin, int end, const std::function<void(int, int)>& body, int minPerSlice = 16,
                 int workers = 0);

} // namespace mw
