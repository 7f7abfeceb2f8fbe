/*
 * Turns the argument list (without the program name) into a CliOptions in one pass, checking each
 * option's value where it is read and returning the first error as a message with no options. Long
 * options take "--name=value" or "--name value", short ones take the next word, and the takeValue
 * and flag lambdas enforce which form each option accepts. Rules that join several options are
 * checked only after the loop, so the order on the command line does not matter to them. The
 * action follows a fixed precedence rather than the last option given. The file also builds the
 * help, usage and version texts, with the format lists wrapped to the terminal width.
 */
#include "cli/cli_options.h"

#include "cli/mat_options.h"
#include "cli/shard.h"

#include "imaging/color_names.h"
#include "imaging/format_table.h"

#include <array>
#include <charconv>
#include <cctype>

#ifndef MW_VERSION
// Used when the build gives no version, so versionText prints "mountwell-frame unknown".
#define MW_VERSION "unknown"
#endif

namespace mw::cli {
namespace {

// The index is the shadow position code: --shadow stores the index of the matched name and
// shadowPositionName maps it back, so the order must stay in step with those codes.
constexpr std::array<const char*, 5> kShadowNames = {"none", "upper-left", "upper-right",
                                                     "lower-left", "lower-right"};

// The whole text must be a number. from_chars stops at the first non-digit, so "12abc" leaves p
// short of end and is refused. A leading '+' or space is refused too, and a value too large for
// int gives an error code. "-5" parses, so each caller checks its own range.
std::optional<int> parseInt(const std::string& text) {
    int v = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || p != end) return std::nullopt;
    return v;
}

// Each char is cast to unsigned char before tolower, since passing a negative char (a non-ASCII
// byte) to tolower is undefined.
std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

// A code outside 0..4 gives "none" instead of reading past the array.
const char* shadowPositionName(int position) {
    return position >= 0 && position < int(kShadowNames.size()) ? kShadowNames[position] : "none";
}

// Action precedence: --help always wins and --version overrides everything but help. --list,
// --make-frame and --contact-sheet each change only the default Frame action, while
// --check-library also overrides --list. So "--list --help" gives Help, and "--contact-sheet x
// --list" stays ContactSheet.
ParseResult parseArguments(const std::vector<std::string>& args) {
    CliOptions o;
    auto fail = [](std::string msg) { return ParseResult{std::nullopt, std::move(msg)}; };
    bool optionsEnded = false;
    // Set by --force, --name, --border, --inset and --picture-dpi, then checked after the loop
    // against the action actually chosen.
    bool newFrameOption = false;  // an option that only --make-frame takes
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        // Words that are not options become photos: anything after "--", an empty word, a word not
        // starting with '-', and a lone "-".
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            o.photos.push_back(arg);
            continue;
        }
        // After "--", a word such as "-photo.jpg" is kept as a photo name.
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // "--name=value" and "--name value" are both accepted; short options take the next word.
        std::string name = arg, value;
        // The "=" split applies only to words starting with "--", so "-j=4" keeps "-j=4" as its
        // name and is reported as an unknown option.
        bool inlineValue = false;
        if (arg.rfind("--", 0) == 0) {
            const size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                name = arg.substr(0, eq);
                value = arg.substr(eq + 1);
                inlineValue = true;
            }
        }
        // Consumes the next word by advancing i, so that word is not parsed again as an option. A
        // value that starts with '-' is still taken: "-o -x" sets the output to "-x". The call
        // fails only at the end of the list. An inline value, even an empty one from "--quality=",
        // counts as given.
        auto takeValue = [&]() -> bool {
            if (inlineValue) return true;
            if (i + 1 >= args.size()) return false;
            value = args[++i];
            return true;
        };
        // A flag must not carry "=value": "--strip=yes" and even "--strip=" are refused.
        auto flag = [&]() { return !inlineValue; };

        if (name == "--help" || name == "-h") {
            if (!flag()) return fail("option " + name + " takes no value");
            o.action = Action::Help;
        } else if (name == "--version") {
            if (!flag()) return fail("option " + name + " takes no value");
            // Help keeps priority however late --version comes.
            if (o.action != Action::Help) o.action = Action::Version;
        } else if (name == "--list") {
            if (!flag()) return fail("option " + name + " takes no value");
            // Only the default action is replaced, so --list never hides help, version or another
            // action already chosen.
            if (o.action == Action::Frame) o.action = Action::List;
        } else if (name == "--check-library") {
            if (!flag()) return fail("option " + name + " takes no value");
            // Overrides List as well, so "--list --check-library" checks the library.
            if (o.action == Action::Frame || o.action == Action::List) o.action = Action::CheckLibrary;
        } else if (name == "--strip") {
            if (!flag()) return fail("option " + name + " takes no value");
            o.strip = true;
        } else if (name == "--skip-existing" || name == "--quiet" || name == "-q" || name == "--null" ||
                   name == "-0") {
            if (!flag()) return fail("option " + name + " takes no value");
            (name == "--skip-existing" ? o.skipExisting : name == "--null" || name == "-0" ? o.nullNames : o.quiet) =
                true;
        } else if (name == "--shard" || name == "--shard-count") {
            if (!takeValue() || value.empty()) return fail("option " + name + " needs a value");
            if (name == "--shard-count") {
                const auto v = parseInt(value);
                // "0", "-2" and "x" are refused. A count of 0 in shardCount means the option was
                // not given.
                if (!v || *v < 1) return fail("--shard-count must be a whole number from 1 up, not \"" + value + "\"");
                o.shardCount = *v;
            } else {
                // K/N is checked here; "env" when the variables are read.
                if (value != "env" && !parseShard(value))
                    return fail("--shard must be K/N with 1 <= K <= N, or env, not \"" + value + "\"");
                o.shard = value;
            }
        } else if (name == "--lossless") {
            if (!flag()) return fail("option " + name + " takes no value");
            o.lossless = true;
        } else if (name == "--quality") {
            if (!takeValue()) return fail("option " + name + " needs a value");
            const auto v = parseInt(value);
            // "--quality=95" and "--quality 95" both pass; 0 and 101 fail.
            if (!v || *v < 1 || *v > 100) return fail("--quality must be a whole number from 1 to 100, not \"" + value + "\"");
            o.quality = *v;
        } else if (name == "--no-flatten") {
            if (!flag()) return fail("option " + name + " takes no value");
            o.flatten = false;
        } else if (name == "--force") {
            if (!flag()) return fail("option " + name + " takes no value");
            o.force = true;
            newFrameOption = true;
        } else if (name == "--make-frame" || name == "--name" || name == "--border" || name == "--inset" ||
                   name == "--picture-dpi") {
            if (!takeValue() || value.empty()) return fail("option " + name + " needs a value");
            // --make-frame on its own does not set the flag. The other options here mark the run
            // as needing --make-frame, which is checked after the loop.
            newFrameOption = newFrameOption || name != "--make-frame";
            if (name == "--make-frame") {
                o.makeFramePicture = value;
                // As with --list, an action other than Frame already set is kept.
                if (o.action == Action::Frame) o.action = Action::MakeFrame;
            } else if (name == "--name") {
                const size_t slash = value.find('/');
                // Split at the first slash: "Wood/Oak" gives group "Wood" and name "Oak", and
                // "A/B/C" gives group "A" and name "B/C". "/Oak", "Wood/" and "Wood" are refused.
                if (slash == std::string::npos || slash == 0 || slash + 1 == value.size())
                    return fail("--name must be GROUP/NAME, not \"" + value + "\"");
                o.newFrameGroup = value.substr(0, slash);
                o.newFrameName = value.substr(slash + 1);
            } else {
                const auto v = parseInt(value);
                // Ranges: --inset 0 to 500, --border 1 to 65535, --picture-dpi 10 to 4800. Their
                // defaults (-1, -1 and 300) are never reached from the command line.
                const int lowest = name == "--inset" ? 0 : name == "--border" ? 1 : 10;
                const int highest = name == "--inset" ? 500 : name == "--border" ? 65535 : 4800;
                if (!v || *v < lowest || *v > highest)
                    return fail(name + " must be a whole number from " + std::to_string(lowest) + " to " +
                                std::to_string(highest) + ", not \"" + value + "\"");
                (name == "--inset" ? o.inset : name == "--border" ? o.border : o.pictureDpi) = *v;
            }
        } else if (isMatOption(name)) {
            // Whether a mat option is a flag or takes a value, and how the value is read into o,
            // is decided in mat_options. Their cross-checks run after the loop.
            if (!matOptionTakesValue(name)) {
                if (!flag()) return fail("option " + name + " takes no value");
            } else if (!takeValue() || value.empty()) {
                return fail("option " + name + " needs a value");
            }
            if (const Status st = readMatOption(name, value, o); !st) return fail(st.reason());
        } else if (name == "--contact-sheet") {
            if (!takeValue() || value.empty()) return fail("--contact-sheet needs an output file");
            o.contactSheet = value;
            if (o.action == Action::Frame) o.action = Action::ContactSheet;
        } else if (name == "--frame" || name == "--library" || name == "--dpi" || name == "--scale" ||
                   name == "--shadow" || name == "--depth" || name == "--shadow-color" ||
                   name == "--background" || name == "-o" || name == "--output" || name == "-j" ||
                   name == "--jobs" || name == "--files-from" || name == "--report") {
            // The value may be empty here, and each branch below decides whether empty is allowed.
            // For --dpi, --depth and -j an empty value fails in parseInt.
            if (!takeValue()) return fail("option " + name + " needs a value");
            if (name == "--files-from") {
                if (value.empty()) return fail("--files-from needs a file (- for standard input)");
                o.filesFrom = value;
            } else if (name == "--report") {
                // "json" is the only report format and the match is case-sensitive.
                if (value != "json") return fail("--report must be json, not \"" + value + "\"");
                o.reportJson = true;
            } else if (name == "--frame") {
                if (value.empty()) return fail("--frame needs a frame");
                o.frame = value;
            } else if (name == "--library") {
                if (value.empty()) return fail("--library needs a folder");
                o.library = value;
            } else if (name == "--dpi") {
                const auto v = parseInt(value);
                // Only the two DPI sets of the library are accepted.
                if (!v || (*v != 150 && *v != 300)) return fail("--dpi must be 150 or 300, not \"" + value + "\"");
                o.framing.setDpi = *v;
            } else if (name == "--scale") {
                std::string s = value;
                // "75%" and "75" both pass and are stored as the fraction 0.75. A lone "%" becomes
                // empty and is refused.
                if (!s.empty() && s.back() == '%') s.pop_back();
                const auto v = parseInt(s);
                if (!v || (*v != 100 && *v != 75 && *v != 50 && *v != 25))
                    return fail("--scale must be 100, 75, 50 or 25, not \"" + value + "\"");
                o.framing.scale = *v / 100.0;
            } else if (name == "--shadow") {
                // Matched without regard to case, so "Lower-Right" gives code 4.
                const std::string s = lower(value);
                int found = -1;
                for (size_t k = 0; k < kShadowNames.size(); ++k)
                    if (s == kShadowNames[k]) found = int(k);
                if (found < 0)
                    return fail("--shadow must be none, upper-left, upper-right, lower-left or "
                                "lower-right, not \"" + value + "\"");
                o.framing.shadow.position = found;
            } else if (name == "--depth") {
                const auto v = parseInt(value);
                if (!v || *v < 1 || *v > 25) return fail("--depth must be a whole number from 1 to 25, not \"" + value + "\"");
                o.framing.shadow.depth = *v;
            } else if (name == "--shadow-color" || name == "--background") {
                const auto c = mw::parseColor(value);
                if (!c)
                    return fail(name + ": unknown colour \"" + value +
                                "\" (use #RRGGBB or a name such as clWhite)");
                (name == "--background" ? o.framing.background : o.framing.shadow.color) = *c;
            } else if (name == "-o" || name == "--output") {
                if (value.empty()) return fail(name + " needs a file or folder");
                o.output = value;
            } else {
                // This last branch handles -j and --jobs. The default 0, meaning one job per core,
                // cannot be given on the command line.
                const auto v = parseInt(value);
                if (!v || *v < 1 || *v > 256) return fail(name + " must be a whole number from 1 to 256, not \"" + value + "\"");
                o.jobs = *v;
            }
        } else if (name == "--paper") {
            if (!takeValue() || value.empty()) return fail("option " + name + " needs a value");
            const Result<PaperSize> paper = parsePaperSize(value);
            if (!paper) return fail("--paper: " + paper.reason());
            // A parsed size without a positive height is refused here, so --paper needs both sides
            // or a paper name.
            if (paper->heightMm <= 0)
                return fail("--paper needs a width and a height, such as 8x10in, or a name (A4), not \"" + value + "\"");
            o.paper = *paper;
        } else {
            return fail("unknown option " + name + " (see --help)");
        }
    }
    // Checks that need every option are done from here on, once the loop has finished.
    if (o.action == Action::MakeFrame) {
        if (o.newFrameName.empty()) return fail("--make-frame needs --name GROUP/NAME");
        if (!o.photos.empty()) return fail("--make-frame takes no photos");
    } else if (newFrameOption) {
        // Reached when the action is not MakeFrame, whether --make-frame was never given or
        // another action took precedence over it.
        return fail("--name, --border, --inset, --picture-dpi and --force go with --make-frame");
    }
    if (const Status st = checkMatOptions(o); !st) return fail(st.reason());
    // Only the positional photos count; --files-from names are not included.
    if (o.action == Action::ContactSheet && o.photos.size() != 1)
        return fail("--contact-sheet takes exactly one photo");
    if (o.shardCount > 0 && o.shard != "env") return fail("--shard-count goes with --shard env");
    // The output must end in ".pdf" in any case: "out.PDF" passes. An empty output (each result
    // beside its photo) fails, because it has fewer than 4 characters.
    if (o.paper.widthMm > 0 && (o.output.size() < 4 || lower(o.output.substr(o.output.size() - 4)) != ".pdf"))
        return fail("--paper is the page of a PDF output: give -o FILE.pdf");
    // Only the framing action needs photos and a frame. --list, --help and the other actions run
    // without them.
    if (o.action == Action::Frame) {
        if (o.photos.empty() && o.filesFrom.empty()) return fail("no photo given (see --help)");
        if (o.frame.empty()) return fail("no frame given: use --frame (see --list for the library)");
    }
    return ParseResult{std::move(o), {}};
}

