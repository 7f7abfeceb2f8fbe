#pragma once
// Where a picture goes on a printed page: at its true size (its pixels at the resolution its
// frame was drawn for), centred on the page's paintable area, or scaled down to fit it. Plain
// geometry in inches, so it is tested without a printer.
#include <QLocale>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

namespace mw {

enum class FitChoice {
    TrueSize,   // exactly its size; refused where it does not fit
    FitToPage,  // scaled down where it does not fit, never enlarged
};

struct PagePlacement {
    QSizeF trueSize;          // inches at the picture's resolution
    QRectF target;            // inches from the paintable area's top left corner
    double scale = 1.0;       // target against true size: 1, or below 1 when fitted
    bool fits = true;         // the true size fits the paintable area
    bool fitsTurned = false;  // it would, on the page turned a quarter (the other orientation)
    // The scale as the user reads it: whole percent, rounded down so a fitted picture never
    // claims to be larger than it is.
    int percent() const;
};

// `pixels` at `dotsPerInch` (above 0) on a paintable area of `paintable` inches. With TrueSize a
// picture too large is still centred at its true size (target larger than the area, fits false).
PagePlacement pageFit(QSize pixels, double dotsPerInch, QSizeF paintable, FitChoice choice);

// "203 × 254 mm", or "8.0 × 10.0 in" where the locale measures in inches.
QString pageSizeText(QSizeF inches, QLocale::MeasurementSystem system);

// The question asked before a picture too large for the page is printed: both sizes and what
// fitting it does.
QString doesNotFitText(const PagePlacement& trueSize, const PagePlacement& fitted, double dotsPerInch,
                       QSizeF paintable, QLocale::MeasurementSystem system);

} // namespace mw
