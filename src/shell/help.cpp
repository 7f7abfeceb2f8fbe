/*
 * Finds the HTML user guide in the program's data and opens help through the desktop services: the
 * help file first, then the guide. When neither opens, a message box gives the guide's path or
 * says it is missing. Web pages fall back the same way, to a box with their address.
 */
#include "shell/help.h"

#include "framelib/frame_library.h"
#include "settings/ui/desktop_services.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

namespace mw {

QString userGuidePath(const QString& programFolder)
{
    const QString guide = dataPath(programFolder, QStringLiteral("guide/index.html"));
    return QFileInfo(guide).isFile() ? guide : QString();
}

bool openHelpContents(const DesktopServices& desktop, const QString& helpFile)
{
    // The file check comes first, so openUrl is never asked to open a help file that does not
    // exist.
    if (QFileInfo(helpFile).isFile() && desktop.openUrl(QUrl::fromLocalFile(helpFile)))
        return true;
    const QString guide = userGuidePath(desktop.programFolder());
    return !guide.isEmpty() && desktop.openUrl(QUrl::fromLocalFile(guide));
}

void showHelpContents(const DesktopServices& desktop, QWidget* parent, const QString& helpFile)
{
    if (openHelpContents(desktop, helpFile))
        return;
    // The guide is looked up again to choose the box's text.
    const QString guide = userGuidePath(desktop.programFolder());
    desktop.showMessage(parent, QMessageBox::Information,
                        guide.isEmpty()
                            ? QStringLiteral("No program could show the help, and the user guide is not installed.")
                            : QStringLiteral("No program could show the help. The user guide is here:\n%1").arg(guide));
}

void openWebPage(const DesktopServices& desktop, QWidget* parent, const QString& address)
{
    if (!desktop.openUrl(QUrl(address)))
        desktop.showMessage(parent, QMessageBox::Information,
                            QStringLiteral("No program could open the web page. Its address is:\n%1").arg(address));
}

} // namespace mw
