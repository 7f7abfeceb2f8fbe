// What parallel.h promises a body: slices covering the range in order, slice 0 on the caller,
// at most the asked number of slices, nesting kept on the body's thread, every slice finished
// before the first failure is rethrown, and a worker budget that ends on every way out.
#include "imaging/parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace mw {
namespace {

// Collects what each slice reports, possibly from several threads at once; `mutex` guards both
// `ranges` and `firstThread`, and `firstThread` is set only by the slice that begins at the
// range's start, 10.
struct Slices {
    std::mutex mutex;
    std::vector<std::pair<int, int>> ranges;
    std::thread::id firstThread;
};

// Each parameter is a tuple of the item count, the smallest slice asked for and the worker count.
class ParallelForSplit : public ::testing::TestWithParam<std::tuple<int, int, int>> {};

TEST_P(ParallelForSplit, CoversTheRangeInAtMostTheAskedSlices)
{
    const auto [count, minPerSlice, workers] = GetParam();
    Slices s;
    // The range starts at 10 rather than 0, so slices that took 0 as their start would fail the
    // coverage checks below.
    parallelFor(10, 10 + count, [&](int b, int e) {
        std::lock_guard lock(s.mutex);
        s.ranges.emplace_back(b, e);
        if (b == 10)
            s.firstThread = std::this_thread::get_id();
    }, minPerSlice, workers);
    // Slices may finish in any order, so sorting by begin puts them back in range order; after
    // that, each slice must start where the one before ended.
    std::sort(s.ranges.begin(), s.ranges.end());
    ASSERT_FALSE(s.ranges.empty());
    EXPECT_LE(int(s.ranges.size()), workers);
    // For {100, 16, 4}, 100 / 16 is 6, so the bound is 6 and the worker bound of 4 is the tighter
    // one; for {1, 16, 4}, 1 / 16 is 0, and max lifts the bound to 1 slice.
    EXPECT_LE(int(s.ranges.size()), std::max(1, count / minPerSlice));
    int at = 10;
    for (const auto& [b, e] : s.ranges) {
        EXPECT_EQ(b, at);
        EXPECT_LT(b, e);
        at = e;
    }
    EXPECT_EQ(at, 10 + count);
    EXPECT_EQ(s.firstThread, std::this_thread::get_id()) << "slice 0 runs on the caller";
}

INSTANTIATE_TEST_SUITE_P(Cases, ParallelForSplit,
                         ::testing::Values(std::tuple{1, 16, 4}, std::tuple{100, 16, 1}, std::tuple{100, 16, 4},
                                           std::tuple{100, 1, 7}, std::tuple{64, 16, 4}, std::tuple{1000, 1, 64}));

TEST(ParallelFor, NestedLoopsStayOnTheBodysThread)
{
    // `wrongThread` counts inner slices that ran on a thread other than the outer body's own;
    // `inner` sums the items the inner loops covered.
    std::atomic<int> wrongThread{0}, inner{0};
    parallelFor(0, 8, [&](int b, int e) {
        for (int i = b; i < e; ++i) {
            const auto me = std::this_thread::get_id();
            parallelFor(0, 100, [&](int ib, int ie) {
                wrongThread += std::this_thread::get_id() != me;
                inner += ie - ib;
            }, 1, 8);
        }
    }, 1, 8);
    EXPECT_EQ(wrongThread, 0);
    // There are 8 outer items, and each runs an inner loop over 100 items, so the total is 800.
    EXPECT_EQ(inner, 800);
}

TEST(ParallelFor, EverySliceFinishesBeforeTheFirstFailureIsRethrown)
{
    std::atomic<int> finished{0};
    try {
        // With 8 items, at least 1 per slice and 8 workers, each slice gets one item; the slices
        // starting at 2, 4 and 6 throw and the others sleep, then count.
        parallelFor(0, 8, [&](int b, int) {
            if (b >= 2 && b % 2 == 0)
                throw std::runtime_error("slice " + std::to_string(b));
            // The sleep keeps the surviving slices running after the throwers are done, so a
            // rethrow that did not wait for them would leave `finished` short of 5.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ++finished;
        }, 1, 8);
        ADD_FAILURE() << "nothing thrown";
    } catch (const std::runtime_error& e) {
        // Slices 4 and 6 also throw, but the exception from slice 2 is expected, so the first
        // failure is chosen in slice order, not in order of time.
        EXPECT_STREQ(e.what(), "slice 2");
    }
    EXPECT_EQ(finished, 5);  // slices 0, 1, 3, 5 and 7
}

TEST(WorkerBudgetTest, AppliesToItsThreadAndEndsOnEveryWayOut)
{
    // The count before the budget is recorded, so the check at the end can show that the budget
    // ended.
    const int before = workerCount();
    try {
        const WorkerBudget budget(3);
        EXPECT_EQ(workerCount(), 3);
        int other = 0;
        // A newly started thread reports the default count and not 3, so the budget applies only
        // to the thread that made it.
        std::thread([&] { other = workerCount(); }).join();
        EXPECT_EQ(other, defaultWorkerCount());
        // The budget's scope is left by an exception, and the check after the catch shows that the
        // count is still restored on that way out.
        throw std::runtime_error("out");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(workerCount(), before);
}

} // namespace
} // namespace mw
