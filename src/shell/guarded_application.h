#pragma once
// The program's QApplication with a last resort: an exception that escapes an event handler (a
// paint that runs out of memory on a 24 MP picture, a fault in a slot) is reported in the
// program's message box once the handler has unwound, and the program goes on.
#include "settings/ui/desktop_services.h"

#include <QApplication>
#include <QString>

namespace mw {

class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Where the report goes; the real desktop unless a test answers it.
    void setDesktop(DesktopServicesPtr desktop);

    // How many exceptions have reached the last resort (for tests and diagnostics).
    int escapedCount() const { return m_escaped; }

private:
    void reportLater(const QString& text);

    DesktopServicesPtr m_desktop;
    int m_escaped = 0;
    bool m_reportQueued = false;
};

} // namespace mw
