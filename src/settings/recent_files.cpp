#include "settings/recent_files.h"

#include <QFile>

#include <sys/stat.h>

namespace mw {
namespace {

const QString kSection = QStringLiteral("RecentFiles");

QString keyName(int index)
{
    return QStringLiteral("File") + QString::number(index);
}

} // namespace

bool sameFile(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    // Two spellings name one file only where the file system says so: a case-blind volume, a
    // link. On the usual Linux file systems case.jpg and Case.jpg are two photos.
    struct stat sa {}, sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int indexOfPath(const QStringList& list, const QString& path)
{
    for (int i = 0; i < list.size(); ++i)
        if (sameFile(list[i], path))
            return i;
    return -1;
}

void putOnTop(QStringList& list, const QString& path)
{
    const int i = indexOfPath(list, path);
    if (i >= 0)
        list.move(i, 0);
    else
        list.prepend(path);
}

QStringList readRecentFiles(const IniFile& ini, const std::function<bool(const QString&)>& exists)
{
    const qsizetype count = ini.keys(kSection).size();
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << ini.readString(kSection, keyName(i));
    for (qsizetype i = list.size() - 1; i >= 0; --i)
        if (list[i].isEmpty() || !exists(list[i]))
            list.removeAt(i);
    return list;
}

void writeRecentFiles(IniFile& ini, const QStringList& list)
{
    ini.eraseSection(kSection);
    for (int i = 0; i < list.size(); ++i)
        ini.writeString(kSection, keyName(i), list[i]);
}

} // namespace mw
