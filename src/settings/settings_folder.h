#pragma once
// The per-user settings folder, shared by settings.xml and options.ini.
#include <QString>

namespace mw {

// Documents + "/Quillmoor" + "Quillmoor Mountwell" + "/": one folder named
// "QuillmoorQuillmoor Mountwell", where existing users' files already are. Ends with "/".
QString settingsFolderPath();

// settingsFolderPath(), created with its parents when missing (the result is not checked: a
// folder that cannot be made shows up as files that cannot be written).
QString makeSettingsFolder();

} // namespace mw
