#include "workspace/file_types.h"

#include "imaging/format_table.h"

namespace mw {

namespace {

std::vector<FileType> fromTable(const std::vector<DialogEntry>& entries)
{
    std::vector<FileType> types;
    for (const DialogEntry& e : entries) {
        FileType t{QString::fromStdString(e.description), {}};
        for (const std::string& p : e.patterns)
            t.patterns << QString::fromStdString(p);
        types.push_back(std::move(t));
    }
    return types;
}

} // namespace

const std::vector<FileType>& openFileTypes()
{
    static const std::vector<FileType> types = fromTable(openDialogEntries());
    return types;
}

const std::vector<FileType>& saveFileTypes()
{
    static const std::vector<FileType> types = fromTable(saveDialogEntries());
    return types;
}

QString nameFilter(const FileType& type)
{
    QStringList patterns;
    for (const QString& p : type.patterns) {
        // "*.*" would hide files without a dot on this platform; "*" means what the user asked.
        patterns << (p == QLatin1String("*.*") ? QStringLiteral("*") : p);
        // Names are matched without regard to case: offer the upper-case spelling as well,
        // since Qt's file dialog compares patterns case-sensitively on Linux.
        const QString upper = p.toUpper();
        if (upper != p && p != QLatin1String("*.*"))
            patterns << upper;
    }
    return type.description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QStringList nameFilters(const std::vector<FileType>& types)
{
    QStringList filters;
    for (const FileType& t : types)
        filters << nameFilter(t);
    return filters;
}

int fileTypeIndex(const std::vector<FileType>& types, const QString& filter)
{
    for (size_t i = 0; i < types.size(); ++i) {
        if (nameFilter(types[i]) == filter || types[i].description == filter)
            return int(i);
    }
    return -1;
}

QString saveDialogTitle()
{
    return QStringLiteral("Save Picture Frame Result");
}

QString defaultSaveExtension()
{
    return QStringLiteral("jpg");
}

QString saveTypeExtension(int saveTypeIndex)
{
    const auto& types = saveFileTypes();
    if (saveTypeIndex < 0 || saveTypeIndex >= int(types.size()))
        return defaultSaveExtension();
    return types[size_t(saveTypeIndex)].patterns.front().mid(2);  // "*.jpg" -> "jpg"
}

namespace {

// Position of the dot that starts the extension of the last path component, or -1.
qsizetype extensionDot(const QString& fileName)
{
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A leading dot names a hidden file, not an extension; a trailing dot has no extension.
    if (dot <= slash + 1 || dot == fileName.size() - 1)
        return -1;
    return dot;
}

} // namespace

QString replaceExtensionForType(const QString& fileName, int saveTypeIndex)
{
    if (fileName.isEmpty())
        return fileName;
    QString base = fileName;
    const qsizetype dot = extensionDot(fileName);
    if (dot >= 0)
        base.truncate(dot);
    else if (base.endsWith(QLatin1Char('.')))
        base.chop(1);
    return base + QLatin1Char('.') + saveTypeExtension(saveTypeIndex);
}

QString completeSavePath(const QString& fileName, int saveTypeIndex)
{
    if (fileName.isEmpty() || extensionDot(fileName) >= 0)
        return fileName;
    QString base = fileName;
    if (base.endsWith(QLatin1Char('.')))
        base.chop(1);
    return base + QLatin1Char('.') + saveTypeExtension(saveTypeIndex);
}

} // namespace mw
