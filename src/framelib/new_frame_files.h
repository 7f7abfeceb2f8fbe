#pragma once
// Putting the files of one frame into a library all together or not at all.
#include <QString>
#include <QStringList>

#include "imaging/status.h"

#include <cstdint>
#include <vector>

namespace mw {

struct NewFile {
    QString name;                // file name inside the group folder
    std::vector<uint8_t> bytes;
};

// One DPI set's share of a new frame.
struct NewFrameFiles {
    QString dpiFolder;           // library root + "150dpi/" (made when missing)
    QString groupFolder;         // inside dpiFolder, ends with "/" (made when missing)
    std::vector<NewFile> files;
    QStringList setAside;        // names in the group folder to take away (an old frame's files)
};

// Prefix of the hidden folder each set's files are written into first.
inline constexpr const char* kNewFrameFolderPrefix = ".mw-new-";

// Writes every set's files into a hidden folder in its DPI folder, then moves the files that
// are there (and those in setAside) aside into it and the new ones into the group folders.
// On any failure everything moved is put back, every folder made is removed, and the failure
// comes back with the system's reason; on success the old files are deleted.
Status placeNewFrameFiles(const std::vector<NewFrameFiles>& sets);

} // namespace mw
