#pragma once
// The batch tool's mat and print options: --mat, --mat2, --mat-bevel, --mat-bottom,
// --keep-proportions, --dpi-out, --print-size, --outer-size and --around, read into the
// command line's options.
#include "compose/mat.h"

#include <string>

namespace mw::cli {

struct CliOptions;

// True for the names this file reads (each takes a value but --keep-proportions and --around).
bool isMatOption(const std::string& name);
bool matOptionTakesValue(const std::string& name);

// Reads one of them into `options`; a value that does not read fails, worded for the user.
Status readMatOption(const std::string& name, const std::string& value, CliOptions& options);

// The options' combination checked once all are read (the mat's parts need a mat).
Status checkMatOptions(const CliOptions& options);

} // namespace mw::cli
