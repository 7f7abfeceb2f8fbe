/*
 * Runs poppler's command-line tools as child processes and parses their text output. probePdf
 * reads the page count and first page size from pdfinfo, then the picture and mask rows from
 * pdfimages -list. renderedPage rasterises the first page with pdftoppm into a temporary folder,
 * and inkBox scans that raster for pixels that are not near-white. Failures come back as text in
 * PdfProbe::error, or as a null image or an empty rectangle.
 */
#include "pdf_probe.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace mwtest {

namespace {

// Waits up to 60 s. A timeout, crash or non-zero exit writes the program name, its standard error
// and the process error text to *error, which must not be null, and returns an empty string.
QString run(const QString& program, const QStringList& arguments, QString* error)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = program + QStringLiteral(": ") + QString::fromUtf8(process.readAllStandardError()) +
                 process.errorString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

PdfProbe probePdf(const QString& path)
{
    PdfProbe probe;
    const QString info = run(QStringLiteral("pdfinfo"), {path}, &probe.error);
    if (!probe.error.isEmpty())
        return probe;
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    if (!size.hasMatch() || !pages.hasMatch()) {
        probe.error = QStringLiteral("pdfinfo said: ") + info;
        return probe;
    }
    probe.pagePoints = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
    probe.pages = pages.captured(1).toInt();

    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
    const QString list = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path}, &probe.error);
    bool rows = false;
    for (const QString& line : list.split(u'\n')) {
        // Rows begin after the dashed line under the header.
        if (line.startsWith(QStringLiteral("----"))) {
            rows = true;
            continue;
        }
        const QStringList f = line.simplified().split(u' ');
        // Blank or short lines are skipped. The indices follow the column list above: type 2,
        // width 3, height 4, color 5, enc 8, x-ppi 12, y-ppi 13.
        if (!rows || f.size() < 14)
            continue;
        // Masks are counted but never listed as pictures.
        if (f[2] == QStringLiteral("smask") || f[2] == QStringLiteral("mask") || f[2] == QStringLiteral("stencil"))
            ++probe.masks;
        if (f[2] != QStringLiteral("image"))
            continue;
        probe.pictures << PdfPicture{f[3].toInt(), f[4].toInt(), f[5], f[8], f[12].toInt(), f[13].toInt()};
    }
    return probe;
}

QImage renderedPage(const QString& path, int dpi)
{
    QTemporaryDir dir;
    QString error;
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
         QStringLiteral("1"), QStringLiteral("-singlefile"), QStringLiteral("-png"), path, dir.filePath("page")},
        &error);
    if (!error.isEmpty())
        return {};
    // With -singlefile the output is page.png with no page number added. RGB32 lets inkBox read
    // each scanline as QRgb values.
    return QImage(dir.filePath("page.png")).convertToFormat(QImage::Format_RGB32);
}

QRectF inkBox(const QString& path, int dpi)
{
    const QImage page = renderedPage(path, dpi);
    if (page.isNull())
        return {};
    // The bounds start inverted so the first inked pixel sets all four; right staying at -1 means
    // none was found.
    int left = page.width(), top = page.height(), right = -1, bottom = -1;
    for (int y = 0; y < page.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(page.constScanLine(y));
        for (int x = 0; x < page.width(); ++x) {
            const QRgb p = row[x];
            // Only pixels above 215 in all three channels count as paper, so light antialiased
            // edges still count as ink.
            if (qRed(p) > 215 && qGreen(p) > 215 && qBlue(p) > 215)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return {};
    // Bounds are inclusive, hence the +1. At 50 dpi, columns 10 to 59 give x = 0.2 and a width of
    // 1.0 inch.
    return QRectF(double(left) / dpi, double(top) / dpi, double(right - left + 1) / dpi, double(bottom - top + 1) / dpi);
}

} // namespace mwtest
