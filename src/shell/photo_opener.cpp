/*
 * Loads photos into the document, either in the background (open, openReporting) or at once
 * (readNow). A background read uses the start-up read-ahead for that path when there is one,
 * otherwise it decodes the file; the result is adopted by the document when the read ends. readNow
 * first supersedes any background read, then adopts a prefetched photo or loads the file directly.
 * Failures are shown as warnings, and signals tell listeners about arrival, pending state and
 * supersession.
 */
#include "shell/photo_opener.h"

#include "settings/ui/desktop_services.h"
#include "shell/app.h"
#include "shell/background_open.h"

#include <QWidget>

#include <future>
#include <memory>

namespace mw {

PhotoOpener::PhotoOpener(PhotoDocument& document, const DesktopServices& desktop, QWidget* window)
    : QObject(window), m_document(document), m_desktop(desktop), m_window(window),
      m_reading(new BackgroundOpen(this))
{
}

void PhotoOpener::open(const QString& path, Arrived arrived)
{
    // A file that cannot be opened is told now, to the command that asked.
    PhotoDocument::checkReadable(path);
    // The start-up read-ahead may have the photo under way already.
    std::shared_ptr<std::future<DecodedPhoto>> readAhead;
    // The claimed future is moved out of the read-ahead and held through a shared pointer, since
    // std::future cannot be copied and the closure captures it by value.
    if (std::optional<std::future<DecodedPhoto>> claimed = m_prefetch.claim(path))
        readAhead = std::make_shared<std::future<DecodedPhoto>>(std::move(*claimed));
    m_reading->start(
        [path, readAhead] { return readAhead ? readAhead->get() : PhotoDocument::decodePhoto(path); },
        [this, arrived = std::move(arrived)](BackgroundOpen::Outcome read) {
            // Errors thrown here, including a rethrown read error, are reported by guarded; the
            // two signals below are emitted either way.
            guarded(m_desktop, m_window, [&] {
                if (read.error)
                    std::rethrow_exception(read.error);
                const Status outcome = m_document.adoptPhoto(std::move(*read.photo));
                // photoArrived only on success; the caller's callback receives the outcome either
                // way.
                if (bool(outcome))
                    emit photoArrived();
                if (arrived)
                    arrived(outcome);
            });
            emit pendingChanged();
            emit readEnded();
        });
    // Emitted right after starting, so listeners see the read as pending.
    emit pendingChanged();
}

void PhotoOpener::openReporting(const QString& path, std::function<void()> opened)
{
    open(path, [this, opened = std::move(opened)](const Status& outcome) {
        if (!bool(outcome))
            tellFailure(outcome);  // the previous photo stays
        else if (opened)
            opened();
    });
}

bool PhotoOpener::readNow(const QString& path)
{
    supersede();
    Status outcome = Status::ok();
    {
        // The wait cursor is scoped to the read alone, so it is gone before any warning box
        // appears.
        WaitCursor wait;
        if (std::optional<DecodedPhoto> read = m_prefetch.take(path))
            outcome = m_document.adoptPhoto(std::move(*read));
        else
            outcome = m_document.loadPhoto(path);
    }
    if (!tellFailure(outcome))
        return false;
    emit photoArrived();
    return true;
}

void PhotoOpener::supersede()
{
    m_reading->supersede();
    emit superseded();
    emit pendingChanged();
}

bool PhotoOpener::pending() const
{
    return m_reading->isRunning();
}

bool PhotoOpener::tellFailure(const Status& outcome)
{
    // True on success, so readNow can go on; false after the warning.
    if (bool(outcome))
        return true;
    // Missing or undecodable: the previous photo and view stay as they were.
    m_desktop.showMessage(m_window, QMessageBox::Warning, QString::fromStdString(outcome.reason()));
    return false;
}

} // namespace mw
