#pragma once
// The library check: what would keep a frame from being built or from looking right, found
// before a user picks the frame. Used by `mountwell-frame --check-library` and by the browser,
// which marks a cell whose frame has a problem.
#include "framelib/layered_library.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace mw {

// What is wrong with one frame of a group folder, given by its thumbnail: missing pieces,
// pieces or a thumbnail that do not decode or are empty. Empty when the frame is sound. Reads
// every piece. Corner and edge pieces whose thicknesses differ go to `notes`: such a frame is
// built as it is, the difference is only worth knowing.
QStringList checkFramePieces(const QString& thumbnailPath, QStringList* notes = nullptr);
// The same without the thumbnail, for a caller that has decoded it already.
QStringList checkFramePieceFiles(const QString& thumbnailPath, QStringList* notes = nullptr);
// The pieces whose files are missing, without reading any: what a listing can afford to check
// for every frame it shows.
QStringList missingFramePieces(const QString& thumbnailPath);

// Offsets in a group's settings.ini that are not whole numbers from 0 to 500 (-1 is allowed
// for a frame's offsetLeft: it hands the frame to the group default). One entry per fault:
// the section it is in and what is wrong.
struct SettingsFault {
    QString section;
    QString what;
};
std::vector<SettingsFault> checkInsetSettings(const QString& settingsPath);

// One line of the report: "GROUP/NAME" (or "GROUP" for a group's own settings) and the fault.
struct LibraryProblem {
    QString where;
    QString what;
    bool note = false;  // worth knowing, not a fault (see checkFramePieces())
};
// Every frame of both DPI sets of the library: its pieces, its settings, and whether the other
// DPI set has it too. Sorted by group and frame.
std::vector<LibraryProblem> checkLibrary(const FrameLibrary& library);

} // namespace mw
