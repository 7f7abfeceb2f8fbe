/*
 * Builds the JSON report lines by hand with string concatenation. jsonString escapes every text
 * field, printSize adds the optional print_mm pair, and reportLine and summaryLine join fixed keys
 * in a fixed order, so each result is one JSON object with no line break in it.
 */
#include "cli/json_report.h"

#include <cstdio>

namespace mw::cli {

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    // Each byte is taken as unsigned, so bytes of 0x80 and above, such as parts of UTF-8
    // sequences, fail the c < 0x20 test and pass through unchanged.
    for (const unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += char(c);
            }
        }
    }
    return out + "\"";
}

namespace {

std::string printSize(const PhotoReport& r) {
    // The negated test also drops NaN sizes, since every comparison with NaN is false.
    if (!(r.printWidthMm > 0 && r.printHeightMm > 0)) return {};
    char buf[64];
    std::snprintf(buf, sizeof buf, ",\"print_mm\":[%.1f,%.1f]", r.printWidthMm, r.printHeightMm);
    return buf;
}

} // namespace

std::string reportLine(const PhotoReport& r) {
    return "{\"input\":" + jsonString(r.input) + ",\"output\":" + jsonString(r.output) +
           ",\"size\":" + std::to_string(r.size) + ",\"ms\":" + std::to_string(r.ms) + printSize(r) +
           (r.warning.empty() ? std::string() : ",\"warning\":" + jsonString(r.warning)) +
           ",\"error\":" + (r.error.empty() ? std::string("null") : jsonString(r.error)) + ",\"status\":\"" +
           (r.status == PhotoStatus::Written   ? "written"
            : r.status == PhotoStatus::Skipped ? "skipped"
                                               : "failed") +
           "\"}";
}

std::string summaryLine(int written, int skipped, int failed, double seconds) {
    char wall[32];
    // Seconds with three decimals: 1.5 prints as 1.500.
    std::snprintf(wall, sizeof wall, "%.3f", seconds);
    return "{\"summary\":{\"written\":" + std::to_string(written) + ",\"skipped\":" + std::to_string(skipped) +
           ",\"failed\":" + std::to_string(failed) + ",\"seconds\":" + wall + "}}";
}

} // namespace mw::cli
