/*
 * Reads the mat and print options into CliOptions. isMatOption and matOptionTakesValue classify an
 * option name, readMatOption parses one name and value into the framing settings or dpiOut, and
 * checkMatOptions checks the combination once every option has been read. A failure comes back as
 * a Status whose text names the option and the value, for the user to read.
 */
#include "cli/mat_options.h"

#include "cli/cli_options.h"
#include "imaging/color_names.h"
#include "imaging/print_size.h"

#include <charconv>

namespace mw::cli {

namespace {

Status readColour(const std::string& name, const std::string& text, Color& colour)
{
    const std::optional<Color> c = mw::parseColor(text);
    if (!c)
        return Status::fail(name + ": unknown colour \"" + text + "\" (use #RRGGBB or a name such as clWhite)");
    colour = *c;
    return Status::ok();
}

// above0 rejects a width of 0 or below; the bevel and bottom readers pass false, so 0 is allowed
// for them.
Status readLength(const std::string& name, const std::string& text, MatLength& length, bool above0)
{
    const Result<MatLength> l = parseMatLength(text);
    if (!l)
        return Status::fail(name + ": " + l.reason());
    if (above0 && !(l->value > 0))
        return Status::fail(name + ": the width must be above 0, not \"" + text + "\"");
    length = *l;
    return Status::ok();
}

} // namespace

bool isMatOption(const std::string& name)
{
    return name == "--mat" || name == "--mat2" || name == "--mat-bevel" || name == "--mat-bottom" ||
           name == "--keep-proportions" || name == "--dpi-out" || name == "--print-size" || name == "--outer-size" ||
           name == "--around";
}

bool matOptionTakesValue(const std::string& name)
{
    // Only the two flags take no value, and every other name passes, so the answer means something
    // only for names that isMatOption accepts.
    return name != "--keep-proportions" && name != "--around";
}

namespace {

// "10x8in", "A4", "300mm" (the long side) into the choice's size.
Status readPrintSize(const std::string& name, const std::string& value, PrintSize& size, bool bothSides)
{
    const Result<PaperSize> read = parsePaperSize(value);
    if (!read)
        return Status::fail(name + ": " + read.status().reason());
    // A value that gives one side leaves heightMm at 0 or below, so --outer-size, which asks for
    // both sides, refuses it while --print-size takes it.
    if (bothSides && read->heightMm <= 0.0)
        return Status::fail(name + " needs both sides (for example 8x10in or A4), not \"" + value + "\"");
    size = PrintSize{read->widthMm, read->heightMm};
    return Status::ok();
}

} // namespace

Status readMatOption(const std::string& name, const std::string& value, CliOptions& o)
{
    // WIDTH[,COLOUR]: the colour names have no commas, so the first one ends the width.
    const size_t comma = value.find(',');
    const std::string first = value.substr(0, comma);
    const std::string colour = comma == std::string::npos ? std::string() : value.substr(comma + 1);
    if (name == "--around") {
        o.framing.frameAround = true;
        return Status::ok();
    }
    if (name == "--print-size") {
        // "original" assigns an empty PrintSize, so it also clears a print size set by an earlier
        // --print-size.
        if (value == "original") {
            o.framing.printSize = {};
            return Status::ok();
        }
        return readPrintSize(name, value, o.framing.printSize, false);
    }
    if (name == "--outer-size")
        return readPrintSize(name, value, o.framing.outerSize, true);
    if (name == "--mat") {
        if (Status st = readLength(name, first, o.framing.mat.width, true); !st)
            return st;
        return comma == std::string::npos ? Status::ok() : readColour(name, colour, o.framing.mat.colour);
    }
    if (name == "--mat2") {
        // Unlike --mat, where the colour is optional, --mat2 needs its colour.
        if (comma == std::string::npos)
            return Status::fail("--mat2 needs REVEAL,COLOUR (for example 5mm,#202020), not \"" + value + "\"");
        if (Status st = readLength(name, first, o.framing.mat.innerReveal, true); !st)
            return st;
        return readColour(name, colour, o.framing.mat.innerColour);
    }
    // --dpi-out is exempt here so that a comma in its value is reported by the whole-number
    // message below instead.
    if (comma != std::string::npos && name != "--dpi-out")
        return Status::fail(name + " takes a width only, not \"" + value + "\"");
    if (name == "--mat-bevel")
        return readLength(name, value, o.framing.mat.bevel, false);
    if (name == "--mat-bottom")
        return readLength(name, value, o.framing.mat.bottomExtra, false);
    if (name == "--dpi-out") {
        int v = 0;
        const auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
        // from_chars must consume the whole text, so "300dpi" and "3.5" stop early and fail, while
        // 0 and 20000 fail the range check.
        if (value.empty() || ec != std::errc() || p != value.data() + value.size() || v < 1 || v > 10000)
            return Status::fail("--dpi-out must be a whole number from 1 to 10000, not \"" + value + "\"");
        o.dpiOut = v;
        return Status::ok();
    }
    // Of the names isMatOption accepts, only --keep-proportions gets this far, since every other
    // one returns above.
    o.framing.keepProportions = true;
    return Status::ok();
}

Status checkMatOptions(const CliOptions& o)
{
    // A default-built CliOptions supplies the unset values, so any mat part changed from its
    // default while no mat is enabled is refused.
    const CliOptions none;
    const MatSpec& mat = o.framing.mat;
    const MatSpec& unset = none.framing.mat;
    if (!mat.enabled() &&
        (mat.innerReveal != unset.innerReveal || mat.bevel != unset.bevel || mat.bottomExtra != unset.bottomExtra))
        return Status::fail("--mat2, --mat-bevel and --mat-bottom go with --mat");
    return Status::ok();
}

} // namespace mw::cli
