/*
 * Drives an ImageView with mouse events, wheel events, zoom calls and screenshots. It checks that
 * widget positions map to image pixels both in fitted display (shrunk to fit, never enlarged) and
 * at actual size, with scrolling. It also checks that selections drawn, moved and resized stay
 * inside the picture, and that painting blends alpha over the background, averages stripes when
 * shrinking and applies an optional colour transform. Shown wraps a view around a fixture image,
 * and drag sends the press, move and release sequence the selection handling reacts to. Some
 * results are checked through PhotoDocument::crop and selectionSizeText, which ties view
 * coordinates to what the rest of the program uses.
 */
#include "shell/image_view.h"

#include "workspace/photo_document.h"
#include "workspace/selection_status.h"

#include "support/icc_fixtures.h"
#include "support/photo_fixtures.h"

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QTest>

// Lets Rgba serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(mw::Rgba)

namespace mw {

class ImageViewTest : public QObject {
    Q_OBJECT
private slots:
    void dragSelectsImagePixels_data();
    void dragSelectsImagePixels();
    void dragInsideMovesAndHandleResizes();
    void clickBesideSelectionDropsIt();
    void noInteractionIgnoresMouse();
    void smallImageIsNotEnlargedAndDrawnTopLeft();
    void alphaIsBlendedOverBackground();
    void largeImageShrinksToFit_data();
    void largeImageShrinksToFit();
    void wideGamutPhotoIsShownInScreenColours_data();
    void wideGamutPhotoIsShownInScreenColours();
    void zoomShowsActualPixelsAndSelectsInImagePixels();
};

namespace {

// 400 x 200 pixels in a 200 x 100 view: shown at half size.
struct Shown {
    ImageView view;
    // With the default view size, a 400 x 200 image shows at scale 0.5 and a 150 x 90 image at
    // scale 1.
    explicit Shown(int imageWidth, int imageHeight, QSize viewSize = QSize(200, 100))
    {
        view.resize(viewSize);
        view.setImage(mwtest::positionImage(imageWidth, imageHeight));
        view.show();
    }
};

void drag(QWidget* w, QPoint from, QPoint to)
{
    QTest::mousePress(w, Qt::LeftButton, {}, from);
    // A move between press and release, at (30, 22) for a drag from (5, 10) to (55, 35), so the
    // view sees the drag while it happens and not only at its end.
    QTest::mouseMove(w, (from + to) / 2);
    QTest::mouseMove(w, to);
    QTest::mouseRelease(w, Qt::LeftButton, {}, to);
}

} // namespace

void ImageViewTest::dragSelectsImagePixels_data()
{
    QTest::addColumn<QSize>("imageSize");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QString>("status");
    // Expected crop size. Past the picture the drag stops at the last column 149 and row 89, so a
    // drag from (100, 60) outward keeps 50 x 30 pixels and gives the status 49x29.
    QTest::addColumn<QSize>("cropped");
    // Half-size display: widget 5..55 x 10..35 covers image columns 10..109, rows 20..69.
    QTest::newRow("shrunk") << QSize(400, 200) << QPoint(5, 10) << QPoint(55, 35) << "99x49" << QSize(100, 50);
    // Starting at the far corner gives the same rectangle, because the corners are put in order.
    QTest::newRow("shrunk, dragged up-left") << QSize(400, 200) << QPoint(55, 35) << QPoint(5, 10) << "99x49" << QSize(100, 50);
    // 150 x 90 fits the view, so widget and image pixels coincide: columns 10..109 and rows
    // 20..69.
    QTest::newRow("actual size") << QSize(150, 90) << QPoint(10, 20) << QPoint(110, 70) << "99x49" << QSize(100, 50);
    // Dragging beyond the picture stops at its edge.
    QTest::newRow("past the edge") << QSize(150, 90) << QPoint(100, 60) << QPoint(190, 95) << "49x29" << QSize(50, 30);
}

void ImageViewTest::dragSelectsImagePixels()
{
    QFETCH(QSize, imageSize);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QString, status);
    QFETCH(QSize, cropped);

    Shown s(imageSize.width(), imageSize.height());
    // Mouse events and grabs need the window on screen at its final size.
    QVERIFY(QTest::qWaitForWindowExposed(&s.view));
    QSignalSpy changing(&s.view, &ImageView::selectionChanging);
    QSignalSpy changed(&s.view, &ImageView::selectionChanged);

    drag(&s.view, from, to);
    QVERIFY(s.view.hasSelection());
    // selectionChanging can arrive with each move, while selectionChanged arrives only once, on
    // release.
    QVERIFY(changing.count() >= 1);
    QCOMPARE(changed.count(), 1);
    // The text gives last minus first (109 - 10 = 99, 69 - 20 = 49), while the crop below keeps
    // one more of each: 100 by 50.
    QCOMPARE(selectionSizeText(s.view.selection()), status);

