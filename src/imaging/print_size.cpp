/*
 * Parses typed print sizes into millimetres. parsePaperSize lowercases and strips blanks, matches
 * the named portrait sizes, else splits at "x" or "×" and passes each side to parseSide. parseSide
 * reads a fixed-format number and an optional unit. A unit given only after the second number also
 * serves the first. The result is then checked against 0 and kMaxPrintSideMm, each failure naming
 * the text as typed.
 */
#include "imaging/print_size.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

namespace mw {

namespace {

struct NamedPaper {
    std::string_view name;
    PaperSize size;
};

// Letter is 8.5 x 11 in, which is 215.9 x 279.4 mm.
constexpr std::array<NamedPaper, 4> kNamedPapers = {{
    {"a5", {148, 210}},
    {"a4", {210, 297}},
    {"a3", {297, 420}},
    {"letter", {215.9, 279.4}},
}};

// Blanks go anywhere, so "8 x 10 In" becomes "8x10in".
std::string lowerWithoutBlanks(std::string_view text)
{
    std::string out;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            out.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    return out;
}

// Millimetres per unit, or nothing for an unknown unit.
std::optional<double> unitMillimetres(std::string_view unit)
{
    if (unit == "mm")
        return 1.0;
    if (unit == "cm")
        return 10.0;
    // A trailing double quote also means inches, as in 8x10".
    if (unit == "in" || unit == "inch" || unit == "inches" || unit == "\"")
        return 25.4;
    return std::nullopt;
}

struct Side {
    double value = 0;
    std::optional<double> mmPerUnit;  // nothing when no unit followed the number
};

// A number and an optional unit filling the whole of `text`.
Result<Side> parseSide(std::string_view text, std::string_view whole)
{
    // `whole` is the text as typed, used only in messages, while `text` is one lowered side.
    const std::string quoted = "\"" + std::string(whole) + "\"";
    if (text.empty())
        return Status::fail("The size " + quoted + " is missing a number.");
    // from_chars would read a leading '-' and refuses a '+', so both signs are dealt with here.
    if (text.front() == '-')
        return Status::fail("The size " + quoted + " is negative; sizes must be above 0.");
    if (text.front() == '+')
        text.remove_prefix(1);
    Side side;
    const char* end = text.data() + text.size();
    // Fixed format takes no exponent, so "1e3mm" reads 1 and then fails on the unit "e3mm".
    const auto [next, ec] = std::from_chars(text.data(), end, side.value, std::chars_format::fixed);
    if (ec != std::errc() || !std::isfinite(side.value))
        return Status::fail("The size " + quoted + " is not a number followed by mm, cm or in.");
    // Whatever follows the number is the unit, e.g. "8in" gives 8 and "in".
    const std::string_view unit(next, size_t(end - next));
    if (!unit.empty()) {
        side.mmPerUnit = unitMillimetres(unit);
        if (!side.mmPerUnit)
            return Status::fail("The size " + quoted + " has an unknown unit \"" + std::string(unit) +
                                "\"; use mm, cm or in.");
    }
    return side;
}

std::string formatMm(double mm)
{
    char buf[32];
    // Whole millimetres, so 3048.0 prints as "3048".
    std::snprintf(buf, sizeof buf, "%.0f", mm);
    return buf;
}

} // namespace

std::string_view acceptedPaperSizes()
{
    return "A5, A4, A3, Letter, or a width x height in mm, cm or in such as 5x7in, 8x10in, "
           "11x14in, 16x20in, 30x40cm, 40x50cm";
}

Result<PaperSize> parsePaperSize(std::string_view text)
{
    const std::string s = lowerWithoutBlanks(text);
    const std::string quoted = "\"" + std::string(text) + "\"";
    if (s.empty())
        return Status::fail("No size was given; use " + std::string(acceptedPaperSizes()) + ".");
    for (const NamedPaper& paper : kNamedPapers)
        if (s == paper.name)
            return paper.size;
    // Anything starting with a letter is a name, but for "x8in", a size with its first side missing.
    if (std::isalpha(static_cast<unsigned char>(s.front())) && s.front() != 'x')
        return Status::fail("Unknown paper size " + quoted + "; use " + std::string(acceptedPaperSizes()) + ".");

    // "×" as well as "x" between the sides.
    size_t cross = s.find('x');
    size_t crossLength = 1;
    if (cross == std::string::npos) {
        // The two-byte UTF-8 form of "×" is sought only when no 'x' is present.
        cross = s.find("\xc3\x97");
        crossLength = 2;
    }
    const bool twoSides = cross != std::string::npos;
    // Without a cross the whole text is one side, e.g. "300mm" gives a long side of 300 and a
    // height of 0.
    const std::string_view first = std::string_view(s).substr(0, twoSides ? cross : s.size());
    Result<Side> a = parseSide(first, text);
    if (!a)
        return a.status();
    Side b;
    if (twoSides) {
        Result<Side> second = parseSide(std::string_view(s).substr(cross + crossLength), text);
        if (!second)
            return second.status();
        b = *second;
        // "10x8in": the one unit is both sides'.
        if (!a->mmPerUnit)
            a->mmPerUnit = b.mmPerUnit;
        if (!b.mmPerUnit)
            return Status::fail("The size " + quoted + " needs a unit: mm, cm or in.");
    }
    if (!a->mmPerUnit)
        return Status::fail("The size " + quoted + " needs a unit: mm, cm or in.");

    PaperSize size{a->value * *a->mmPerUnit, twoSides ? b.value * *b.mmPerUnit : 0.0};
    // A lone side leaves height 0 by design, so only its width is tested. Negatives were already
    // refused.
    if (size.widthMm <= 0 || (twoSides && size.heightMm <= 0))
        return Status::fail("The size " + quoted + " has a side of 0; sizes must be above 0.");
    // For example "120in" gives 3048 mm and is refused.
    if (size.widthMm > kMaxPrintSideMm || size.heightMm > kMaxPrintSideMm)
        return Status::fail("The size " + quoted + " is " +
                            formatMm(std::max(size.widthMm, size.heightMm)) +
                            " mm on a side, beyond the 3 metres a print may have.");
    return size;
}

} // namespace mw
