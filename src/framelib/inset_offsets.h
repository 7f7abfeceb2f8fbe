#pragma once
// Inset offsets of a frame: how far in from the frame's outer border the photo starts, in
// pixels at 100 %. Kept in the group folder's "settings.ini", either in a section named after
// the frame or in the group default section "transparent offsets":
//   1. offsetLeft of section <frame name> read with default -1;
//   2. -1 means "not the frame's own": both keys come from "transparent offsets" (default 0);
//   3. otherwise both keys come from the frame's section (default 0 each).
// The frame builder and the inset dialog share this rule.
#include "framelib/layered_library.h"
#include "settings/ini_file.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace mw {

inline constexpr const char* kGroupOffsetsSection = "transparent offsets";
inline constexpr const char* kNoFrameSection = "noframe";

struct InsetOffsets {
    int left = 0;
    int top = 0;
    friend bool operator==(const InsetOffsets&, const InsetOffsets&) = default;
};

// A group's settings as a frame sees them: the group's settings files (the user's over the
// shared one in an installed copy, see FrameLibrary), each section read from the first file
// that has it.
class GroupInsetSettings {
public:
    GroupInsetSettings() = default;
    // The library's files for this group folder; missing files read as empty. An empty
    // library (FrameLibrary()) reads the folder's own file alone.
    static GroupInsetSettings load(const FrameLibrary& library, const QString& groupFolder);
    // Every section that one of the files holds.
    bool hasSection(const QString& section) const;
    int readInteger(const QString& section, const QString& key, int def) const;

private:
    std::vector<IniFile> m_files;
};

// The group folder's settings file (found without regard to case), or groupFolder +
// "settings.ini" when there is none yet. groupFolder ends with "/".
QString insetSettingsPath(const QString& groupFolder);

InsetOffsets readInsetOffsets(const IniFile& ini, const QString& frameName);
InsetOffsets readInsetOffsets(const GroupInsetSettings& settings, const QString& frameName);

// Offsets of frameName from the group folder's settings in the library; {0, 0} when there is
// no file.
InsetOffsets readInsetOffsets(const FrameLibrary& library, const QString& groupFolder, const QString& frameName);

// Writes offsetLeft then offsetTop into the section the rule selects on the settings as they
// are now (creating file, section and keys as needed), keeping everything else. In an installed
// copy the user's file of the group is written (made, with its folders, on first use) and the
// shared one never. Throws mw::FileError "Unable to write to <path>" when the file cannot be
// written; the old file is then left whole.
void writeInsetOffsets(const FrameLibrary& library, const QString& groupFolder, const QString& frameName, InsetOffsets offsets);

} // namespace mw
