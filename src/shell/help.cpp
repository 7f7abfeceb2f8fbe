#include "shell/help.h"

#include "framelib/frame_library.h"
#include "settings/ui/desktop_services.h"

#include <QFileInfo>
#include <QUrl>

namespace mw {

QString userGuidePath(const QString& programFolder)
{
    const QString guide = dataPath(programFolder, QStringLiteral("guide/index.html"));
    return QFileInfo(guide).isFile() ? guide : QString();
}

bool openHelpContents(const DesktopServices& desktop, const QString& helpFile)
{
    if (QFileInfo(helpFile).isFile() && desktop.openUrl(QUrl::fromLocalFile(helpFile)))
        return true;
    const QString guide = userGuidePath(desktop.programFolder());
    return !guide.isEmpty() && desktop.openUrl(QUrl::fromLocalFile(guide));
}

} // namespace mw
