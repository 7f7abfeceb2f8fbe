#pragma once
// mountwell-frame --contact-sheet OUT PHOTO: one picture with the photo tried on in every frame
// of the library's DPI set, a grid of tiles in listing order (groups, then frames, as the
// desktop program lists them), each captioned GROUP/NAME under the picture, so a frame can be
// chosen from a printout or a message. The pictures are the desktop program's previews (the
// full framing's layout at tile size), at the scale given with --scale.
#include "cli/batch.h"
#include "cli/cli_options.h"

#include <QRect>
#include <QSize>

namespace mw::cli {

// Where things lie on a sheet of `count` tiles of a photo of the given size.
struct ContactSheetLayout {
    static constexpr int kMargin = 24;
    static constexpr int kPicture = 320;  // the long side of the box each picture is fitted into
    static constexpr int kCaption = 28;
    static constexpr int kGap = 24;

    int count = 0;
    int columns = 1;
    int rows = 1;
    // The photo's proportions, so a landscape photo's rows are no taller than its pictures.
    QSize picture{kPicture, kPicture};

    ContactSheetLayout(int tiles, int photoWidth, int photoHeight);
    QSize sheetSize() const;
    // The picture box of tile i (the picture stands centred on its bottom edge) and the
    // caption line under it.
    QRect pictureBox(int i) const;
    QRect captionBox(int i) const;
};

// Writes the sheet; the photo is never overwritten. Exit status as run() gives it: 0 written
// with every frame, 1 written with some frame missing (its tile says why) or not written,
// 2 a usage error. Needs a QGuiApplication (the captions are drawn as text).
int runContactSheet(const CliOptions& options, const Environment& env);

// main()'s part for this command: makes the application object the drawing needs (without a
// display when none is set up) and runs it.
int contactSheetMain(const CliOptions& options, int argc, char** argv);

} // namespace mw::cli
