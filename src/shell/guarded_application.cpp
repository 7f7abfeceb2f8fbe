#include "shell/guarded_application.h"

#include "shell/app.h"

#include <QTimer>

#include <cstdio>
#include <exception>

namespace mw {

GuardedApplication::GuardedApplication(int& argc, char** argv)
    : QApplication(argc, argv), m_desktop(systemDesktop())
{
}

void GuardedApplication::setDesktop(DesktopServicesPtr desktop)
{
    m_desktop = desktop ? std::move(desktop) : systemDesktop();
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // The window's error boundary: whatever escapes an event handler ends that handler only.
        reportLater(describeException(std::current_exception()));
    }
    return false;
}

void GuardedApplication::reportLater(const QString& text)
{
    ++m_escaped;
    std::fprintf(stderr, "mountwell: %s\n", qPrintable(text));
    // Shown from the event loop, not from inside the handler that failed (which may be a
    // paint); one box at a time, however often the failing event comes back meanwhile.
    if (m_reportQueued)
        return;
    m_reportQueued = true;
    QTimer::singleShot(0, this, [this, text] {
        m_desktop->showMessage(activeWindow(), QMessageBox::Critical, text);
        m_reportQueued = false;
    });
}

} // namespace mw
