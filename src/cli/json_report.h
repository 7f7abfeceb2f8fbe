#pragma once
// The batch tool's --report json: one line per photo, so that a job runner splitting a large
// batch across machines can check every photo afterwards with any JSON reader.
#include <cstdint>
#include <string>

namespace mw::cli {

struct PhotoReport {
    std::string input;
    std::string output;
    uint64_t size = 0;   // bytes written; 0 when nothing was
    int64_t ms = 0;      // time taken for this photo
    std::string error;   // empty when the output was written
    // The printed size in millimetres at the recorded resolution; left out when 0.
    double printWidthMm = 0.0, printHeightMm = 0.0;
};

// {"input":"...","output":"...","size":N,"ms":N,"print_mm":[W,H],"error":null|"..."} without
// a line break; print_mm (one decimal) only for a written output.
std::string reportLine(const PhotoReport& report);

// A JSON string literal: quotes, backslashes and control characters escaped; other bytes as
// they are (file names are taken as UTF-8).
std::string jsonString(const std::string& text);

} // namespace mw::cli
