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
};

// {"input":"...","output":"...","size":N,"ms":N,"error":null|"..."} without a line break.
std::string reportLine(const PhotoReport& report);

// A JSON string literal: quotes, backslashes and control characters escaped; other bytes as
// they are (file names are taken as UTF-8).
std::string jsonString(const std::string& text);

} // namespace mw::cli
