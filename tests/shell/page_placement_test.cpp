// Where the picture goes on the page: true size from its pixels and resolution, centred on the
// paintable area, refused or scaled down (never up) when it does not fit; the sizes the
// question names in the user's units.
#include "shell/page_placement.h"

#include <QTest>

#include <stdexcept>

namespace mw {

// Table-driven checks of pageFit, then the size texts and the question text built from them, then
// the faults raised on impossible input. Sizes are in inches throughout.
class PagePlacementTest : public QObject {
    Q_OBJECT
private slots:
    void placement_data();
    void placement();
    void sizesInTheUsersUnits_data();
    void sizesInTheUsersUnits();
    void theQuestionNamesBothSizesAndTheScale();
    void aPictureWithoutResolutionIsAFault();
};

namespace {

// The paintable area of A4 with 5 mm margins is about 7.87 x 11.3 in; round figures read better.
const QSizeF portrait(8.0, 10.5);

// The true size is an exact division of pixels by dpi, so only rounding noise is allowed.
bool near(double a, double b)
{
    return std::abs(a - b) < 1e-9;
}

} // namespace

// True size is pixels / dpi in inches. The target rectangle is centred on the area and keeps the
// picture's proportions. Percent is the scale applied, and only fitting changes it.
void PagePlacementTest::placement_data()
{
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<QSizeF>("area");
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<bool>("fitsTurned");
    QTest::addColumn<QRectF>("target");
    QTest::addColumn<int>("percent");

    const int trueSize = int(FitChoice::TrueSize), fit = int(FitChoice::FitToPage);
    // 1200/300 = 4 and 1500/300 = 5 inches; x = (8 - 4) / 2 = 2 and y = (10.5 - 5) / 2 = 2.75.
    // Turned, 5 x 4 fits as well.
    QTest::newRow("fits, centred") << QSize(1200, 1500) << 300.0 << portrait << trueSize << true << true
                                   << QRectF(2.0, 2.75, 4.0, 5.0) << 100;
    // 2400/300 = 8 and 3150/300 = 10.5 fill the area exactly. Turned, 10.5 x 8 is too wide, so
    // fitsTurned is false.
    QTest::newRow("exactly the area") << QSize(2400, 3150) << 300.0 << portrait << trueSize << true << false
                                      << QRectF(0, 0, 8.0, 10.5) << 100;
    QTest::newRow("the 150 dpi set") << QSize(1200, 1500) << 150.0 << portrait << trueSize << true << false
                                     << QRectF(0, 0.25, 8.0, 10.0) << 100;
    // 300/75 = 4 inches square, centred at 2 and (10.5 - 4) / 2 = 3.25.
    QTest::newRow("frame scaled to 50 %: 75 dpi") << QSize(300, 300) << 75.0 << portrait << trueSize << true << true
                                                  << QRectF(2.0, 3.25, 4.0, 4.0) << 100;
    // 10 x 15 inches on 8 x 10.5: at true size the centring still applies, giving negative offsets
    // of -1 and -2.25.
    QTest::newRow("too large, at true size overflows") << QSize(3000, 4500) << 300.0 << portrait << trueSize << false
                                                       << false << QRectF(-1.0, -2.25, 10.0, 15.0) << 100;
    // Scale is min(8/10, 10.5/15) = min(0.8, 0.7) = 0.7, so 7 x 10.5 at x = 0.5 and 70 %.
    QTest::newRow("too large, fitted by its height") << QSize(3000, 4500) << 300.0 << portrait << fit << false << false
                                                     << QRectF(0.5, 0, 7.0, 10.5) << 70;
    // 10 x 7.5 is scaled by min(0.8, 1.4) = 0.8 to 8 x 6, at y = (10.5 - 6) / 2 = 2.25. fitsTurned
    // because 10 x 7.5 fits 10.5 x 8.
    QTest::newRow("landscape on a portrait page") << QSize(3000, 2250) << 300.0 << portrait << fit << false << true
                                                  << QRectF(0, 2.25, 8.0, 6.0) << 80;
    QTest::newRow("landscape on a landscape page") << QSize(3000, 2250) << 300.0 << portrait.transposed() << fit
                                                   << true << false << QRectF(0.25, 0.25, 10.0, 7.5) << 100;
    // 2401/300 = 8.0033 inches, so the scale is 8 / 8.0033 = 0.9996. Percent is 99, never rounded
    // up to 100. The height becomes 10.4956 and y = (10.5 - 10.4956) / 2 = 0.0022.
    QTest::newRow("one pixel too wide: 99 %, not 100") << QSize(2401, 3150) << 300.0 << portrait << fit << false
                                                       << false << QRectF(0, 0.0022, 8.0, 10.4956) << 99;
    // 1 x 0.5 inches stays at 100 % under FitToPage and is only centred.
    QTest::newRow("fitting never enlarges") << QSize(300, 150) << 300.0 << portrait << fit << true << true
                                            << QRectF(3.5, 5.0, 1.0, 0.5) << 100;
}

void PagePlacementTest::placement()
{
    QFETCH(QSize, pixels);
    QFETCH(double, dpi);
    QFETCH(QSizeF, area);
    QFETCH(int, choice);
    QFETCH(bool, fits);
    QFETCH(bool, fitsTurned);
    QFETCH(QRectF, target);
    QFETCH(int, percent);

    const PagePlacement placed = pageFit(pixels, dpi, area, FitChoice(choice));
    QCOMPARE(placed.fits, fits);
    QCOMPARE(placed.fitsTurned, fitsTurned);
    QVERIFY(near(placed.trueSize.width(), pixels.width() / dpi));
    QVERIFY(near(placed.trueSize.height(), pixels.height() / dpi));
    // Expectations are written to four places, so a tolerance of 1e-3 is used.
    QVERIFY2(std::abs(placed.target.x() - target.x()) < 1e-3 && std::abs(placed.target.y() - target.y()) < 1e-3 &&
                 std::abs(placed.target.width() - target.width()) < 1e-3 &&
                 std::abs(placed.target.height() - target.height()) < 1e-3,
             qPrintable(QStringLiteral("target %1,%2 %3x%4")
                            .arg(placed.target.x())
                            .arg(placed.target.y())
                            .arg(placed.target.width())
                            .arg(placed.target.height())));
    QCOMPARE(placed.percent(), percent);
    // The picture keeps its proportions, whatever the scale.
    QVERIFY(near(placed.target.width() / placed.target.height(), double(pixels.width()) / pixels.height()));
}

// A4 is 8.27 x 11.69 inches. Metric text is in whole millimetres (10 x 8 inches gives 254 x 203.2,
// shown as 203). Both imperial systems give inches to one decimal place.
void PagePlacementTest::sizesInTheUsersUnits_data()
{
    QTest::addColumn<QSizeF>("inches");
    QTest::addColumn<int>("system");
    QTest::addColumn<QString>("text");
    const QSizeF a4(210 / 25.4, 297 / 25.4);
    QTest::newRow("A4, metric") << a4 << int(QLocale::MetricSystem) << QStringLiteral("210 × 297 mm");
    QTest::newRow("A4, US") << a4 << int(QLocale::ImperialUSSystem) << QStringLiteral("8.3 × 11.7 in");
    QTest::newRow("10 x 8 in, UK") << QSizeF(10, 8) << int(QLocale::ImperialUKSystem) << QStringLiteral("10.0 × 8.0 in");
    QTest::newRow("10 x 8 in, metric") << QSizeF(10, 8) << int(QLocale::MetricSystem) << QStringLiteral("254 × 203 mm");
}

void PagePlacementTest::sizesInTheUsersUnits()
{
    QFETCH(QSizeF, inches);
    QFETCH(int, system);
    QFETCH(QString, text);
    QCOMPARE(pageSizeText(inches, QLocale::MeasurementSystem(system)), text);
}

void PagePlacementTest::theQuestionNamesBothSizesAndTheScale()
{
    // 3000 x 2250 at 300 dpi is 10 x 7.5 inches, that is 254 x 190.5 mm, shown as 191. The area is
    // 203.2 x 266.7, shown as 203 x 267. Fitting gives 80 %, and the picture fits once turned,
    // hence "turned".
    const QSize pixels(3000, 2250);
    const PagePlacement trueSize = pageFit(pixels, 300, portrait, FitChoice::TrueSize);
    const PagePlacement fitted = pageFit(pixels, 300, portrait, FitChoice::FitToPage);
    const QString text = doesNotFitText(trueSize, fitted, 300, portrait, QLocale::MetricSystem);
    QVERIFY2(text.contains(QStringLiteral("254 × 191 mm")) && text.contains(QStringLiteral("203 × 267 mm")) &&
                 text.contains(QStringLiteral("300 dpi")) && text.contains(QStringLiteral("80 %")) &&
                 text.contains(QStringLiteral("turned")),
             qPrintable(text));
    // A picture too large either way is not sent to turn the page.
    const QSize huge(6000, 6000);
    // 6000 pixels at 300 dpi is 20 inches square, which fits neither way up.
    QVERIFY(!doesNotFitText(pageFit(huge, 300, portrait, FitChoice::TrueSize),
                            pageFit(huge, 300, portrait, FitChoice::FitToPage), 300, portrait, QLocale::MetricSystem)
                 .contains(QStringLiteral("turned")));
}

// A zero resolution and an empty area are programming faults and throw std::logic_error.
void PagePlacementTest::aPictureWithoutResolutionIsAFault()
{
    QVERIFY_THROWS_EXCEPTION(std::logic_error, pageFit(QSize(10, 10), 0.0, portrait, FitChoice::TrueSize));
    QVERIFY_THROWS_EXCEPTION(std::logic_error, pageFit(QSize(10, 10), 300.0, QSizeF(), FitChoice::TrueSize));
}

} // namespace mw

// No QApplication, since only the plain placement and text functions are called.
QTEST_APPLESS_MAIN(mw::PagePlacementTest)
#include "page_placement_test.moc"
