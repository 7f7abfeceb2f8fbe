#pragma once
// The recent-files list's own rules, apart from its menu: paths compared as the file system
// compares them (the first spelling of one file stays), and its section of options.ini.
#include "settings/ini_file.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace mw {

// Whether two paths name one file: the same text, or two existing names of one file (a
// case-blind volume, a link).
bool sameFile(const QString& a, const QString& b);

// Index of `path` in `list` (sameFile()); -1 when it is not there.
int indexOfPath(const QStringList& list, const QString& path);

// Moves an entry already in the list (under any name of its file, keeping its spelling) to the
// top, or inserts `path` there.
void putOnTop(QStringList& list, const QString& path);

// Section "RecentFiles": the key names only give the count; the values are always read from
// File0, File1, ... in order, so a gap reads as an empty entry. Entries for which `exists` is
// false (empty ones too) are dropped.
QStringList readRecentFiles(const IniFile& ini, const std::function<bool(const QString&)>& exists);

// Rewrites section "RecentFiles" as a whole (File0, File1, ...); other sections stay.
void writeRecentFiles(IniFile& ini, const QStringList& list);

} // namespace mw
