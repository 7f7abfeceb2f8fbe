// printPicture() into Qt's PDF output, read back with poppler's tools: the page the printer
// was set to, the picture's pixels whole at the resolution it was printed at, the picture at
// its true size (or fitted) where the page shows it; and the ways it refuses to print.
#include "pdf_probe.h"
#include "support/icc_fixtures.h"

#include "imaging/image.h"
#include "imaging/photo_metadata.h"
#include "shell/page_placement.h"
#include "shell/print_picture.h"

#include <QColorSpace>
#include <cstring>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

namespace mw {

class PrintPictureTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void printedPage_data();
    void printedPage();
    void tooLargeAtTrueSizePrintsNothing();
    void aPrinterThatCannotBeUsedIsSaid();
    void aPdfFileThatCannotBeCreatedIsSaid();
    void aWideGamutPhotoPrintsItsOwnColours();

private:
    QTemporaryDir m_dir;
};

namespace {

// A picture with no white in it, so the rendered page shows exactly where it lies.
QImage pattern(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(40 + (x * 7) % 150, 40 + (y * 5) % 150, 100));
    return image;
}

std::unique_ptr<QPrinter> pdfPrinter(const QString& file, QPageSize::PageSizeId page, QPageLayout::Orientation turn)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(file);
    printer->setPageSize(QPageSize(page));
    printer->setPageOrientation(turn);
    return printer;
}

} // namespace

void PrintPictureTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void PrintPictureTest::printedPage_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("choice");
    QTest::addColumn<QSizeF>("pagePoints");
    QTest::addColumn<double>("printedDpi");  // the resolution the picture lands at on paper

    QTest::newRow("A4, 300 dpi set") << int(QPageSize::A4) << false << QSize(1200, 900) << 300.0
                                     << int(FitChoice::TrueSize) << QSizeF(595.3, 841.9) << 300.0;
    QTest::newRow("Letter turned, 150 dpi set") << int(QPageSize::Letter) << true << QSize(1350, 1050) << 150.0
                                                << int(FitChoice::TrueSize) << QSizeF(792, 612) << 150.0;
    QTest::newRow("A5, frame at 50 %: 75 dpi") << int(QPageSize::A5) << false << QSize(300, 420) << 75.0
                                               << int(FitChoice::TrueSize) << QSizeF(419.5, 595.3) << 75.0;
    // 10 x 15 in on A4 fitted by its height: the picture's pixels stay, each covers more paper.
    QTest::newRow("too large, fitted") << int(QPageSize::A4) << false << QSize(3000, 4500) << 300.0
                                       << int(FitChoice::FitToPage) << QSizeF(595.3, 841.9) << 0.0;
}

void PrintPictureTest::printedPage()
{
    QFETCH(int, page);
    QFETCH(bool, landscape);
    QFETCH(QSize, pixels);
    QFETCH(double, dpi);
    QFETCH(int, choice);
    QFETCH(QSizeF, pagePoints);
    QFETCH(double, printedDpi);

    const QString file = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".pdf");
    auto printer = pdfPrinter(file, QPageSize::PageSizeId(page),
                              landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    const PrintOutcome outcome = printPicture(*printer, pattern(pixels.width(), pixels.height()), dpi, FitChoice(choice));
    QVERIFY2(outcome.status.isOk(), outcome.status.reason().c_str());
    if (printedDpi == 0.0) {
        QVERIFY(outcome.placement.scale < 1.0);
        printedDpi = dpi / outcome.placement.scale;
    } else {
        QCOMPARE(outcome.placement.scale, 1.0);
    }

    const mwtest::PdfProbe probe = mwtest::probePdf(file);
    QVERIFY2(probe.error.isEmpty(), qPrintable(probe.error));
    QCOMPARE(probe.pages, 1);
    QVERIFY2(std::abs(probe.pagePoints.width() - pagePoints.width()) < 1 &&
                 std::abs(probe.pagePoints.height() - pagePoints.height()) < 1,
             qPrintable(QStringLiteral("page %1 x %2 pt").arg(probe.pagePoints.width()).arg(probe.pagePoints.height())));
    QCOMPARE(probe.pictures.size(), 1);
    const mwtest::PdfPicture& picture = probe.pictures.front();
    QCOMPARE(QSize(picture.width, picture.height), pixels);
    QVERIFY2(std::abs(picture.xPpi - printedDpi) <= 1 && std::abs(picture.yPpi - printedDpi) <= 1,
             qPrintable(QStringLiteral("%1 x %2 ppi, expected %3").arg(picture.xPpi).arg(picture.yPpi).arg(printedDpi)));

    // On the page: its true (or fitted) size, in the middle of the paintable area.
    const QRectF ink = mwtest::inkBox(file);
    const QRectF paintable = printer->pageLayout().paintRect(QPageLayout::Inch);
    const QRectF expected = outcome.placement.target.translated(paintable.topLeft());
    QVERIFY2(std::abs(ink.width() - expected.width()) < 0.05 && std::abs(ink.height() - expected.height()) < 0.05 &&
                 std::abs(ink.center().x() - expected.center().x()) < 0.05 &&
                 std::abs(ink.center().y() - expected.center().y()) < 0.05,
             qPrintable(QStringLiteral("ink %1,%2 %3 x %4 in, expected %5,%6 %7 x %8 in")
                            .arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())
                            .arg(expected.x()).arg(expected.y()).arg(expected.width()).arg(expected.height())));
    QVERIFY(std::abs(expected.width() - pixels.width() / printedDpi) < 0.01);
}

