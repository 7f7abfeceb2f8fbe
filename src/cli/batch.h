#pragma once
// The work of mountwell-frame after parsing: find the frame, decide where every result goes,
// frame the photos (several at a time) and report.
#include "cli/cli_options.h"
#include "compose/batch/photo_batch.h"
#include "framelib/layered_library.h"
#include "imaging/image.h"
#include "imaging/status.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace mw::cli {

struct Environment {
    std::string programFolder;  // ends with "/"
    std::istream* in = nullptr;   // --files-from -
    std::ostream* out = nullptr;
    std::ostream* err = nullptr;
    bool progressLine = false;  // stderr is a terminal
    int cores = 1;
};

// Exit status: 0 all written or skipped, 1 some photo or the frame failed, 2 usage error.
int run(const CliOptions& options, const Environment& env);

// The program that draws --contact-sheet, beside the tool's other parts (lib/mountwell/).
std::string contactSheetProgram(const std::string& programFolder);

// The library for the options: --library alone, else the program's (a portable copy's own
// library, or the user's over the installed one).
FrameLibrary libraryFor(const CliOptions& options, const std::string& programFolder);

// --frame as a thumbnail, a frame file or GROUP/NAME (frame name or thumbnail stem, any case)
// in the library's "<dpi>dpi/" set: the thumbnail path with ".png". Also checks that all eight
// pieces exist.
Result<std::string> resolveFrame(const std::string& frameArg, const FrameLibrary& library, int dpi);

// Planning the outputs is the batch core's; the tool's tests and benchmarks name it here.
using mw::OutputPlan;
using mw::planOutputs;


} // namespace mw::cli
