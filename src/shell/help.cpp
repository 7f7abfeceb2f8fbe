#include "shell/help.h"

#include "framelib/frame_library.h"
#include "shell/app.h"

#include <QFileInfo>
#include <QUrl>

namespace mw {

QString userGuidePath(const QString& programFolder)
{
    const QString guide = dataPath(programFolder, QStringLiteral("guide/index.html"));
    return QFileInfo(guide).isFile() ? guide : QString();
}

bool openHelpContents(const QString& helpFile, const QString& programFolder)
{
    if (QFileInfo(helpFile).isFile() && openUrl(QUrl::fromLocalFile(helpFile)))
        return true;
    const QString guide = userGuidePath(programFolder);
    return !guide.isEmpty() && openUrl(QUrl::fromLocalFile(guide));
}

} // namespace mw