void PrintPictureTest::tooLargeAtTrueSizePrintsNothing()
{
    const QString file = m_dir.filePath("too-large.pdf");
    auto printer = pdfPrinter(file, QPageSize::A4, QPageLayout::Portrait);
    const PrintOutcome outcome = printPicture(*printer, pattern(3000, 4500), 300, FitChoice::TrueSize);
    QVERIFY(!outcome.status);
    QVERIFY(!outcome.placement.fits);
    QVERIFY(!QFile::exists(file));
}

void PrintPictureTest::aPrinterThatCannotBeUsedIsSaid()
{
    // A queue the print system does not have: with CUPS an invalid printer; with no printer at
    // all Qt falls back to PDF output with no file. Either way nothing is printed, and why is said.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(QStringLiteral("no-such-queue"));
    const Status ready = printerReady(printer);
    QVERIFY(!ready);
    const PrintOutcome outcome = printPicture(printer, pattern(30, 20), 300, FitChoice::TrueSize);
    QVERIFY(!outcome.status);
    QCOMPARE(outcome.status.reason(), ready.reason());
}

void PrintPictureTest::aPdfFileThatCannotBeCreatedIsSaid()
{
    const QString file = m_dir.filePath("no-such-folder/picture.pdf");
    auto printer = pdfPrinter(file, QPageSize::A4, QPageLayout::Portrait);
    const PrintOutcome outcome = printPicture(*printer, pattern(30, 20), 300, FitChoice::TrueSize);
    QVERIFY(!outcome.status);
    QVERIFY2(QString::fromStdString(outcome.status.reason()).contains(file), outcome.status.reason().c_str());
}

void PrintPictureTest::aWideGamutPhotoPrintsItsOwnColours()
{
    // Qt's PDF output writes DeviceRGB, read as sRGB: a Display P3 photo's numbers printed as
    // they are would come out duller. The page shows the colour a colour-managed viewer shows.
    PhotoMetadata metadata;
    metadata.icc = mwtest::displayP3Profile();
    Image picture(300, 300, false);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            std::memcpy(picture.row(y) + 4 * x, "\xc8\x64\x32\xff", 4);  // 200, 100, 50
    uint8_t expected[4] = {200, 100, 50, 255};
    mwtest::profileToSrgb(metadata.icc, expected, 1);

    const QString file = m_dir.filePath("p3.pdf");
    auto printer = pdfPrinter(file, QPageSize::A4, QPageLayout::Portrait);
    const PrintOutcome outcome = printPicture(*printer, printableImage(picture, metadata), 300, FitChoice::TrueSize);
    QVERIFY(outcome.status.isOk());
    const mwtest::PdfProbe probe = mwtest::probePdf(file);
    QCOMPARE(probe.pictures.size(), 1);
    qInfo("Qt %s's PDF output writes the picture as \"%s\"", qVersion(), qPrintable(probe.pictures.front().color));

    const QImage page = mwtest::renderedPage(file, 72);
    const QRectF paintable = printer->pageLayout().paintRect(QPageLayout::Inch);
    const QPointF middle = (outcome.placement.target.center() + paintable.topLeft()) * 72;
    const QRgb shown = page.pixel(middle.toPoint());
    QVERIFY2(std::abs(qRed(shown) - expected[0]) <= 4 && std::abs(qGreen(shown) - expected[1]) <= 4 &&
                 std::abs(qBlue(shown) - expected[2]) <= 4,
             qPrintable(QStringLiteral("page shows %1,%2,%3; P3 200,100,50 is sRGB %4,%5,%6")
                            .arg(qRed(shown)).arg(qGreen(shown)).arg(qBlue(shown))
                            .arg(expected[0]).arg(expected[1]).arg(expected[2])));

    // An sRGB photo, tagged or not, prints its numbers as they are.
    PhotoMetadata srgb;
    srgb.icc = mwtest::srgbProfile();
    for (const PhotoMetadata& plain : {srgb, PhotoMetadata{}})
        QCOMPARE(printableImage(picture, plain).pixel(5, 5), qRgb(200, 100, 50));
    // Over the picture's own pixels, not a copy of a 24 MP picture.
    QCOMPARE(printableImage(picture, srgb).constBits(), picture.data());
}

} // namespace mw

QTEST_MAIN(mw::PrintPictureTest)
#include "print_picture_test.moc"
