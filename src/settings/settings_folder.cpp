/*
 * Builds the per-user settings folder path under the user's Documents location and creates that
 * folder, with its parents, on request.
 */
#include "settings/settings_folder.h"

#include <QDir>
#include <QStandardPaths>

namespace mw {

QString settingsFolderPath()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents + QStringLiteral("/Quillmoor") + QStringLiteral("Quillmoor Mountwell") + QLatin1Char('/');
}

QString makeSettingsFolder()
{
    const QString folder = settingsFolderPath();
    QDir().mkpath(folder);
    return folder;
}

} // namespace mw