std::string versionText() { return std::string("mountwell-frame ") + MW_VERSION + "\n"; }

namespace {

// "jpg jpeg png" wrapped to lines of at most `width` characters after `indent` spaces.
std::string wrapped(const std::string& words, size_t indent, size_t width) {
    // Greedy wrap: a word goes onto the current line while indent + line + space + word stays
    // within width. With indent 4 and width 94, a line holds at most 90 characters of words.
    std::string out, line;
    size_t from = 0;
    while (from < words.size()) {
        size_t to = words.find(' ', from);
        if (to == std::string::npos) to = words.size();
        const std::string word = words.substr(from, to - from);
        // The !line.empty() test puts a word longer than the width alone on its own line instead
        // of looping forever.
        if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
            out += std::string(indent, ' ') + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        // Steps past the space. After the last word, to is words.size(), so from ends one past the
        // end and the loop stops.
        from = to + 1;
    }
    if (!line.empty()) out += std::string(indent, ' ') + line + "\n";
    return out;
}

} // namespace

// The format lists come from the format table, so the help shows whatever extensions the build can
// read and write.
std::string helpText() {
    return usageText() + "\nFormats, by extension:\n  read:\n" + wrapped(mw::readableExtensions(), 4, 94) +
           "  written:\n" + wrapped(mw::writableExtensions(), 4, 94);
}

