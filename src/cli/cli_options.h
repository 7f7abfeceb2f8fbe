#pragma once
// Command line of mountwell-frame, parsed without touching the file system so that every
// option can be checked in isolation.
#include "compose/framing_choice.h"
#include "imaging/image.h"
#include "imaging/print_size.h"

#include <optional>
#include <string>
#include <vector>

namespace mw::cli {

enum class Action { Frame, List, Help, Version, ContactSheet, CheckLibrary, MakeFrame };

struct CliOptions {
    Action action = Action::Frame;
    std::vector<std::string> photos;
    std::string frame;           // as given: thumbnail path, frame file path or GROUP/NAME
    std::string library;         // empty: the program's library (the user's over the installed one)
    // --dpi (the DPI set), --scale, --shadow, --depth, --shadow-color, --background and the mat
    // options; the frame path is set once --frame is found in the library.
    FramingChoice framing;
    std::string output;          // empty: beside each photo
    bool flatten = true;
    bool strip = false;          // leave the photo's EXIF, XMP and IPTC out of the outputs
    int quality = 90;            // --quality N: JPEG, WebP, AVIF and JPEG XL outputs
    bool lossless = false;       // --lossless: WebP, AVIF and JPEG XL outputs keep every pixel
    int jobs = 0;                // 0: one per core
    std::string contactSheet;    // --contact-sheet OUT
    std::string filesFrom;       // --files-from FILE: more photos, one per line ("-": stdin)
    bool reportJson = false;     // --report json: one JSON line per photo on stdout
    bool nullNames = false;      // -0 / --null: --files-from names end with NUL, not a line break
    bool skipExisting = false;   // --skip-existing: pass over a photo whose output is whole
    bool quiet = false;          // --quiet: no progress line
    std::string shard;           // --shard K/N or "env"; empty: every photo
    int shardCount = 0;          // --shard-count N: the count beside JOB_COMPLETION_INDEX
    // --make-frame PICTURE --name GROUP/NAME: a new library frame from a picture of a whole frame.
    std::string makeFramePicture;
    std::string newFrameGroup, newFrameName;
    int border = -1;             // --border PX; -1: found in the picture
    int inset = -1;              // --inset PX; -1: none
    int pictureDpi = 300;        // --picture-dpi N
    bool force = false;          // --force: replace a frame of that name
    int dpiOut = 0;              // --dpi-out N; 0: the frame's own (printDotsPerInch())
    PaperSize paper;             // --paper NAME: a PDF output's page; width 0: the picture's size
};

struct ParseResult {
    std::optional<CliOptions> options;
    std::string error;  // set when options is empty
};

// args excludes the program name.
ParseResult parseArguments(const std::vector<std::string>& args);

std::string helpText();   // the usage, then the formats read and written
std::string usageText();  // the options alone
std::string versionText();

// Name of a shadow position code as the command line spells it ("lower-right").
const char* shadowPositionName(int position);

} // namespace mw::cli