    // Crop turns the same selection into the new photo.
    PhotoDocument doc;
    doc.pastePhoto(s.view.image());
    QVERIFY(doc.crop(s.view.selection(), Color{255, 255, 255}));
    QCOMPARE(QSize(doc.originalPhoto().width(), doc.originalPhoto().height()), cropped);
    const SelectionRect sel = s.view.selection();
    // The crop's first pixel must hold the selection's first column and row in red and green,
    // which ties view coordinates to the pixels PhotoDocument cuts.
    QCOMPARE(int(doc.originalPhoto().pixel(0, 0).r), sel.firstColumn);
    QCOMPARE(int(doc.originalPhoto().pixel(0, 0).g), sel.firstRow);
    s.view.setImage(doc.shownImage());
    // Setting a new image clears the selection.
    QVERIFY(!s.view.hasSelection());
}

void ImageViewTest::dragInsideMovesAndHandleResizes()
{
    Shown s(400, 200);
    QVERIFY(QTest::qWaitForWindowExposed(&s.view));
    s.view.setSelection(SelectionRect{10, 20, 109, 69});  // widget 5..54 x 10..34
    QCOMPARE(s.view.selection(), (SelectionRect{10, 20, 109, 69}));

    // Drag inside by (10, 5) widget pixels: (20, 10) image pixels.
    drag(&s.view, QPoint(30, 22), QPoint(40, 27));
    // The left and top move by 20 and 10, and so do the right and bottom, so the size stays 100 x
    // 50.
    QCOMPARE(s.view.selection(), (SelectionRect{30, 30, 129, 79}));

    // A move never pushes the rectangle out of the picture.
    drag(&s.view, QPoint(40, 27), QPoint(-100, -100));
    // Held at the top-left corner, and its 100 x 50 size is kept.
    QCOMPARE(s.view.selection(), (SelectionRect{0, 0, 99, 49}));

    // The bottom-right handle sits on the outline's last widget pixel (49, 24).
    drag(&s.view, QPoint(49, 24), QPoint(100, 50));
    // The handle follows the pointer to widget (100, 50), which is image (200, 100), so the last
    // pixel becomes 199, 99.
    QCOMPARE(s.view.selection(), (SelectionRect{0, 0, 199, 99}));
    // The left edge alone.
    drag(&s.view, QPoint(0, 25), QPoint(50, 25));
    QCOMPARE(s.view.selection(), (SelectionRect{100, 0, 199, 99}));
}

void ImageViewTest::clickBesideSelectionDropsIt()
{
    Shown s(400, 200);
    QVERIFY(QTest::qWaitForWindowExposed(&s.view));
    s.view.setSelection(SelectionRect{10, 20, 109, 69});
    QSignalSpy changed(&s.view, &ImageView::selectionChanged);
    // Widget (150, 80) is image pixel (300, 160), which is outside columns 10..109 and rows
    // 20..69.
    QTest::mouseClick(&s.view, Qt::LeftButton, {}, QPoint(150, 80));
    QVERIFY(!s.view.hasSelection());
    QCOMPARE(changed.count(), 1);
    // Without a selection the status text is empty.
    QVERIFY(selectionSizeText(s.view.selection()).isEmpty());
}

void ImageViewTest::noInteractionIgnoresMouse()
{
    Shown s(400, 200);
    QVERIFY(QTest::qWaitForWindowExposed(&s.view));
    s.view.setMouseInteraction(ImageView::MouseInteraction::None);
    QSignalSpy changed(&s.view, &ImageView::selectionChanged);
    drag(&s.view, QPoint(5, 10), QPoint(55, 35));
    QVERIFY(!s.view.hasSelection());
    QCOMPARE(changed.count(), 0);

    // Switching back to Select brings drag selection back on the same view.
    s.view.setMouseInteraction(ImageView::MouseInteraction::Select);
    drag(&s.view, QPoint(5, 10), QPoint(55, 35));
    QVERIFY(s.view.hasSelection());
}

void ImageViewTest::smallImageIsNotEnlargedAndDrawnTopLeft()
{
    ImageView view;
    view.resize(200, 100);
    view.setBackgroundColor(QColor(0, 0, 255));
    view.setImage(Image(50, 40, false, Rgba{255, 0, 0, 255}));
    // A 50 x 40 image fits the 200 x 100 view, so the scale stays 1 instead of growing.
    QCOMPARE(view.displayScale(), 1.0);
    QCOMPARE(view.imageRectInWidget(), QRect(0, 0, 50, 40));
    const QImage shot = view.grab().toImage();
    QCOMPARE(shot.pixelColor(0, 0), QColor(255, 0, 0));
    QCOMPARE(shot.pixelColor(49, 39), QColor(255, 0, 0));
    // The first pixels past the right and bottom edges show the background.
    QCOMPARE(shot.pixelColor(50, 10), QColor(0, 0, 255));
    QCOMPARE(shot.pixelColor(10, 40), QColor(0, 0, 255));
}