std::string usageText() {
    return R"(Usage: mountwell-frame [options] PHOTO...
       mountwell-frame --make-frame PICTURE --name GROUP/NAME [options]

Puts a frame from the frame library around each photo and saves the result flattened onto
the background colour, as the desktop program's Save As does.

Frame:
  --frame FRAME       a thumbnail (.../Wood/Oak_thumb.jpg), a frame file (.../Wood/Oak_thumb.png)
                      or GROUP/NAME looked up in the library (Wood/Oak)
  --library DIR       use this frame library folder alone (default: "frames/" beside the
                      program; else your own frames in $XDG_DATA_HOME/mountwell/frames/
                      (~/.local/share/mountwell/frames/) over the installed library in
                      <prefix>/share/mountwell/frames/, yours winning where names collide)
  --dpi 150|300       DPI set of the library used for GROUP/NAME and --list (default 150)
  --scale 100|75|50|25
                      size of the frame pieces in percent (default 100)
  --list              print the frames of the library for the DPI set as GROUP/NAME lines
  --check-library     check every frame of both DPI sets and print one line per fault
                      (GROUP/NAME: what is wrong); exit status 1 when any is found
  --contact-sheet OUT PHOTO
                      write one picture with PHOTO tried on in every frame of the DPI set,
                      captioned GROUP/NAME (uses --library, --dpi and --scale)

New frame:
  --make-frame PICTURE --name GROUP/NAME
                      make a library frame from a picture of a whole frame whose opening is
                      transparent or one plain colour, and add it to both DPI sets of the
                      library (the group is made when missing)
  --border PX         width of the frame's ring in the picture (default: found in the picture)
  --inset PX          the photo's inset from the frame's outer edge, in pixels of the picture
                      (default: none)
  --picture-dpi N     the resolution the picture was made for, 10 to 4800 (default 300); the
                      other DPI set gets the pieces resampled
  --force             replace a frame of that name in the group

Mat and print size:
  --mat WIDTH[mm|px][,COLOUR]
                      a mat of this visible width round the photo, inside the frame (mm at
                      the print resolution below; default colour off-white)
  --mat2 REVEAL[mm|px],COLOUR
                      a second, inner mat showing REVEAL round the photo
  --mat-bevel WIDTH[mm|px]
                      the light bevel of the mat's cut (default 1.5mm; 0 for none)
  --mat-bottom EXTRA[mm|px]
                      make the mat's bottom border wider by EXTRA
  --keep-proportions  under a frame with inset offsets, scale the photo evenly and crop the
                      excess from both sides instead of squeezing it
  --dpi-out N         the resolution recorded in the output (default: the DPI set times the
                      scale, at which the frame's pieces print at their true size)
  --print-size SIZE   resample the photo to this size on paper before framing: 10x8in,
                      30x20cm, 300mm (the long side), A4; both sides crop the photo evenly to
                      that shape; original (default) keeps its pixels
  --outer-size SIZE   make the framed picture exactly this size on paper (8x10in, A4, 30x40cm):
                      the mat, or a card of the background colour, fills between photo and
                      frame; a photo too large is fitted down
  --around            lay the frame round the photo instead of over its edges, so all of the
                      photo stays in sight

Shadow and background:
  --shadow POS        none, upper-left, upper-right, lower-left or lower-right (default none);
                      a shadow makes the picture 2 x depth + 20 pixels wider and higher
  --depth N           shadow offset in pixels, 1 to 25 (default 5)
  --shadow-color C    shadow colour (default black)
  --background C      colour under transparent parts of the result (default white)
                      Colours: #RRGGBB, an identifier such as clWhite or clSkyBlue, or a
                      colour name of the options window such as "Sky Blue 2".

Output:
  -o PATH             with one photo: the output file, or a folder to write into;
                      with several photos: the folder to write into (created when missing).
                      The file type follows the extension (see "Formats" below).
                      Without -o each result goes beside its photo.
                      Names made for you: PHOTO's base name + "_framed.jpg"
                      (+ "_framed.png" with --no-flatten).
                      A .pdf output is one page of the picture's print size (its pixels at
                      the resolution recorded, see --dpi-out) holding the JPEG that a .jpg
                      output would be, and the photo's colour profile.
  --paper SIZE        with a .pdf output: the page is this paper, the picture centred on it
                      at its print size; A5, A4, A3, Letter, or WIDTHxHEIGHT in mm, cm or in
                      (5x7in, 8x10in, 11x14in, 16x20in, 30x40cm, 40x50cm), turned to landscape
                      for a picture wider than tall. A picture larger than the paper is
                      refused, never scaled.
  --quality N         quality of JPEG, WebP, AVIF and JPEG XL outputs, 1 to 100 (default 90)
  --lossless          write WebP, AVIF and JPEG XL outputs lossless
  --no-flatten        keep the transparency (shadow, opening) instead of flattening onto the
                      background; needs a .png or .tif output
  --strip             leave out the photo's camera data (EXIF, XMP, IPTC), which .jpg, .png
                      and .tif outputs otherwise keep, with the orientation set upright and
                      the size of the framed picture. A colour profile is always kept, and
                      the frame's colours are converted into it.
  -j N                frame N photos at a time (default: one per processor core)
  --files-from FILE   read more photos from FILE, one name per line (- for standard input),
                      after those given as arguments
  -0, --null          --files-from names end with a NUL byte (as find -print0 writes
                      them), so a name may hold a line break
  --report json       print one JSON line per photo on standard output as it finishes:
                      input, output, size (bytes written), ms (time taken), print_mm (the
                      printed width and height at the recorded resolution), error (null
                      unless failed) and status (written, skipped or failed); then one
                      {"summary":{...}} line with the counts and the wall time
  --skip-existing     pass over a photo whose output is there and whole (a JPEG or PNG
                      that ends with its end marker, another format that decodes); an
                      empty or cut-short output is made again
  --shard K/N         frame only the photos whose place in the whole list (arguments, then
                      --files-from) is K-1 modulo N: N runs with K = 1..N frame each photo once
  --shard env         K and N from SLURM_ARRAY_TASK_ID (less SLURM_ARRAY_TASK_MIN) and
                      SLURM_ARRAY_TASK_COUNT, or JOB_COMPLETION_INDEX with --shard-count N
  -q, --quiet         no progress line on a terminal

  --help              show this text
  --version           show the version

An input photo is never overwritten: a photo whose output would replace an input photo of the
run is refused. The exit status is 0 when every photo was written or skipped, 1 when any
failed (the others are still done) and 2 for a usage error.
)";
}

} // namespace mw::cli
