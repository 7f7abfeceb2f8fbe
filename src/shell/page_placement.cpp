/*
 * Page geometry in inches: pageFit turns pixels at a resolution into a true size and tests whether
 * it fits the paintable area, upright or turned. It scales only for FitToPage when the picture
 * does not fit, then centres the target. The text helpers format sizes in the locale's unit and
 * build the question asked before an oversized print.
 */
#include "shell/page_placement.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace mw {

namespace {

// A picture exactly the size of the area fits, whatever the last bit of the division says.
constexpr double kSlackInches = 1e-6;

bool within(QSizeF size, QSizeF area)
{
    // The slack lets a picture of exactly the area's size count as fitting despite rounding in the
    // division.
    return size.width() <= area.width() + kSlackInches && size.height() <= area.height() + kSlackInches;
}

} // namespace

int PagePlacement::percent() const
{
    // The tiny addition keeps a product such as 0.29 x 100 = 28.999999999999996 at 29 rather than
    // flooring it to 28.
    return int(std::floor(scale * 100.0 + 1e-9));
}

PagePlacement pageFit(QSize pixels, double dotsPerInch, QSizeF paintable, FitChoice choice)
{
    // A zero, negative or NaN resolution, an empty picture or an empty page throws.
    if (!(dotsPerInch > 0.0) || pixels.isEmpty() || paintable.isEmpty())
        throw std::logic_error("pageFit: a picture, a resolution and a page are needed");
    PagePlacement placement;
    // For example, 3000 x 2400 px at 300 dpi is 10 x 8 in.
    placement.trueSize = QSizeF(pixels.width() / dotsPerInch, pixels.height() / dotsPerInch);
    placement.fits = within(placement.trueSize, paintable);
    placement.fitsTurned = within(placement.trueSize, paintable.transposed());
    // The smaller ratio wins: 10 x 8 in on 8 x 10.5 in gives 0.8 and 1.3125, so 0.8 (80 %).
    // Turned, the area is 10.5 x 8, which that picture fits.
    if (!placement.fits && choice == FitChoice::FitToPage)
        placement.scale = std::min(paintable.width() / placement.trueSize.width(),
                                   paintable.height() / placement.trueSize.height());
    const QSizeF size = placement.trueSize * placement.scale;
    // Centred in both directions; a TrueSize picture that is too big gets negative offsets (10 in
    // wide on 8 in starts at -1).
    placement.target = QRectF(QPointF((paintable.width() - size.width()) / 2, (paintable.height() - size.height()) / 2),
                              size);
    return placement;
}

QString pageSizeText(QSizeF inches, QLocale::MeasurementSystem system)
{
    // Metric sizes round to whole millimetres; inch sizes show one decimal.
    if (system == QLocale::MetricSystem)
        return QStringLiteral("%1 × %2 mm")
            .arg(std::lround(inches.width() * 25.4))
            .arg(std::lround(inches.height() * 25.4));
    return QStringLiteral("%1 × %2 in").arg(inches.width(), 0, 'f', 1).arg(inches.height(), 0, 'f', 1);
}

QString doesNotFitText(const PagePlacement& trueSize, const PagePlacement& fitted, double dotsPerInch,
                       QSizeF paintable, QLocale::MeasurementSystem system)
{
    QString text = QStringLiteral("At its true size (%1 dpi) the picture is %2, larger than the page's printable "
                                  "area of %3.")
                       .arg(std::lround(dotsPerInch))
                       .arg(pageSizeText(trueSize.trueSize, system), pageSizeText(paintable, system));
    // The sideways hint is added only when the turned page would hold the true size.
    if (trueSize.fitsTurned)
        text += QStringLiteral(" It fits the page turned sideways (the other orientation in the print dialog).");
    text += QStringLiteral("\n\nFit to page prints it at %1 % of its size.").arg(fitted.percent());
    return text;
}

} // namespace mw
