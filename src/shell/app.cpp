#include "shell/app.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>

#include <new>
#include <stdexcept>

namespace mw {

namespace {

UrlOpener& urlOpener()
{
    static UrlOpener opener;
    return opener;
}

} // namespace

void setUrlOpener(UrlOpener opener)
{
    urlOpener() = std::move(opener);
}

bool openUrl(const QUrl& url)
{
    if (const UrlOpener& opener = urlOpener())
        return opener(url);
    return QDesktopServices::openUrl(url);
}

void reportException(QWidget* parent, std::exception_ptr error)
{
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        text = QStringLiteral("Out of memory.");
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("An unexpected error ended the command.");
    }
    showMessage(parent, QMessageBox::Critical, text);
}

void reportFailure(QWidget* parent, const Status& failure)
{
    showMessage(parent, QMessageBox::Critical, QString::fromStdString(failure.reason()));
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
