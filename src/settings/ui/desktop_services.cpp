/*
 * Implements the desktop services on the real desktop. Answers come from a modal message box,
 * addresses go to the system's URL handler, and the program folder is the executable's directory
 * with a slash added.
 */
#include "settings/ui/desktop_services.h"

#include <QCoreApplication>
#include <QDesktopServices>

namespace mw {

QMessageBox::StandardButton DesktopServices::answer(QWidget* parent, const MessageRequest& request,
                                                    QMessageBox::StandardButton defaultButton) const
{
    return runMessageBox(parent, request, defaultButton);
}

bool DesktopServices::openUrl(const QUrl& url) const
{
    return QDesktopServices::openUrl(url);
}

QString DesktopServices::programFolder() const
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

QMessageBox::StandardButton DesktopServices::showMessage(QWidget* parent, QMessageBox::Icon icon,
                                                         const QString& text,
                                                         QMessageBox::StandardButtons buttons,
                                                         QMessageBox::StandardButton defaultButton) const
{
    // Goes through the virtual answer(), so a subclass that answers boxes itself also receives
    // every showMessage call; no button caption is replaced.
    return answer(parent, MessageRequest{icon, applicationTitle(), text, buttons, {}}, defaultButton);
}

DesktopServicesPtr systemDesktop()
{
    // Created once on the first call (static local initialisation) and the same pointer is shared
    // by every caller.
    static const DesktopServicesPtr desktop = std::make_shared<DesktopServices>();
    return desktop;
}

} // namespace mw
