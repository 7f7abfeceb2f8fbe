#pragma once
// The recent-files list's own rules, apart from its menu: paths compared without regard to
// letter case (the first spelling stays), and its section of options.ini.
#include "settings/ini_file.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace mw {

// Index of `path` in `list`, letter case ignored; -1 when it is not there.
int indexOfPath(const QStringList& list, const QString& path);

// Moves an entry already in the list (in any letter case, keeping its spelling) to the top, or
// inserts `path` there.
void putOnTop(QStringList& list, const QString& path);

// Section "RecentFiles": the key names only give the count; the values are always read from
// File0, File1, ... in order, so a gap reads as an empty entry. Entries for which `exists` is
// false (empty ones too) are dropped.
QStringList readRecentFiles(const IniFile& ini, const std::function<bool(const QString&)>& exists);

// Rewrites section "RecentFiles" as a whole (File0, File1, ...); other sections stay.
void writeRecentFiles(IniFile& ini, const QStringList& list);

} // namespace mw
