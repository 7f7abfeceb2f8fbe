/*
 * Checks the text conversions used by the settings: SplitText cuts a setting path at each
 * separator, ColorFromText reads a colour from its stored text, and ColorText writes one. Each is
 * table-driven through gtest value parameters, and the writing cases also read their own output
 * back.
 */
#include "settings/settings_text.h"

#include "test_files.h"

#include <gtest/gtest.h>

namespace mw {
namespace {

struct SplitCase {
    const char* text;
    QStringList pieces;
};

class SplitTextCases : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTextCases, GivesOnePiecePerSeparatorPlusOne)
{
    EXPECT_EQ(SplitText(QString::fromLatin1(GetParam().text), u'\\'), GetParam().pieces);
}

// Empty pieces are kept at either end and between two separators, and the empty string gives one
// empty piece.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitTextCases,
    ::testing::Values(SplitCase{"a\\b", {"a", "b"}}, SplitCase{"a\\", {"a", ""}}, SplitCase{"\\a", {"", "a"}},
                      SplitCase{"", {""}}, SplitCase{"defaults\\\\x", {"defaults", "", "x"}},
                      SplitCase{"shadow\\depth", {"shadow", "depth"}}));

struct ColorReadCase {
    const char* text;
    std::optional<Color> color;
};

class ColorFromTextCases : public ::testing::TestWithParam<ColorReadCase> {};

TEST_P(ColorFromTextCases, ReadsIdentifiersInAnyCaseAndStoredValues)
{
    EXPECT_EQ(ColorFromText(QString::fromLatin1(GetParam().text)), GetParam().color) << GetParam().text;
}

constexpr Color kYellow{0xFF, 0xFF, 0x00};

// A $ value holds eight hex digits with red in the lowest byte, so $00563412 gives red 0x12, green
// 0x34 and blue 0x56. Plain decimal 255 is red, and names match in any case. Other names, empty
// text and #-style hex give nullopt.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColorFromTextCases,
    ::testing::Values(ColorReadCase{"clYellow", kYellow}, ColorReadCase{"clyellow", kYellow},
                      ColorReadCase{"CLYELLOW", kYellow}, ColorReadCase{"$0000FFFF", kYellow},
                      ColorReadCase{"$00563412", Color{0x12, 0x34, 0x56}}, ColorReadCase{"255", Color{0xFF, 0, 0}},
                      ColorReadCase{"clMedGray", Color{0xA0, 0xA0, 0xA4}},
                      // A system colour from a hand-edited file paints with the desktop's usual one.
                      ColorReadCase{"clWindow", Color{0xFF, 0xFF, 0xFF}},
                      ColorReadCase{"clYellowish", std::nullopt}, ColorReadCase{"", std::nullopt},
                      ColorReadCase{"#FFFF00", std::nullopt}));

struct ColorWriteCase {
    Color color;
    const char* text;
};

class ColorTextCases : public ::testing::TestWithParam<ColorWriteCase> {};

TEST_P(ColorTextCases, WritesTheIdentifierOrEightUpperCaseHexDigits)
{
    EXPECT_EQ(ColorText(GetParam().color), QString::fromLatin1(GetParam().text));
    EXPECT_EQ(ColorFromText(ColorText(GetParam().color)), GetParam().color);
}

// A colour with a name is written as that name. Any other is written as $00 followed by blue,
// green and red in upper-case hex, so 0xAB, 0xCD, 0xEF gives $00EFCDAB.
INSTANTIATE_TEST_SUITE_P(Cases, ColorTextCases,
                         ::testing::Values(ColorWriteCase{kYellow, "clYellow"},
                                           ColorWriteCase{Color{0, 0, 0}, "clBlack"},
                                           ColorWriteCase{Color{0xFF, 0, 0}, "clRed"},
                                           ColorWriteCase{Color{0x12, 0x34, 0x56}, "$00563412"},
                                           ColorWriteCase{Color{0xAB, 0xCD, 0xEF}, "$00EFCDAB"}));

} // namespace
} // namespace mw