void ImageViewTest::alphaIsBlendedOverBackground()
{
    ImageView view;
    view.resize(20, 20);
    view.setBackgroundColor(QColor(0, 0, 255));
    Image img(10, 10, true, Rgba{255, 0, 0, 0});
    img.setPixel(1, 1, Rgba{255, 0, 0, 255});
    img.setPixel(2, 2, Rgba{255, 0, 0, 128});
    view.setImage(std::move(img));
    const QImage shot = view.grab().toImage();
    QCOMPARE(shot.pixelColor(0, 0), QColor(0, 0, 255));
    QCOMPARE(shot.pixelColor(1, 1), QColor(255, 0, 0));
    const QColor half = shot.pixelColor(2, 2);
    // Red at alpha 128 over blue comes out near 128 red and 127 blue; the tolerance of 2 covers
    // rounding.
    QVERIFY2(std::abs(half.red() - 128) <= 2 && std::abs(half.blue() - 127) <= 2, qPrintable(half.name()));
}

void ImageViewTest::largeImageShrinksToFit_data()
{
    QTest::addColumn<Rgba>("even");
    QTest::addColumn<Rgba>("odd");
    QTest::addColumn<QColor>("expected");  // over the white background
    // Black and white stripes over white average to mid grey. In the next row only the blue half
    // covers the background and the transparent half shows white, which gives 128, 128, 255.
    QTest::newRow("black and white") << Rgba{0, 0, 0, 255} << Rgba{255, 255, 255, 255} << QColor(128, 128, 128);
    // A hidden colour under alpha 0 must not bleed into the average.
    QTest::newRow("blue beside transparent red") << Rgba{0, 0, 255, 255} << Rgba{255, 0, 0, 0} << QColor(128, 128, 255);
}

void ImageViewTest::largeImageShrinksToFit()
{
    QFETCH(Rgba, even);
    QFETCH(Rgba, odd);
    QFETCH(QColor, expected);
    ImageView view;
    view.resize(300, 300);
    // Stripes one pixel wide, far larger than the view: shrinking must average them.
    Image img(2400, 1200, even.a != 255 || odd.a != 255);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, (x % 2) ? odd : even);
    view.setImage(std::move(img));
    // The scale is min(300 / 2400, 300 / 1200) = 0.125, which gives 300 x 150 placed top-left.
    QCOMPARE(view.imageRectInWidget(), QRect(0, 0, 300, 150));
    const QImage shot = view.grab().toImage();
    for (const QPoint p : {QPoint(10, 10), QPoint(150, 75), QPoint(290, 140)}) {
        const QColor c = shot.pixelColor(p);
        // A tolerance of 12 per channel leaves room for how the average is rounded.
        QVERIFY2(std::abs(c.red() - expected.red()) <= 12 && std::abs(c.green() - expected.green()) <= 12
                     && std::abs(c.blue() - expected.blue()) <= 12,
                 qPrintable(c.name()));
    }
    QCOMPARE(shot.pixelColor(150, 200), QColor(Qt::white));  // background below the picture
    view.resize(150, 150);
    // A width of 150 halves the scale to 0.0625, giving 150 x 75, so (100, 100) falls on the
    // background.
    QCOMPARE(view.imageRectInWidget(), QRect(0, 0, 150, 75));
    QCOMPARE(view.grab().toImage().pixelColor(100, 100), QColor(Qt::white));
}

// A Display P3 photo's pixels mean other colours than the same numbers in sRGB: the view
// converts them for the screen, the photo itself stays as it is.
void ImageViewTest::wideGamutPhotoIsShownInScreenColours_data()
{
    QTest::addColumn<QSize>("imageSize");  // shown whole, and shrunk to fit
    QTest::newRow("whole") << QSize(40, 30);
    // 800 x 600 in a 200 x 150 view is shown at a quarter, so the conversion is checked with and
    // without scaling.
    QTest::newRow("shrunk") << QSize(800, 600);
}

