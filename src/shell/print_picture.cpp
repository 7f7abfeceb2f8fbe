#include "shell/print_picture.h"

#include "workspace/qimage_convert.h"

#include <QColorSpace>
#include <QPainter>
#include <QPrinter>

namespace mw {

namespace {

std::string utf8(const QString& text)
{
    return text.toStdString();
}

} // namespace

QString printerName(const QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return printer.outputFileName();
    return printer.printerName();
}

QSizeF paintableInches(const QPrinter& printer)
{
    // In the printer's own pixels: the painter's coordinates, exact to the last dot.
    const int resolution = printer.resolution();
    const QRect area = printer.pageLayout().paintRectPixels(resolution);
    return QSizeF(double(area.width()) / resolution, double(area.height()) / resolution);
}

QImage printableImage(const Image& picture, const PhotoMetadata& metadata)
{
    QImage image = wrapAsQImage(picture);
    image.setColorSpace(QColorSpace::SRgb);
    if (!metadata.icc.empty()) {
        const QColorSpace space = QColorSpace::fromIccProfile(QByteArray::fromRawData(
            reinterpret_cast<const char*>(metadata.icc.data()), qsizetype(metadata.icc.size())));
        // Qt's PDF output writes a picture's numbers as DeviceRGB without its profile, and print
        // systems take DeviceRGB as sRGB: a wide-gamut photo would print dull and shifted unless
        // its colours are converted first.
        if (space.isValid() && space != QColorSpace(QColorSpace::SRgb)) {
            image.setColorSpace(space);
            image = image.convertedToColorSpace(QColorSpace::SRgb);
        }
    }
    return image;
}

Status printerReady(const QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty())
        return Status::fail("No printer is set up here, and no PDF file was chosen to print to.");
    if (!printer.isValid())
        return Status::fail(utf8(QStringLiteral("The printer \"%1\" cannot be used. Choose another printer, or print "
                                                "to a PDF file.")
                                     .arg(printerName(printer))));
    return Status::ok();
}

PrintOutcome printPicture(QPrinter& printer, const QImage& picture, double dotsPerInch, FitChoice choice)
{
    PrintOutcome outcome;
    const QSizeF area = paintableInches(printer);
    if (area.isEmpty()) {
        outcome.status = Status::fail(utf8(QStringLiteral("The page of \"%1\" has no printable area.").arg(printerName(printer))));
        return outcome;
    }
    outcome.placement = pageFit(picture.size(), dotsPerInch, area, choice);
    if (!outcome.placement.fits && choice == FitChoice::TrueSize) {
        outcome.status = Status::fail("The picture is larger than the page at its true size.");
        return outcome;
    }
    QPainter painter;
    // Not asked first: a preview draws on a printer that has no queue or file of its own.
    if (!painter.begin(&printer)) {
        const Status ready = printerReady(printer);
        outcome.status = ready ? Status::fail(utf8(QStringLiteral("Cannot print to \"%1\".").arg(printerName(printer))))
                               : ready;
        return outcome;
    }
    // The whole picture goes into the output at its own pixel size; the page only says how
    // large to show it.
    const double resolution = printer.resolution();
    const QRectF& target = outcome.placement.target;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(target.x() * resolution, target.y() * resolution, target.width() * resolution,
                             target.height() * resolution),
                      picture);
    if (!painter.end())
        outcome.status = Status::fail(utf8(QStringLiteral("Printing to \"%1\" failed.").arg(printerName(printer))));
    return outcome;
}

} // namespace mw
