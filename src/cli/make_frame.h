#pragma once
// mountwell-frame --make-frame PICTURE --name GROUP/NAME: a new library frame from a picture of
// a whole frame (see framelib/frame_maker.h), written into both DPI sets of the library.
#include "cli/batch.h"
#include "cli/cli_options.h"

namespace mw::cli {

// Exit status: 0 made, 1 refused or not written (the reason on stderr).
int runMakeFrame(const CliOptions& options, const Environment& env);

} // namespace mw::cli
