// An exception thrown on our side of a C library's callback (a sink that fails, memory that
// runs out) is carried past the library and reaches the caller as itself: a fault must not
// come back as a failed encode, and nothing may unwind through the library's frames.
#include "imaging/jpeg_rows.h"

#include <gtest/gtest.h>

#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct SinkFault {
    const char* name;
    void (*raise)();
};

void PrintTo(const SinkFault& fault, std::ostream* os)
{
    *os << fault.name;
}

class JpegSinkFault : public ::testing::TestWithParam<SinkFault> {};

TEST_P(JpegSinkFault, ReachesTheCallerAndSpendsTheWriter)
{
    // Noise, so the file outgrows the writer's first piece and the sink is called between rows.
    const int width = 1024, height = 1024;
    std::vector<uint8_t> pixels(size_t(width) * 4 * size_t(height));
    uint32_t seed = 7;
    for (uint8_t& v : pixels) {
        seed = seed * 1664525u + 1013904223u;
        v = uint8_t(seed >> 24);
    }
    mw::JpegRowWriter writer;
    int calls = 0;
    ASSERT_TRUE(writer.start(width, height, 95, [&](const uint8_t*, size_t) -> bool {
        ++calls;
        GetParam().raise();
        return true;
    }));
    bool thrown = false;
    try {
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = pixels.data() + size_t(y) * size_t(width) * 4;
            if (!writer.writeRows(&row, 1))
                FAIL() << "the sink's exception became a failed Status at row " << y;
        }
        std::vector<uint8_t> out;
        (void)writer.finish(out);
    } catch (const std::bad_alloc&) {
        thrown = std::string(GetParam().name) == "OutOfMemory";
    } catch (const std::logic_error& e) {
        thrown = std::string(e.what()) == "sink broke";
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(calls, 1) << "the library stops at the first failed piece";
    const uint8_t* row = pixels.data();
    EXPECT_FALSE(writer.writeRows(&row, 1)) << "a writer whose sink threw is spent";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, JpegSinkFault,
    ::testing::Values(SinkFault{"LogicError", [] { throw std::logic_error("sink broke"); }},
                      SinkFault{"OutOfMemory", [] { throw std::bad_alloc(); }}),
    [](const ::testing::TestParamInfo<SinkFault>& info) { return std::string(info.param.name); });

} // namespace
