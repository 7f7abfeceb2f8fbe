#pragma once
// The program's handler boundary, its message boxes and the wait cursor.
//
// Every command runs inside guarded(): an exception that escapes it ends the command and is
// shown to the user in one message box titled with the application title, with an OK button.
// The message boxes themselves are in settings/ui/message_box.h.
#include "imaging/status.h"
#include "settings/ui/desktop_services.h"

#include <QMessageBox>
#include <QString>

#include <exception>
#include <utility>

class QWidget;

namespace mw {

// The words shown for an exception that ended a command.
QString describeException(std::exception_ptr error);
// What the boundary shows for an exception that ended a command.
void reportException(const DesktopServices& desktop, QWidget* parent, std::exception_ptr error);
// The same box for a command the core refused (a failed Status).
void reportFailure(const DesktopServices& desktop, QWidget* parent, const Status& failure);

// Runs one command; an escaping exception is shown instead of tearing the program down.
template <class F>
void guarded(const DesktopServices& desktop, QWidget* parent, F&& command)
{
    try {
        std::forward<F>(command)();
    } catch (...) {
        // The command boundary: a fault or a file error ends this command, not the program.
        reportException(desktop, parent, std::current_exception());
    }
}

// The hourglass for a long operation, restored however the operation ends.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace mw
