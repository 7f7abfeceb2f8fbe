// The hand-over between the filling and the draining thread: every band drained in order after
// it is filled, and a stop or a throw on either side ends both without losing the thread.
#include "compose/band_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace {

struct Case {
    const char* what;
    int bands;
    int slots;
    int fillStopsAt = -1;   // fill returns false at this band
    int fillThrowsAt = -1;  // fill throws at this band
    int drainStopsAt = -1;
    int drainThrowsAt = -1;
    const char* thrown = nullptr;  // the message that leaves the call, if any
    int drained = 0;               // bands drained when it ends
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class BandPipeline : public ::testing::TestWithParam<Case> {};

TEST_P(BandPipeline, DrainsInOrderAndStopsBothSides)
{
    const Case& c = GetParam();
    std::mutex mutex;
    std::vector<int> filled, drained;
    std::atomic<int> ahead{0};  // bands filled and not yet drained
    int mostAhead = 0;
    const auto fill = [&](int b) {
        if (b == c.fillThrowsAt)
            throw std::runtime_error("fill failed");
        if (b == c.fillStopsAt)
            return false;
        std::lock_guard lock(mutex);
        filled.push_back(b);
        mostAhead = std::max(mostAhead, ++ahead);
        return true;
    };
    const auto drain = [&](int b) {
        if (b == c.drainThrowsAt)
            throw std::runtime_error("drain failed");
        if (b == c.drainStopsAt)
            return false;
        std::lock_guard lock(mutex);
        EXPECT_TRUE(std::find(filled.begin(), filled.end(), b) != filled.end()) << "band " << b << " not filled";
        drained.push_back(b);
        --ahead;
        return true;
    };
    if (c.thrown) {
        try {
            mw::runBandPipeline(c.bands, c.slots, fill, drain);
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.thrown);
        }
    } else {
        mw::runBandPipeline(c.bands, c.slots, fill, drain);
    }
    std::vector<int> expected(size_t(c.drained));
    for (int b = 0; b < c.drained; ++b)
        expected[size_t(b)] = b;
    EXPECT_EQ(drained, expected);
    EXPECT_LE(mostAhead, c.slots);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BandPipeline,
    ::testing::Values(Case{"all", 50, 4, -1, -1, -1, -1, nullptr, 50}, Case{"one slot", 20, 1, -1, -1, -1, -1, nullptr, 20},
                      Case{"fill stops", 30, 4, 7, -1, -1, -1, nullptr, 7},
                      Case{"fill throws", 30, 4, -1, 7, -1, -1, "fill failed", 7},
                      Case{"fill throws first", 30, 4, -1, 0, -1, -1, "fill failed", 0},
                      Case{"drain stops", 30, 4, -1, -1, 5, -1, nullptr, 5},
                      Case{"drain throws", 30, 4, -1, -1, -1, 5, "drain failed", 5},
                      Case{"drain throws last", 30, 2, -1, -1, -1, 29, "drain failed", 29}),
    [](const auto& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

} // namespace