void ImageViewTest::wideGamutPhotoIsShownInScreenColours()
{
    QFETCH(QSize, imageSize);
    const std::vector<uint8_t> p3 = mwtest::displayP3Profile();
    const ColourTransformPtr toP3 = ColourTransform::forProfile(p3, ColourTransform::Direction::FromSrgb);
    const ColourTransformPtr toScreen = ColourTransform::forProfile(p3, ColourTransform::Direction::ToSrgb);
    QVERIFY(toP3 && toScreen);
    // The Display P3 numbers that stand for sRGB pure red.
    const Color red = toP3->apply(Color{255, 0, 0});
    ImageView view;
    view.resize(200, 150);
    view.setImage(Image(imageSize.width(), imageSize.height(), false, Rgba{red.r, red.g, red.b, 255}));
    view.show();
    QImage shot = view.grab().toImage();
    // Without a transform, the view shows the stored numbers unchanged.
    QCOMPARE(shot.pixelColor(5, 5), QColor(red.r, red.g, red.b));
    view.setDisplayColours(toScreen);
    shot = view.grab().toImage();
    const QColor shown = shot.pixelColor(5, 5);
    // With the P3-to-sRGB transform, the same pixels show as pure red within 2.
    QVERIFY2(shown.red() >= 253 && shown.green() <= 2 && shown.blue() <= 2,
             qPrintable(QStringLiteral("%1,%2,%3").arg(shown.red()).arg(shown.green()).arg(shown.blue())));
    // Only the display changes: the image keeps its P3 numbers.
    QCOMPARE(view.image().pixel(0, 0), (Rgba{red.r, red.g, red.b, 255}));
}

} // namespace mw

// Actual pixels: every image pixel one screen pixel, scroll bars to reach the rest, Ctrl+wheel
// about the pointer, the selection still in image pixels, and back to fitted.
void mw::ImageViewTest::zoomShowsActualPixelsAndSelectsInImagePixels()
{
    ImageView view;
    view.resize(200, 100);
    Image img(800, 400, false, Rgba{255, 255, 255, 255});
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, Rgba{uint8_t(x & 0xFF), uint8_t(y & 0xFF), uint8_t((x >> 8) * 60 + (y >> 8) * 120), 255});
    // A copy, kept to look up expected colours after the image has moved into the view.
    const Image shown = img;
    view.setImage(std::move(img));
    view.show();
    // 800 x 400 in a 200 x 100 view fits at a quarter.
    QCOMPARE(view.displayScale(), 0.25);

    // Actual size with the image's top-left kept at the widget's corner.
    view.setZoom(1.0, QPoint(0, 0));
    QVERIFY(view.zoomed());
    QCOMPARE(view.imageRectInWidget(), QRect(0, 0, 800, 400));
    QVERIFY(view.horizontalScrollBar()->isVisible() && view.verticalScrollBar()->isVisible());
    // Scrolled 300 across and 150 down, widget pixel (20, 30) shows image pixel (320, 180).
    view.horizontalScrollBar()->setValue(300);
    view.verticalScrollBar()->setValue(150);
    // Scrolling moves the image and not the widget, so its rectangle now starts at (-300, -150).
    QCOMPARE(view.imageRectInWidget().topLeft(), QPoint(-300, -150));
    const QImage shot = view.grab().toImage();
    const Rgba want = shown.pixel(320, 180);
    QCOMPARE(shot.pixelColor(20, 30), QColor(want.r, want.g, want.b));
    // A drag from (10, 10) to (60, 40) selects image pixels 310..359 x 160..189.
    drag(&view, QPoint(10, 10), QPoint(60, 40));
    // As in fitted display, the end point is left out: widget 60 is image 360, so the last column
    // is 359.
    QCOMPARE(view.selection(), (SelectionRect{310, 160, 359, 189}));

    // Ctrl+wheel towards the viewer doubles in about four notches, the pointed pixel stays put.
    const QPoint at(100, 50);
    // The image pixel under the pointer, worked out from the image rectangle and the scale before
    // zooming.
    const QPointF before((at.x() - view.imageRectInWidget().left()) / view.displayScale(),
                         (at.y() - view.imageRectInWidget().top()) / view.displayScale());
    QWheelEvent wheel(at, view.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &wheel);
    // 120 is one wheel notch, and one notch takes the scale from 1.0 to 1.25.
    QCOMPARE(view.displayScale(), 1.25);
    const QPointF after((at.x() - view.imageRectInWidget().left()) / view.displayScale(),
                        (at.y() - view.imageRectInWidget().top()) / view.displayScale());
    // The pointed pixel drifts by less than one image pixel.
    QVERIFY(std::abs(after.x() - before.x()) < 1.0 && std::abs(after.y() - before.y()) < 1.0);

    // Zooming below the fitted size fits; so does Fit in Window.
    view.setZoom(0.1);
    QVERIFY(!view.zoomed());
    // 0.1 is below the fitted 0.25, so the view falls back to fitting: the whole image and no
    // scroll bar.
    QCOMPARE(view.imageRectInWidget(), QRect(0, 0, 200, 100));
    QVERIFY(!view.horizontalScrollBar()->isVisible());
    view.setZoom(2.0);
    view.fitToWindow();
    // Fit in Window after zooming in goes back to the fitted quarter.
    QCOMPARE(view.displayScale(), 0.25);
}

// Builds the application object the view needs, then runs each slot in turn.
QTEST_MAIN(mw::ImageViewTest)
#include "image_view_test.moc"
