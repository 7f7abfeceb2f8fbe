/*
 * Finds the frame library and the sample photo, lists the library's groups and frames, and derives
 * frame names and piece paths, with every path matched without regard to case. dataPath prefers a
 * copy beside the program over the shared data folder. Each lookup that reads the disk goes
 * through resolveCaseInsensitive first, which turns a path spelled in any case into the spelling
 * that exists. Listings are sorted case-insensitively with an exact tie-break, so their order does
 * not depend on the file system. frameName, folderOf and frameFilePath work on the string alone;
 * piecePath also checks the disk.
 */
#include "framelib/frame_library.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace mw {

namespace {

bool lessCaseInsensitive(const QString& a, const QString& b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    // "Oak" and "oak" compare equal ignoring case, so the exact comparison of UTF-16 code units
    // decides, and "Oak" comes first.
    return c != 0 ? c < 0 : a < b;  // a stable order for names differing only in case
}

constexpr QDir::Filters kAllEntries =
    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

QString fileNameOf(const QString& path)
{
    // With no "/", lastIndexOf gives -1, so the whole path is the file name.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString withSlash(const QString& folder)
{
    // An empty folder stays empty, so appending a name gives a path relative to the current
    // directory.
    return folder.isEmpty() || folder.endsWith(u'/') ? folder : folder + u'/';
}

} // namespace

QString sharedDataFolder(const QString& programFolder)
{
    // cleanPath resolves the ".." segments and drops the trailing "/", so withSlash adds it back.
    return withSlash(QDir::cleanPath(withSlash(programFolder) + QStringLiteral(MW_DATA_FROM_BIN)));
}

QString dataPath(const QString& programFolder, const QString& name)
{
    const QString beside = withSlash(programFolder) + name;
    if (QFileInfo::exists(beside))
        return beside;
    const QString shared = sharedDataFolder(programFolder) + name;
    return QFileInfo::exists(shared) ? shared : beside;
}

QString libraryRoot(const QString& programFolder)
{
    return dataPath(programFolder, QStringLiteral("frames/"));
}

QString samplePhotoPath(const QString& programFolder)
{
    return dataPath(programFolder, QStringLiteral("sample.jpg"));
}

QString resolveCaseInsensitive(const QString& path)
{
    // An existing path returns at once, without listing any folder.
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;
    const bool trailingSlash = path.endsWith(u'/');
    const QStringList parts = path.split(u'/');
    QString current;
    int i = 0;
    // An absolute path splits with an empty first part; it is skipped by starting at part 1 with
    // "/" as the base.
    if (path.startsWith(u'/')) {
        current = QStringLiteral("/");
        i = 1;
    }
    for (; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (part.isEmpty())
            continue;
        const QString base = current;
        const QString candidate = base + part;
        // "." and ".." are passed through, since the listing below excludes them and could never
        // match them.
        if (part == u"." || part == u".." || QFileInfo::exists(candidate)) {
            current = candidate;
        } else {
            // When several entries differ only in case, the first in QDir's name order wins.
            const QDir dir(base.isEmpty() ? QStringLiteral(".") : base);
            QString found;
            const QStringList entries = dir.entryList(kAllEntries, QDir::Name);
            for (const QString& entry : entries) {
                if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                    found = entry;
                    break;
                }
            }
            // The original path comes back, not a partly resolved one.
            if (found.isEmpty())
                return path;
            current = base + found;
        }
        // Slashes go only between parts; a trailing one in the input is restored below.
        if (i + 1 < parts.size())
            current += u'/';
    }
    if (trailingSlash && !current.endsWith(u'/'))
        current += u'/';
    return current;
}

bool dpiFolderExists(const QString& root, const QString& dpiFolder)
{
    return QFileInfo(resolveCaseInsensitive(root + dpiFolder + u'/')).isDir();
}

QStringList listGroups(const QString& root, const QString& dpiFolder)
{
    const QString folder = resolveCaseInsensitive(root + dpiFolder + u'/');
    QStringList groups;
    if (!QFileInfo(folder).isDir())
        return groups;
    groups = QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                    QDir::Unsorted);
    std::sort(groups.begin(), groups.end(), lessCaseInsensitive);
    return groups;
}

QStringList listFrames(const QString& groupFolder)
{
    QString folder = resolveCaseInsensitive(groupFolder);
    QStringList frames;
    if (!QFileInfo(folder).isDir())
        return frames;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    QStringList names = QDir(folder).entryList(kAllEntries, QDir::Unsorted);
    std::sort(names.begin(), names.end(), lessCaseInsensitive);
    for (const QString& name : names)
        if (name.endsWith(QStringLiteral("_thumb.jpg"), Qt::CaseInsensitive))
            frames << folder + name;
    return frames;
}

QString frameName(const QString& thumbOrFramePath)
{
    const QString name = fileNameOf(thumbOrFramePath);
    // "Oak_thumb.jpg" and "Oak_01.png" both give "Oak"; "Oak.png" gives "Oak"; a name whose only
    // dot is its first character is kept whole.
    const qsizetype underscore = name.indexOf(u'_');
    if (underscore >= 0)
        return name.left(underscore);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

QString folderOf(const QString& path)
{
    return path.left(path.lastIndexOf(u'/') + 1);
}

QString frameFilePath(const QString& thumbPath)
{
    const qsizetype slash = thumbPath.lastIndexOf(u'/');
    const qsizetype dot = thumbPath.lastIndexOf(u'.');
    // The dot must come after the last "/": for "a.b/Oak" the whole path gets ".png" appended.
    const QString stem = dot > slash ? thumbPath.left(dot) : thumbPath;
    return stem + QStringLiteral(".png");
}

QString piecePath(const QString& framePath, int k)
{
    const QString name = fileNameOf(framePath);
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot >= 0 ? name.mid(dot) : QString();
    // "/lib/300dpi/Wood/Oak.png" with k = 3 gives "/lib/300dpi/Wood/Oak_03.png"; "_0" gives two
    // digits only for single-digit k.
    const QString path = folderOf(framePath) + frameName(framePath) + QStringLiteral("_0") +
                         QString::number(k) + extension;
    // The exact path is tried first, so the folder walk runs only when its case differs.
    return QFileInfo::exists(path) ? path : resolveCaseInsensitive(path);
}

} // namespace mw
