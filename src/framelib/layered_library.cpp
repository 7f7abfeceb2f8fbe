/*
 * Implements FrameLibrary over an ordered list of roots, the first of which wins every name clash
 * and is the one written. The listing methods walk the roots in order and skip names an earlier
 * root already gave, comparing without regard to case, then sort the merged result. placeOf maps a
 * path back to its DPI set and group, which lets framesOfFolder and insetSettingsFiles reach the
 * same group in every root. userLibraryRoot derives the user's tree from the environment.
 */
#include "framelib/layered_library.h"

#include "framelib/frame_library.h"
#include "framelib/inset_offsets.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

namespace mw {

namespace {

QString withSlash(const QString& folder)
{
    // An empty folder stays empty, so an empty root never turns into "/"; "a/b" becomes "a/b/".
    return folder.isEmpty() || folder.endsWith(u'/') ? folder : folder + u'/';
}

bool lessCaseInsensitive(const QString& a, const QString& b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    // Ties under case-insensitive comparison fall back to the case-sensitive order, so "Wood" and
    // "wood" still get a fixed order and std::sort sees a strict ordering.
    return c != 0 ? c < 0 : a < b;
}

QString fileNameOf(const QString& path)
{
    // With no slash, lastIndexOf gives -1, so the whole path is returned.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// The spelling of `name` among the entries of `folder`, or `name` when none matches.
QString spellingIn(const QString& folder, const QString& name)
{
    // The trailing "/" asks for a folder. When the result ends in "/", it is chopped so that
    // fileNameOf yields the last component and not an empty string.
    const QString found = resolveCaseInsensitive(withSlash(folder) + name + u'/');
    const QString resolved = found.endsWith(u'/') ? found.chopped(1) : found;
    return fileNameOf(resolved);
}

} // namespace

FrameLibrary FrameLibrary::single(const QString& root)
{
    FrameLibrary library;
    library.m_roots << withSlash(root);
    return library;
}

FrameLibrary FrameLibrary::layered(const QString& userRoot, const QString& sharedRoot)
{
    FrameLibrary library;
    library.m_roots << withSlash(userRoot);
    // Roots equal after cleaning, such as "/a/b/" and "/a//b", give a one-root library, so
    // isLayered() is false and nothing is listed twice.
    if (QDir::cleanPath(userRoot) != QDir::cleanPath(sharedRoot))
        library.m_roots << withSlash(sharedRoot);
    return library;
}

FrameLibrary FrameLibrary::forProgram(const QString& programFolder)
{
    const QString beside = withSlash(programFolder) + QStringLiteral("frames/");
    if (QFileInfo(beside).isDir())
        return single(beside);
    return layered(userLibraryRoot(), libraryRoot(programFolder));
}

bool FrameLibrary::hasDpiSet(const QString& dpiFolder) const
{
    return std::any_of(m_roots.begin(), m_roots.end(),
                       [&](const QString& root) { return dpiFolderExists(root, dpiFolder); });
}

QStringList FrameLibrary::groups(const QString& dpiFolder) const
{
    QStringList all;
    for (const QString& root : m_roots)
        for (const QString& group : listGroups(root, dpiFolder))
            if (!all.contains(group, Qt::CaseInsensitive))
                all << group;
    std::sort(all.begin(), all.end(), lessCaseInsensitive);
    return all;
}

QStringList FrameLibrary::frames(const QString& dpiFolder, const QString& group) const
{
    QStringList all;
    QStringList names;  // frame names taken so far, in lower case
    for (const QString& root : m_roots) {
        // names grows only after a root is done. Two thumbnails of one root whose names differ
        // only in case are both kept; only across roots does the first root win.
        const QString folder = resolveCaseInsensitive(root + dpiFolder + u'/' + group + u'/');
        QStringList mine;
        for (const QString& thumb : listFrames(folder))
            if (!names.contains(frameName(thumb).toLower()))
                mine << thumb;
        for (const QString& thumb : mine)
            names << frameName(thumb).toLower();
        all << mine;
    }
    // A single root keeps listFrames' own order. With several roots, the stable sort keeps the
    // earlier root first among equal file names.
    if (m_roots.size() > 1)
        std::stable_sort(all.begin(), all.end(), [](const QString& a, const QString& b) {
            return lessCaseInsensitive(fileNameOf(a), fileNameOf(b));
        });
    return all;
}

QStringList FrameLibrary::framesOfFolder(const QString& groupFolder) const
{
    if (const std::optional<GroupPlace> place = placeOf(groupFolder))
        return frames(place->dpiFolder, place->group);
    return listFrames(withSlash(groupFolder));
}

QString FrameLibrary::groupFolder(const QString& dpiFolder, const QString& group) const
{
    for (const QString& root : m_roots) {
        const QString folder = resolveCaseInsensitive(root + dpiFolder + u'/' + group + u'/');
        if (QFileInfo(folder).isDir())
            return withSlash(folder);
    }
    // When no root has the group yet, the writable path is returned even though it does not exist.
    return writableGroupFolder(dpiFolder, group);
}

QString FrameLibrary::writableGroupFolder(const QString& dpiFolder, const QString& group) const
{
    const QString root = writableRoot();
    // Keep the spelling of folders that already exist, so no second "wood" appears beside "Wood".
    const QString dpi = spellingIn(root, dpiFolder);
    return resolveCaseInsensitive(root + dpi + u'/' + group + u'/');
}

std::optional<GroupPlace> FrameLibrary::placeOf(const QString& groupFolder) const
{
    const QString folder = withSlash(QDir::cleanPath(groupFolder));
    for (const QString& root : m_roots) {
        const QString cleanRoot = withSlash(QDir::cleanPath(root));
        // Both sides are cleaned and end with "/", so root "/lib/frames/" does not match
        // "/lib/frames2/Wood". The match is case-sensitive.
        if (!folder.startsWith(cleanRoot))
            continue;
        const QStringList parts = folder.mid(cleanRoot.size()).split(u'/', Qt::SkipEmptyParts);
        // Only a folder exactly two levels below the root counts: "150dpi/Wood/" gives {"150dpi",
        // "Wood"}. The DPI folder itself or a deeper folder yields nothing from this root.
        if (parts.size() == 2)
            return GroupPlace{parts[0], parts[1]};
    }
    return std::nullopt;
}

QStringList FrameLibrary::insetSettingsFiles(const QString& groupFolder) const
{
    const std::optional<GroupPlace> place = isLayered() ? placeOf(groupFolder) : std::nullopt;
    if (!place)
        return {insetSettingsPath(withSlash(groupFolder))};
    QStringList files;
    // The user's file comes first whether or not it exists yet. The other roots' paths use the
    // place's spelling as found in the matching root, not resolved again.
    files << insetSettingsPath(writableGroupFolder(place->dpiFolder, place->group));
    for (const QString& root : m_roots.mid(1))
        files << insetSettingsPath(root + place->dpiFolder + u'/' + place->group + u'/');
    return files;
}

QString FrameLibrary::relativeFolder(const QString& thumbnailPath) const
{
    const QString folder = folderOf(thumbnailPath);
    // The root prefix is matched without regard to case, and the relative part is what follows it.
    for (const QString& root : m_roots)
        if (folder.startsWith(root, Qt::CaseInsensitive))
            return folder.mid(root.size());
    return folder;
}

QString userLibraryRoot()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as the XDG base-directory rules require.
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return withSlash(QDir::cleanPath(data)) + QStringLiteral("mountwell/frames/");
}

} // namespace mw
