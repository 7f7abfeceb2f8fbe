#include "shell/guarded_application.h"

#include "shell/app.h"

#include <QTimer>

#include <cstdio>
#include <exception>
#include <new>

namespace mw {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        reportLater(QStringLiteral("Out of memory."));
    } catch (const std::exception& e) {
        reportLater(QString::fromUtf8(e.what()));
    } catch (...) {
        reportLater(QStringLiteral("An unexpected error ended the command."));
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
        showMessage(activeWindow(), QMessageBox::Critical, text);
        m_reportQueued = false;
    });
}

} // namespace mw
