#pragma once
// The batch tool's --report json: one line per photo, so that a job runner splitting a large
// batch across machines can check every photo afterwards with any JSON reader.
#include <cstdint>
#include <string>

namespace mw::cli {

enum class PhotoStatus { Written, Skipped, Failed };

struct PhotoReport {
    std::string input;
    std::string output;
    uint64_t size = 0;   // bytes written; 0 when nothing was
    int64_t ms = 0;      // time taken for this photo
    std::string error;   // empty unless it failed
    PhotoStatus status = PhotoStatus::Written;
    // The printed size in millimetres at the recorded resolution; left out when 0.
    double printWidthMm = 0.0, printHeightMm = 0.0;
    std::string warning;  // said on standard error and, when set, as "warning" in the line
};

// {"input":"...","output":"...","size":N,"ms":N,"print_mm":[W,H],"warning":"...",
// "error":null|"...","status":"written"|"skipped"|"failed"} without a line break; print_mm
// (one decimal) only for a written output, warning only when there is one.
std::string reportLine(const PhotoReport& report);

// {"summary":{"written":N,"skipped":N,"failed":N,"seconds":S}}: the last line of a batch that
// ran to its end.
std::string summaryLine(int written, int skipped, int failed, double seconds);

// A JSON string literal: quotes, backslashes and control characters escaped; other bytes as
// they are (file names are taken as UTF-8).
std::string jsonString(const std::string& text);

} // namespace mw::cli
