// print_job QUEUE WIDTH HEIGHT DPI: prints a picture of WIDTH x HEIGHT pixels at DPI on an A4
// page of the print queue QUEUE through the program's printing function, as File, "Print..."
// does once the print dialog has chosen that queue. Says what it did; exit status 1 when the
// queue could not be used or the job was refused.
#include "shell/print_picture.h"

#include <QApplication>
#include <QPageSize>
#include <QPrinter>
#include <QTextStream>

#include <cstdio>
#include <thread>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: print_job QUEUE WIDTH HEIGHT DPI\n");
        return 2;
    }
    const QString queue = args[1];
    const int width = args[2].toInt(), height = args[3].toInt();
    const double dpi = args[4].toDouble();

    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(40 + (x * 7) % 150, 40 + (y * 5) % 150, 100));

    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(queue);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setDocName(QStringLiteral("print_job"));
    QTextStream out(stdout);
    if (printer.printerName() != queue || printer.outputFormat() != QPrinter::NativeFormat) {
        out << "the print system does not offer the queue " << queue << "\n";
        return 1;
    }
    // On a thread of its own, as the window prints.
    mw::PrintOutcome outcome;
    std::thread([&] { outcome = mw::printPicture(printer, picture, dpi, mw::FitChoice::TrueSize); }).join();
    if (!outcome.status) {
        out << "not printed: " << QString::fromStdString(outcome.status.reason()) << "\n";
        return 1;
    }
    const QRectF& at = outcome.placement.target;
    out << "printed " << width << " x " << height << " px at " << dpi << " dpi on " << queue << " ("
        << printer.resolution() << " dpi printer): " << at.width() << " x " << at.height() << " in at " << at.x()
        << ", " << at.y() << "\n";
    return 0;
}
