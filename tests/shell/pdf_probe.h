#pragma once
// What poppler's tools read from a PDF: the page size (pdfinfo), the pictures in it
// (pdfimages -list) and where ink lies on the rendered page (pdftoppm).
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QList>

namespace mwtest {

struct PdfPicture {
    int width = 0;
    int height = 0;
    QString color;  // "rgb", "icc", "gray"...
    QString encoding;
    int xPpi = 0;
    int yPpi = 0;
};

struct PdfProbe {
    QString error;         // empty when the tools read the file
    int pages = 0;
    QSizeF pagePoints;     // the first page
    QList<PdfPicture> pictures;
    int masks = 0;         // soft masks and stencil masks beside the pictures
};

PdfProbe probePdf(const QString& path);

// The first page rendered at `dpi` (null on a failure).
QImage renderedPage(const QString& path, int dpi);

// The bounding box, in inches from the page's top left, of everything on the first page that
// is not white, rendered at `dpi`; empty on a blank page or a failure.
QRectF inkBox(const QString& path, int dpi = 50);

} // namespace mwtest
