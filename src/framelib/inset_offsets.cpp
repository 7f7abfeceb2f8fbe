#include "framelib/inset_offsets.h"

#include "framelib/frame_library.h"
#include "framelib/layered_library.h"
#include "imaging/status.h"
#include "settings/ini_file.h"

#include <QDir>
#include <QFileInfo>

namespace mw {

namespace {
const QString kOffsetLeft = QStringLiteral("offsetLeft");
const QString kOffsetTop = QStringLiteral("offsetTop");

// The section rule over anything that reads integers by section and key.
template <class Settings>
QString sectionFor(const Settings& settings, const QString& frameName)
{
    // -1 (also what a missing section, key or unreadable value gives) hands the frame to the
    // group default.
    if (settings.readInteger(frameName, kOffsetLeft, -1) == -1)
        return QString::fromLatin1(kGroupOffsetsSection);
    return frameName;
}

template <class Settings>
InsetOffsets offsetsFrom(const Settings& settings, const QString& frameName)
{
    const QString section = sectionFor(settings, frameName);
    return InsetOffsets{settings.readInteger(section, kOffsetLeft, 0), settings.readInteger(section, kOffsetTop, 0)};
}

} // namespace

GroupInsetSettings GroupInsetSettings::load(const FrameLibrary& library, const QString& groupFolder)
{
    GroupInsetSettings settings;
    for (const QString& path : library.insetSettingsFiles(groupFolder))
        if (QFileInfo(path).isFile())
            settings.m_files.emplace_back(path);
    return settings;
}

bool GroupInsetSettings::hasSection(const QString& section) const
{
    for (const IniFile& file : m_files)
        if (file.hasSection(section))
            return true;
    return false;
}

int GroupInsetSettings::readInteger(const QString& section, const QString& key, int def) const
{
    for (const IniFile& file : m_files)
        if (file.hasSection(section))
            return file.readInteger(section, key, def);
    return def;
}

QString insetSettingsPath(const QString& groupFolder)
{
    QString folder = groupFolder;
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return resolveCaseInsensitive(folder + QStringLiteral("settings.ini"));
}

InsetOffsets readInsetOffsets(const IniFile& ini, const QString& frameName)
{
    return offsetsFrom(ini, frameName);
}

InsetOffsets readInsetOffsets(const GroupInsetSettings& settings, const QString& frameName)
{
    return offsetsFrom(settings, frameName);
}

InsetOffsets readInsetOffsets(const FrameLibrary& library, const QString& groupFolder, const QString& frameName)
{
    return readInsetOffsets(GroupInsetSettings::load(library, groupFolder), frameName);
}

void writeInsetOffsets(const FrameLibrary& library, const QString& groupFolder, const QString& frameName,
                       InsetOffsets offsets)
{
    const QStringList files = library.insetSettingsFiles(groupFolder);
    const QString path = files.first();
    // The rule decides on everything the frame sees, the user's file and the shared one.
    const QString section = sectionFor(GroupInsetSettings::load(library, groupFolder), frameName);
    IniFile ini;
    (void)ini.load(path);  // a missing file reads as having no sections
    ini.writeInteger(section, kOffsetLeft, offsets.left);
    ini.writeInteger(section, kOffsetTop, offsets.top);
    // The user's copy of a group gets its folders on first use; a folder of a group that is
    // nowhere in the library (or a one-library copy's missing folder) is not made.
    const QString folder = folderOf(path);
    if (files.size() > 1 && !QFileInfo(folder).isDir() && QFileInfo(groupFolder).isDir())
        QDir().mkpath(folder);
    try {
        ini.save(path);
    } catch (const FileError&) {
        // The inset dialog's message, which names the group's file and nothing else.
        throw FileError("Unable to write to " + path.toStdString());
    }
}

} // namespace mw
