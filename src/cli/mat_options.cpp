#include "cli/mat_options.h"

#include "cli/cli_options.h"
#include "imaging/color_names.h"

#include <charconv>

namespace mw::cli {

namespace {

bool readColour(const std::string& name, const std::string& text, Color& colour, std::string& error)
{
    const std::optional<Color> c = mw::parseColor(text);
    if (!c) {
        error = name + ": unknown colour \"" + text + "\" (use #RRGGBB or a name such as clWhite)";
        return false;
    }
    colour = *c;
    return true;
}

bool readLength(const std::string& name, const std::string& text, MatLength& length, bool above0, std::string& error)
{
    std::string why;
    const std::optional<MatLength> l = parseMatLength(text, &why);
    if (!l) {
        error = name + ": " + why;
        return false;
    }
    if (above0 && !(l->value > 0)) {
        error = name + ": the width must be above 0, not \"" + text + "\"";
        return false;
    }
    length = *l;
    return true;
}

} // namespace

bool isMatOption(const std::string& name)
{
    return name == "--mat" || name == "--mat2" || name == "--mat-bevel" || name == "--mat-bottom" ||
           name == "--keep-proportions" || name == "--dpi-out";
}

bool matOptionTakesValue(const std::string& name)
{
    return name != "--keep-proportions";
}

bool readMatOption(const std::string& name, const std::string& value, CliOptions& o, std::string& error)
{
    // WIDTH[,COLOUR]: the colour names have no commas, so the first one ends the width.
    const size_t comma = value.find(',');
    const std::string first = value.substr(0, comma);
    const std::string colour = comma == std::string::npos ? std::string() : value.substr(comma + 1);
    if (name == "--mat") {
        if (!readLength(name, first, o.framing.mat.width, true, error))
            return false;
        return comma == std::string::npos || readColour(name, colour, o.framing.mat.colour, error);
    }
    if (name == "--mat2") {
        if (comma == std::string::npos) {
            error = "--mat2 needs REVEAL,COLOUR (for example 5mm,#202020), not \"" + value + "\"";
            return false;
        }
        return readLength(name, first, o.framing.mat.innerReveal, true, error) &&
               readColour(name, colour, o.framing.mat.innerColour, error);
    }
    if (comma != std::string::npos && name != "--dpi-out") {
        error = name + " takes a width only, not \"" + value + "\"";
        return false;
    }
    if (name == "--mat-bevel")
        return readLength(name, value, o.framing.mat.bevel, false, error);
    if (name == "--mat-bottom")
        return readLength(name, value, o.framing.mat.bottomExtra, false, error);
    if (name == "--dpi-out") {
        int v = 0;
        const auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
        if (value.empty() || ec != std::errc() || p != value.data() + value.size() || v < 1 || v > 10000) {
            error = "--dpi-out must be a whole number from 1 to 10000, not \"" + value + "\"";
            return false;
        }
        o.dpiOut = v;
        return true;
    }
    o.framing.keepProportions = true;
    return true;
}

bool checkMatOptions(const CliOptions& o, std::string& error)
{
    const CliOptions none;
    if (!o.framing.mat.enabled() && (o.framing.mat.innerReveal != none.framing.mat.innerReveal || o.framing.mat.bevel != none.framing.mat.bevel ||
                             o.framing.mat.bottomExtra != none.framing.mat.bottomExtra)) {
        error = "--mat2, --mat-bevel and --mat-bottom go with --mat";
        return false;
    }
    return true;
}

} // namespace mw::cli
