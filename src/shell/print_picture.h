#pragma once
// One picture on one printed page: placed by pageFit() on the printer's paintable area, its
// pixels whole in the job. No dialog here, so it is tested on Qt's PDF output and on a real
// print queue; File, "Print..." calls it once the dialog has set the printer up.
#include "imaging/image.h"
#include "imaging/photo_metadata.h"
#include "imaging/status.h"
#include "shell/page_placement.h"

#include <QImage>
#include <QSizeF>
#include <QString>

class QPrinter;

namespace mw {

// What printPicture() did: where the picture went, or why nothing was printed.
struct PrintOutcome {
    Status status = Status::ok();
    PagePlacement placement;
};

// Draws `picture` (its pixels whole: the output keeps them) at `dotsPerInch` on one page of
// `printer`, placed by pageFit() on the page's paintable area. A picture that does not fit at
// TrueSize, a printer that cannot be used or a job the print system refuses print nothing and
// say why. Safe on any thread with a printer of its own.
PrintOutcome printPicture(QPrinter& printer, const QImage& picture, double dotsPerInch, FitChoice choice);

// The flattened picture as a QImage in sRGB: over its pixels (valid while `picture` lives), or
// for a photo with another colour profile, converted from it.
QImage printableImage(const Image& picture, const PhotoMetadata& metadata);

// Whether the printer as the dialog left it can take a job: a queue the print system has, or a
// PDF file named.
Status printerReady(const QPrinter& printer);

// The printer as the user chose it: a queue's name, or the PDF file.
QString printerName(const QPrinter& printer);

// The paintable area of the printer's current page, in inches.
QSizeF paintableInches(const QPrinter& printer);

} // namespace mw
