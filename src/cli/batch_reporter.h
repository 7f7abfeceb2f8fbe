#pragma once
// What a batch tells while it runs: a message per failed photo and the progress line on
// stderr, the --report json lines on stdout. Workers call it from several threads; one lock
// keeps the lines whole.
#include "cli/json_report.h"

#include <chrono>
#include <iosfwd>
#include <mutex>

namespace mw::cli {

struct BatchCounts {
    int written = 0;
    int skipped = 0;
    int failed = 0;
};

class BatchReporter {
public:
    using Clock = std::chrono::steady_clock;

    // `progress`: draw the progress line (stderr is a terminal and no --quiet); `json`: write
    // the report lines to `out`.
    // `started`: when the batch began, for the wall time and the rate.
    BatchReporter(std::ostream& out, std::ostream& err, int total, bool progress, bool json,
                  Clock::time_point started = Clock::now());

    // One photo's end. Its report line goes out and is flushed at once, so the report of a
    // killed run is whole up to its last line.
    void photoDone(const PhotoReport& report);
    // Erases the progress line; with --report json, the summary line with the wall time since
    // the reporter was made.
    void end();

    BatchCounts counts() const;

private:
    void clearLine();
    void drawLine(Clock::time_point now);

    std::ostream& m_out;
    std::ostream& m_err;
    const int m_total;
    const bool m_progress;
    const bool m_json;
    const Clock::time_point m_started;
    Clock::time_point m_lastDrawn{};
    BatchCounts m_counts;
    bool m_lineShown = false;
    mutable std::mutex m_mutex;
};

// "12 of 400 photos, 35.2 photos/s, 0:11 left" (no rate or time left before the first photo).
std::string progressText(int done, int total, double seconds);

} // namespace mw::cli
