/*
 * Turns an exception that ended a command into a critical message box, shows a failed Status the
 * same way, and holds the wait cursor for the life of a scope.
 */
#include "shell/app.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>

#include <new>
#include <stdexcept>

namespace mw {

QString describeException(std::exception_ptr error)
{
    // Part of the command boundary: rethrown only to be put into words.
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Out of memory.");
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("An unexpected error ended the command.");
    }
}

void reportException(const DesktopServices& desktop, QWidget* parent, std::exception_ptr error)
{
    desktop.showMessage(parent, QMessageBox::Critical, describeException(error));
}

void reportFailure(const DesktopServices& desktop, QWidget* parent, const Status& failure)
{
    desktop.showMessage(parent, QMessageBox::Critical, QString::fromStdString(failure.reason()));
}

WaitCursor::WaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    QApplication::restoreOverrideCursor();
}

} // namespace mw
