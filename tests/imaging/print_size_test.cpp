// Print and paper sizes as typed: named papers, width x height with units, the long side alone,
// and the mistakes a user makes, each refused with a reason that names the mistake.
#include "imaging/print_size.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// One text that must be accepted, with the millimetres it must give; a height of 0 means the text
// named only one side, as "300mm" and "12in" in the table show.
struct Good {
    const char* text;
    double widthMm, heightMm;
};

// gtest prints a parameter through this overload, so a failing case is named by its quoted text
// rather than by the struct's raw bytes.
void PrintTo(const Good& g, std::ostream* os) { *os << '"' << g.text << '"'; }

class PrintSizeGood : public ::testing::TestWithParam<Good> {};

TEST_P(PrintSizeGood, GivesMillimetres)
{
    const Good g = GetParam();
    // The Result tests true on success; on failure reason() carries the explanation, which the
    // assertion prints.
    const mw::Result<mw::PaperSize> size = mw::parsePaperSize(g.text);
    ASSERT_TRUE(size) << size.reason();
    // The tolerance absorbs floating rounding from the unit conversion, e.g. "8.5x11in" gives 8.5
    // × 25.4 = 215.9 mm.
    EXPECT_NEAR(size->widthMm, g.widthMm, 1e-9);
    EXPECT_NEAR(size->heightMm, g.heightMm, 1e-9);
}

// The order of the sides is kept (10x8in is 254 × 203.2, 8x10in the reverse), each side may carry
// its own unit ("10cmx100mm" is 100 × 100), the UTF-8 multiplication sign separates like x, and
// 3000 mm is still accepted.
INSTANTIATE_TEST_SUITE_P(
    Table, PrintSizeGood,
    ::testing::Values(Good{"A4", 210, 297}, Good{"a5", 148, 210}, Good{" A3 ", 297, 420},
                      Good{"letter", 215.9, 279.4}, Good{"LETTER", 215.9, 279.4},
                      Good{"10x8in", 254, 203.2}, Good{"8x10in", 203.2, 254}, Good{"5x7in", 127, 177.8},
                      Good{"11X14IN", 279.4, 355.6}, Good{"16 x 20 in", 406.4, 508},
                      Good{"30x20cm", 300, 200}, Good{"40x50cm", 400, 500}, Good{"300mm", 300, 0},
                      Good{"12in", 304.8, 0}, Good{"8.5x11in", 215.9, 279.4}, Good{"10cmx100mm", 100, 100},
                      Good{"20\xc3\x97" "30cm", 200, 300}, Good{"3000x3000mm", 3000, 3000},
                      Good{"300cm", 3000, 0}, Good{"0.5x0.5in", 12.7, 12.7}));

struct Bad {
    const char* text;
    const char* reasonHas;  // the part of the reason that says what is wrong
};

void PrintTo(const Bad& b, std::ostream* os) { *os << '"' << b.text << '"'; }

class PrintSizeBad : public ::testing::TestWithParam<Bad> {};

TEST_P(PrintSizeBad, RefusedWithTheReason)
{
    const Bad b = GetParam();
    const mw::Result<mw::PaperSize> size = mw::parsePaperSize(b.text);
    // If a bad text is wrongly accepted, the message shows the width it produced.
    ASSERT_FALSE(size) << b.text << " gave " << (size ? size->widthMm : 0) << " mm";
    // A substring match, so the rest of the wording may change as long as the part naming the
    // mistake stays.
    EXPECT_NE(size.reason().find(b.reasonHas), std::string::npos) << size.reason();
}

// "3001mm" refused next to "3000x3000mm" accepted puts the limit at exactly 3 m; "200x1in" is 5080
// mm, also over it; "1e9mm" and "8x8x8in" come back as an unknown unit, "nanmm" as an unknown
// paper name.
INSTANTIATE_TEST_SUITE_P(
    Table, PrintSizeBad,
    ::testing::Values(Bad{"", "No size"}, Bad{"   ", "No size"}, Bad{"A6", "Unknown paper size \"A6\""},
                      Bad{"tabloid", "A5, A4, A3, Letter"}, Bad{"0x8in", "side of 0"},
                      Bad{"8x0in", "side of 0"}, Bad{"0mm", "side of 0"}, Bad{"-5x7in", "negative"},
                      Bad{"5x-7in", "negative"}, Bad{"10x8", "needs a unit"}, Bad{"300", "needs a unit"},
                      Bad{"10inx8", "needs a unit"}, Bad{"10x8ft", "unknown unit \"ft\""},
                      Bad{"3001mm", "beyond the 3 metres"}, Bad{"10x301cm", "beyond the 3 metres"},
                      Bad{"200x1in", "beyond the 3 metres"}, Bad{"x8in", "missing a number"},
                      Bad{"8xin", "not a number"}, Bad{"8x8x8in", "unknown unit"},
                      Bad{"1e9mm", "unknown unit"}, Bad{"nanmm", "Unknown paper size"}));

} // namespace
