/*
 * Tallies finished photos by status and prints each warning and failure on stderr. With JSON on,
 * it writes one report line per photo to stdout. On a terminal it keeps a single progress line on
 * stderr, erased before any message and redrawn at most every 100 ms. Every public call holds the
 * mutex, so counts and the line stay consistent across callers. end() erases the line and, with
 * JSON on, adds the summary.
 */
#include "cli/batch_reporter.h"

#include <cmath>
#include <cstdio>
#include <ostream>

namespace mw::cli {
namespace {

// The line is redrawn at most ten times a second: a terminal over ssh should not carry more.
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

} // namespace

// The rate is done/seconds, and the time left is (total - done)/rate, rounded. For example, 10 of
// 40 photos after 5 s gives "10 of 40 photos, 2.0 photos/s, 0:15 left". With nothing done, or no
// time passed, only the count is shown, which avoids dividing by zero.
std::string progressText(int done, int total, double seconds) {
    std::string text = std::to_string(done) + " of " + std::to_string(total) + " photos";
    if (done > 0 && seconds > 0) {
        const double rate = done / seconds;
        const long left = std::lround((total - done) / rate);
        char buf[96];
        std::snprintf(buf, sizeof buf, ", %.1f photos/s, %ld:%02ld left", rate, left / 60, left % 60);
        text += buf;
    }
    return text;
}

BatchReporter::BatchReporter(std::ostream& out, std::ostream& err, int total, bool progress, bool json,
                             Clock::time_point started)
    : m_out(out), m_err(err), m_total(total), m_progress(progress && total > 1), m_json(json), m_started(started) {}

void BatchReporter::photoDone(const PhotoReport& report) {
    std::lock_guard lock(m_mutex);
    switch (report.status) {
    case PhotoStatus::Written:
        ++m_counts.written;
        if (!report.warning.empty()) {
            // The progress line is erased first, so the message starts at the left edge on a line
            // of its own.
            clearLine();
            m_err << "mountwell-frame: " << report.input << ": " << report.warning << "\n";
            m_err.flush();
        }
        break;
    case PhotoStatus::Skipped: ++m_counts.skipped; break;
    case PhotoStatus::Failed:
        ++m_counts.failed;
        clearLine();
        m_err << "mountwell-frame: " << report.input << ": " << report.error << "\n";
        m_err.flush();
        break;
    }
    if (m_json) {
        m_out << reportLine(report) << "\n";
        m_out.flush();
    }
    const auto now = Clock::now();
    // Always after a message, which erased the line; else no sooner than the interval.
    if (!m_lineShown || now - m_lastDrawn >= kRedrawEvery) drawLine(now);
}

void BatchReporter::end() {
    std::lock_guard lock(m_mutex);
    clearLine();
    m_err.flush();
    if (m_json) {
        const double seconds = std::chrono::duration<double>(Clock::now() - m_started).count();
        m_out << summaryLine(m_counts.written, m_counts.skipped, m_counts.failed, seconds) << "\n";
    }
    m_out.flush();
}

BatchCounts BatchReporter::counts() const {
    std::lock_guard lock(m_mutex);
    return m_counts;
}

// The carriage return and the ANSI erase-to-end-of-line sequence wipe the drawn line. Nothing is
// written when no line is shown.
void BatchReporter::clearLine() {
    if (!m_lineShown) return;
    m_err << "\r\x1b[K";
    m_lineShown = false;
}

void BatchReporter::drawLine(Clock::time_point now) {
    if (!m_progress) return;
    // Done counts every status, so skipped and failed photos advance the progress line as well.
    const int done = m_counts.written + m_counts.skipped + m_counts.failed;
    std::string text = progressText(done, m_total, std::chrono::duration<double>(now - m_started).count());
    if (m_counts.failed) text += " (" + std::to_string(m_counts.failed) + " failed)";
    m_err << "\r\x1b[K" << text;
    m_err.flush();
    m_lineShown = true;
    m_lastDrawn = now;
}

} // namespace mw::cli
