#pragma once
// How a photo reaches the window: the command line, the photo remembered from the last run,
// File > Open, a recent file and a drop all come through open(); the photo is read on another
// thread (or taken from the start-up read-ahead), becomes the document's photo on this thread,
// and photoArrived() lets the window show it. Paste and the synchronous read of tests and
// benchmarks come through supersede() and readNow().
#include "workspace/photo_document.h"
#include "workspace/photo_prefetch.h"

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace mw {

class BackgroundOpen;
class DesktopServices;

class PhotoOpener : public QObject {
    Q_OBJECT
public:
    using Arrived = std::function<void(const Status&)>;

    // `window` parents the message boxes `desktop` shows.
    PhotoOpener(PhotoDocument& document, const DesktopServices& desktop, QWidget* window);

    // Starts reading a photo the start-up work will open (empty: none).
    void readAhead(const QString& path) { m_prefetch.start(path); }
    // What the start-up work did not take.
    void dropReadAhead() { m_prefetch.clear(); }

    // Reads `path` on another thread; once the photo (if any) is the document's and shown,
    // `arrived` gets the read's outcome, on this thread. A file that cannot be opened throws
    // now, to the command that asked. A newer open replaces one under way.
    void open(const QString& path, Arrived arrived = {});
    // The same for a command: a photo that does not decode is told in a box and the previous
    // photo stays; `opened` runs only when it was read.
    void openReporting(const QString& path, std::function<void()> opened = {});
    // Reads on this thread (tests, benchmarks). False, after the box, when nothing was read.
    bool readNow(const QString& path);
    // A photo came another way (a paste): the one being read is dropped.
    void supersede();
    // A photo is being read and has not reached the document yet.
    bool pending() const;

signals:
    // A photo became the document's: the window shows it.
    void photoArrived();
    // An open started, ended or was dropped.
    void pendingChanged();
    // A read was delivered (whatever came of it).
    void readEnded();
    // A photo came another way: what waited for the photo being read is of no use now.
    void superseded();

private:
    bool tellFailure(const Status& outcome);

    PhotoDocument& m_document;
    const DesktopServices& m_desktop;
    QWidget* m_window;
    BackgroundOpen* m_reading;
    PhotoPrefetch m_prefetch;  // the photos the start-up work opens, read meanwhile
};

} // namespace mw
