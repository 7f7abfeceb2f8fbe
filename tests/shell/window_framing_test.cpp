// Framing in the main window: double-click, the snapshot button and Refresh frame the unframed
// photo with the selected frame, scale and drop shadow; the view, the status bar, Undo and the
// Edit menu follow; a missing piece is reported and leaves the view as it was. The window's
// picture is the batch tool's for the same photo and frame.
#include "fixture_library.h"
#include "support/photo_fixtures.h"
#include "support/scripted_desktop.h"

#include "framelib/ui/frame_browser.h"
#include "framelib/ui/frame_thumbnail_model.h"
#include "imaging/image_io.h"
#include "imaging/print_resolution.h"
#include "shell/app.h"
#include "shell/image_view.h"
#include "shell/framing_command.h"
#include "shell/mw_main.h"
#include "workspace/ui/print_size_form.h"
#include "workspace/clipboard_formats.h"
#include "workspace/output.h"
#include "workspace/ui/mat_options_panel.h"
#include "workspace/ui/options_form.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace mw {

// Qt Test fixture for the main window. Each test function, and each data row, gets a new window
// from init and loses it in cleanup. Frames and photos live in two temporary folders kept for the
// whole run, and every message the window raises is collected in m_messages instead of being
// shown.
class WindowFramingTest : public QObject {
    Q_OBJECT
private slots:
    // Qt calls initTestCase once before the first test; it calls init and cleanup around every
    // test function, once per data row where a _data function exists.
    void initTestCase();
    void init();
    void cleanup();

    void framingIsRepeatableAndAnotherFrameReplacesIt();
    // Each _data slot adds columns and named rows. Qt runs the matching test once per row, and
    // QFETCH reads that row's values.
    void dropShadowGrowsThePicture_data();
    void dropShadowGrowsThePicture();
    void editMenuAfterFramingAndAfterANewPhoto();
    void refreshAndSnapshotFollowTheSelection();
    void aFailedFramingKeepsThePreviousPicture_data();
    void aFailedFramingKeepsThePreviousPicture();
    void saveAsWritesWhatTheViewShowsAndLetsItGo();
    void viewEqualsBatchToolOutput_data();
    void viewEqualsBatchToolOutput();
    void aMatFromTheOptionsWindowIsTheBatchToolsMat();
    void printSizesFromTheWindowAreTheBatchToolsAndComeBackAtRestart();
    void aFramingThatWouldNotFitInMemoryIsRefused();
    void aSecondFramingStartsOverWithTheNewestChoice();
    void closingDuringAFramingEndsAtOnce();
    void anOpenArrivesLaterAndTheNewestChoiceWins();
    void closingDuringASaveWritesTheFileWhole();

private:
    // Dereferences m_window, so it is only usable while a window exists: between init and cleanup,
    // or after a test builds a new one itself.
    TMWMainForm& window() { return *m_window; }
    // Frame folder inside the program directory. initTestCase writes "ash" (row 0) and "oak" (row
    // 1) here, and the browser lists them.
    QString wood() const { return m_program.path() + "/frames/150dpi/Wood"; }
    // Photos go into the work folder, next to the per-test home and the saved outputs.
    QString writePhoto(const QString& name, const Image& image) { return mwtest::writePhoto(m_work.path(), name, image); }
    void selectFrame(int row);
    void setShadow(int position, int depth);
    // Frames with the given browser row and shadow and returns whatever the view then shows. On
    // failure or refusal that is the unchanged picture.
    Image frame(int row, int shadowPosition = 0, int depth = 5);

    // Holds the frame sets for the whole run, while m_work holds photos, the home folder and
    // written files.
    QTemporaryDir m_program;
    QTemporaryDir m_work;
    std::unique_ptr<TMWMainForm> m_window;
    // Each message request the window made through the desktop, in order. Tests assert on its
    // size, title, icon and text.
    QList<MessageRequest> m_messages;
    // One desktop is shared by every window the run creates, so the folder and message handler set
    // in initTestCase also reach the window rebuilt in the restart test.
    std::shared_ptr<test::ScriptedDesktop> m_desktop = std::make_shared<test::ScriptedDesktop>();
};

void WindowFramingTest::initTestCase()
{
    // Standard paths switch to Qt's test locations, so settings lookups stay out of the user's own
    // folders.
    QStandardPaths::setTestModeEnabled(true);
    // Several tests close the window with Ctrl+X. Without this, closing the last window would quit
    // the application under the test runner.
    QApplication::setQuitOnLastWindowClosed(false);
    QVERIFY(m_program.isValid() && m_work.isValid());
    // Frames "ash" and "oak" (listed in that order) with different pieces.
    mwtest::writeFrame(wood(), "oak", 0);
    mwtest::writeFrame(wood(), "ash", 40);
    // The window is pointed at the program folder, where wood() lies. This is how init can expect
    // exactly two frames in the browser.
    m_desktop->folder = m_program.path();
    // Records the request and answers Ok at once, so no dialog ever waits for a click during a
    // test.
    m_desktop->onMessage = [this](const MessageRequest& request) {
        m_messages << request;
        return QMessageBox::Ok;
    };
}

void WindowFramingTest::init()
{
    // Each test starts from a new home folder, so settings written by one test, such as print
    // sizes or FrameAround, do not leak into the next.
    mwtest::useFreshHome(m_work.filePath("home"));
    m_messages.clear();
    m_window = std::make_unique<TMWMainForm>(m_desktop);
    m_window->show();
    m_window->activateWindow();
    // The test waits until the window is active, start-up is finished and both frames are listed,
    // because every test selects rows 0 or 1 straight away.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QTRY_VERIFY(!m_window->startUpPending());
    QTRY_COMPARE(m_window->frameBrowser()->model()->rowCount(), 2);
}

void WindowFramingTest::cleanup()
{
    // Destroying the window here also covers tests that already reset it, since resetting an empty
    // unique_ptr does nothing.
    m_window.reset();
}

void WindowFramingTest::selectFrame(int row)
{
    window().frameBrowser()->setSelectedIndex(row);
}

void WindowFramingTest::setShadow(int position, int depth)
{
    window().optionsWindow()->setShadowPosition(position);
    window().optionsWindow()->setShadowDepth(depth);
}

Image WindowFramingTest::frame(int row, int shadowPosition, int depth)
{
    selectFrame(row);
    setShadow(shadowPosition, depth);
    // Calls the double-click handler directly rather than sending a mouse event, so the currently
    // selected row is framed.
    window().FrameThumbsDblClick();
    // The framing runs on a thread of its own; the picture arrives when it is done.
    if (!QTest::qWaitFor([this] { return !window().framingPending(); }, 20000))
        qWarning("the framing did not finish");
    return window().mainView()->image();
}

// ---------------------------------------------------------------------------------------------

void WindowFramingTest::framingIsRepeatableAndAnotherFrameReplacesIt()
{
    const Image photo = mwtest::seededPositionImage(300, 200);
    window().LoadPhoto(writePhoto("p.png", photo));
    const Image oak = frame(1);
    // With no shadow, the framed picture keeps the photo's 300-pixel width: the frame is drawn
    // inside the photo's own bounds.
    QCOMPARE(oak.width(), 300);
    QVERIFY(!(oak == photo));
    QVERIFY(window().frameApplied());
    // Every framing starts again from the unframed photo.
    QCOMPARE(frame(1), oak);
    const Image ash = frame(0);
    QCOMPARE(window().frameBrowser()->selectedIndex(), 0);
    QCOMPARE(ash.width(), 300);
    QVERIFY(!(ash == oak));
    // The unframed photo is kept apart from the shown picture, which is why a repeated framing can
    // start from it.
    QCOMPARE(window().originalPhoto(), photo);
    // The photo shows through the opening: the centre is the photo's.
    QCOMPARE(ash.pixel(150, 100), photo.pixel(150, 100));
    // Double-clicking a cell runs the same framing.
    QListView* thumbs = window().frameThumbs();
    const QRect cell = thumbs->visualRect(window().frameBrowser()->model()->index(1));
    // The first click moves the selection from ash (row 0, the last framed) to oak, and the
    // double-click then frames that cell.
    QTest::mouseClick(thumbs->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(thumbs->viewport(), Qt::LeftButton, {}, cell.center());
    QTRY_VERIFY(!window().framingPending());
    QCOMPARE(window().frameBrowser()->selectedIndex(), 1);
    QCOMPARE(window().mainView()->image(), oak);
    QVERIFY(m_messages.isEmpty());
}

void WindowFramingTest::dropShadowGrowsThePicture_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("depth");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("inset");  // where the framed photo starts
    // Worked numbers: depth 5 adds 30 pixels to each axis (2 × 5 + 20) with an inset of 15 (5 +
    // 10), and depth 25 adds 70 with an inset of 35. The upper-left row still puts the photo 35
    // pixels in on both axes.
    QTest::newRow("none") << 0 << 5 << "1000x800" << 0;
    QTest::newRow("lower right 5") << 4 << 5 << "1030x830" << 15;
    QTest::newRow("upper left 25") << 1 << 25 << "1070x870" << 35;
    QTest::newRow("code outside the table: none") << 7 << 5 << "1000x800" << 0;
}

void WindowFramingTest::dropShadowGrowsThePicture()
{
    QFETCH(int, position);
    QFETCH(int, depth);
    QFETCH(QString, status);
    QFETCH(int, inset);

    window().LoadPhoto(writePhoto("big.png", mwtest::seededPositionImage(1000, 800)));
    // Shadow position 0 gives the unshadowed reference. Framing again then starts from the photo,
    // not from this picture.
    const Image plain = frame(1, 0);
    const Image shadowed = frame(1, position, depth);
    // The pixel size, then the size on paper.
    QCOMPARE(window().statusPanelText(0).section(QStringLiteral("  ("), 0, 0), status);
    QVERIFY(window().statusPanelText(0).endsWith(QStringLiteral(" mm)")) ||
            window().statusPanelText(0).endsWith(QStringLiteral(" in)")));
    QCOMPARE(QStringLiteral("%1x%2").arg(shadowed.width()).arg(shadowed.height()), status);
    // The framed photo sits `inset` pixels in, unchanged wherever it is opaque.
    int compared = 0;
    // Every seventh pixel on both axes gives about 143 × 115 ≈ 16,400 samples. The check of more
    // than 10,000 therefore needs most of the plain picture to be opaque.
    for (int y = 0; y < plain.height(); y += 7)
        for (int x = 0; x < plain.width(); x += 7)
            if (plain.pixel(x, y).a == 255) {
                QCOMPARE(shadowed.pixel(x + inset, y + inset), plain.pixel(x, y));
                ++compared;
            }
    QVERIFY(compared > 10000);

    // Undo gives the picture before the shadow.
    window().UndoMenuClick();
    QTRY_VERIFY(!window().undoPending());
    // Undo returns the previous framing, the plain one. Without a shadow both framings are the
    // same picture, so the row's own result is expected.
    QCOMPARE(window().mainView()->image(), inset ? plain : shadowed);
}

void WindowFramingTest::editMenuAfterFramingAndAfterANewPhoto()
{
    window().LoadPhoto(writePhoto("e.png", mwtest::seededPositionImage(120, 90)));
    // A selection set before framing must be gone afterwards. Framing clears the view's selection.
    window().mainView()->setSelection(SelectionRect{2, 2, 30, 30});
    frame(1, 4, 5);
    QVERIFY(!window().mainView()->hasSelection());
    // Opening the Edit menu refreshes its state. After a framing, selecting with the mouse is off,
    // Undo is on and Crop is greyed out.
    window().Edit1Click();
    QCOMPARE(window().mainView()->mouseInteraction(), ImageView::MouseInteraction::None);
    QVERIFY(window().undoEnabled());
    QVERIFY(!window().findChild<QAction*>("CropMenu")->isEnabled());

    // Loading a new photo turns selection back on and clears the framed flag.
    window().LoadPhoto(writePhoto("f.png", mwtest::seededPositionImage(50, 40)));
    window().Edit1Click();
    QCOMPARE(window().mainView()->mouseInteraction(), ImageView::MouseInteraction::Select);
    QVERIFY(!window().frameApplied());
}

void WindowFramingTest::refreshAndSnapshotFollowTheSelection()
{
    const Image photo = mwtest::seededPositionImage(140, 100);
    window().LoadPhoto(writePhoto("r.png", photo));
    // No shadow, so Refresh and the snapshot button produce the same picture as frame(1) would.
    setShadow(0, 5);

    // No thumbnail selected: both only drop the view's selection.
    selectFrame(-1);
    // Each name is also the object name found with findChild. Refresh is reached through its F5
    // shortcut instead.
    for (const char* trigger : {"Refresh1", "SnapshotBtn"}) {
        window().mainView()->setSelection(SelectionRect{1, 1, 20, 20});
        if (QString(trigger) == "Refresh1")
            QTest::keyClick(&window(), Qt::Key_F5);
        else
            QTest::mouseClick(window().findChild<QToolButton*>(trigger), Qt::LeftButton);
        QTRY_VERIFY(!window().framingPending());
        QVERIFY2(!window().mainView()->hasSelection(), trigger);
        QCOMPARE(window().mainView()->image(), photo);
        QVERIFY(!window().frameApplied());
    }

    // With one selected they frame with it.
    selectFrame(1);
    QTest::keyClick(&window(), Qt::Key_F5);
    QTRY_VERIFY(!window().framingPending());
    const Image byRefresh = window().mainView()->image();
    QVERIFY(!(byRefresh == photo));
    // The same photo is reloaded so the snapshot button starts from an unframed view. Its result
    // must equal Refresh's.
    window().LoadPhoto(writePhoto("r.png", photo));
    QTest::mouseClick(window().findChild<QToolButton*>("SnapshotBtn"), Qt::LeftButton);
    QTRY_VERIFY(!window().framingPending());
    QCOMPARE(window().mainView()->image(), byRefresh);
}

void WindowFramingTest::aFailedFramingKeepsThePreviousPicture_data()
{
    QTest::addColumn<bool>("pieceMissing");
    QTest::addColumn<QString>("messageStart");
    // A file the system cannot open, and a photo the frame refuses.
    QTest::newRow("missing piece") << true << "Cannot open file \"%1/elm_06.png\"";
    // Worked numbers: offsetLeft=60 needs a photo at least 120 pixels wide, and this photo is 90,
    // so the frame refuses it.
    QTest::newRow("photo smaller than twice the inset") << false << "The photo (90x70) is too small";
}

void WindowFramingTest::aFailedFramingKeepsThePreviousPicture()
{
    QFETCH(bool, pieceMissing);
    QFETCH(QString, messageStart);
    // The folder lies inside the wood folder and holds only the elm frame. Listing it makes elm
    // row 0.
    const QString broken = wood() + "/broken";
    QDir().mkpath(broken);
    mwtest::writeFrame(broken, "elm");
    // Each row breaks the frame one way: by deleting one of its piece files, or by writing a
    // settings.ini whose left offset is too large for the photo.
    if (pieceMissing)
        QFile::remove(broken + "/elm_06.png");
    else
        mwtest::writeBytes(broken + "/settings.ini", "[elm]\noffsetLeft=60\noffsetTop=0\n");
    const Image photo = mwtest::seededPositionImage(90, 70);
    window().LoadPhoto(writePhoto("m.png", photo));
    window().frameBrowser()->ListFrames(broken);
    selectFrame(0);
    setShadow(4, 5);
    // The action is triggered directly. The result must be the same as pressing F5.
    window().findChild<QAction*>("Refresh1")->trigger();
    QTRY_VERIFY(!window().framingPending());
    // Exactly one critical message with the application title is expected, whichever way the frame
    // is broken.
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages[0].title, applicationTitle());
    QCOMPARE(m_messages[0].icon, QMessageBox::Critical);
    QVERIFY2(m_messages[0].text.startsWith(messageStart.arg(broken)), qPrintable(m_messages[0].text));
    // After the failure the view still shows the photo, while the framed flag and the no-selection
    // mode stay as a framing leaves them. The status bar shows only the pixel size, and no busy
    // cursor is left behind.
    QCOMPARE(window().mainView()->image(), photo);
    QVERIFY(window().frameApplied());
    QCOMPARE(window().mainView()->mouseInteraction(), ImageView::MouseInteraction::None);
    QCOMPARE(window().statusPanelText(0), QStringLiteral("90x70"));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QCOMPARE(window().frameThumbs()->cursor().shape(), Qt::ArrowCursor);
}

void WindowFramingTest::saveAsWritesWhatTheViewShowsAndLetsItGo()
{
    window().LoadPhoto(writePhoto("s.png", mwtest::seededPositionImage(160, 120)));
    const Image shown = frame(1, 3, 4);
    // Shadow code 3 with depth 4 leaves transparent pixels. The saved file must therefore be the
    // flattened picture, not the view's raw one.
    QVERIFY(shown.hasAlpha());
    const QString out = m_work.filePath("saved.png");
    Image offered;
    // Replaces the save dialog. It records the preview it is offered and always picks the output
    // path with 0 as the choice's second field.
    window().setSaveDialog([&](QWidget*, const QString&, const Image& preview) {
        offered = preview;
        return std::optional<TMWMainForm::SaveChoice>(TMWMainForm::SaveChoice{out, 0});
    });
    window().findChild<QAction*>("SaveAsMenu")->trigger();
    QTRY_VERIFY(!window().outputPending());
    Image saved;
    QVERIFY(readImage(QFile::encodeName(out).toStdString(), saved));
    // Both the preview and the file must equal the shown picture after prepareFinalImage with a
    // white colour.
    const Image expected = prepareFinalImage(shown, Color{255, 255, 255});
    QCOMPARE(offered, expected);
    QCOMPARE(saved.width(), expected.width());
    // Pixels are compared one by one, so a failure names the first differing position.
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (!(saved.pixel(x, y) == expected.pixel(x, y)))
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) differs").arg(x).arg(y)));
}

void WindowFramingTest::viewEqualsBatchToolOutput_data()
{
    QTest::addColumn<int>("scaleIndex");
    QTest::addColumn<QString>("shadow");
    QTest::addColumn<int>("position");
    // The batch tool's scale is 100 − 25 × index: index 0 gives 100, 2 gives 50 and 3 gives 25.
    // Position codes 4 and 1 are the lower-right and upper-left codes used in the shadow test.
    QTest::newRow("100%, no shadow") << 0 << "none" << 0;
    QTest::newRow("50%, lower right") << 2 << "lower-right" << 4;
    QTest::newRow("25%, upper left") << 3 << "upper-left" << 1;
}

void WindowFramingTest::viewEqualsBatchToolOutput()
{
    QFETCH(int, scaleIndex);
    QFETCH(QString, shadow);
    QFETCH(int, position);
    // The batch tool is expected next to the test executable. The test fails at once with its path
    // if it is missing.
    const QString tool = QCoreApplication::applicationDirPath() + "/mountwell-frame";
    QVERIFY2(QFile::exists(tool), qPrintable(tool));

    const QString photoPath = writePhoto("batch.png", mwtest::seededPositionImage(333, 222, 9));
    window().LoadPhoto(photoPath);
    // Sets the window's frame scale before framing, matching the --scale passed to the tool below.
    window().frameSizeBox()->setCurrentIndex(scaleIndex);
    const Image shown = frame(1, position, 6);

    const QString out = m_work.filePath("batch_out.png");
    QFile::remove(out);
    QProcess batch;
    // The tool gets the same frame (through its thumbnail), scale, shadow and depth 6.
    // --no-flatten keeps transparency so it can be compared with the view's unflattened picture.
    batch.start(tool, {"--frame", wood() + "/oak_thumb.jpg", "--scale", QString::number(100 - 25 * scaleIndex),
                       "--shadow", shadow, "--depth", "6", "--no-flatten", "-o", out, photoPath});
    // Waits up to 60 seconds. A non-zero exit code fails with the tool's error output.
    QVERIFY(batch.waitForFinished(60000));
    QVERIFY2(batch.exitCode() == 0, batch.readAllStandardError().constData());
    Image written;
    QVERIFY(readImage(QFile::encodeName(out).toStdString(), written));
    QCOMPARE(written.width(), shown.width());
    QCOMPARE(written.height(), shown.height());
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const Rgba a = shown.pixel(x, y), b = written.pixel(x, y);
            // Fully transparent pixels carry no colour worth comparing.
            if (a.a == 0 && b.a == 0)
                continue;
            if (!(a == b))
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) differs").arg(x).arg(y)));
        }
}

// The mat chosen in the options window frames as the batch tool's options do, at half scale
// too, and the saved picture records the resolution of the frame set at that scale.
void WindowFramingTest::aMatFromTheOptionsWindowIsTheBatchToolsMat()
{
    const QString tool = QCoreApplication::applicationDirPath() + "/mountwell-frame";
    const QString photoPath = writePhoto("matted.png", mwtest::seededPositionImage(333, 222, 4));
    window().LoadPhoto(photoPath);
    // Half of the 150 dpi set gives the 75 dpi that the size check below works from.
    window().frameSizeBox()->setCurrentIndex(2);  // 50 %
    MatSpec mat;
    mat.width = {20, MatLength::Unit::Millimetres};
    mat.innerReveal = {3, MatLength::Unit::Millimetres};
    mat.bottomExtra = {5, MatLength::Unit::Millimetres};
    // The mat width, inner reveal and extra bottom set here correspond to the tool's --mat, --mat2
    // and --mat-bottom arguments.
    window().optionsWindow()->matPanel()->setMatSpec(mat);
    const Image shown = frame(1);
    // 20 + 3 mm at 75 dpi: 59 + 9 pixels each side, 15 more at the bottom.
    QCOMPARE(shown.width(), 333 + 2 * 68);
    QCOMPARE(shown.height(), 222 + 2 * 68 + 15);

    const QString out = m_work.filePath("matted_out.png");
    QFile::remove(out);
    QProcess batch;
    batch.start(tool, {"--frame", wood() + "/oak_thumb.jpg", "--scale", "50", "--mat", "20mm", "--mat2", "3mm,#282828",
                       "--mat-bottom", "5mm", "--no-flatten", "-o", out, photoPath});
    QVERIFY(batch.waitForFinished(60000));
    QVERIFY2(batch.exitCode() == 0, batch.readAllStandardError().constData());
    Image written;
    QVERIFY(readImage(QFile::encodeName(out).toStdString(), written));
    QCOMPARE(written.width(), shown.width());
    QCOMPARE(written.height(), shown.height());
    // Whole-image equality, including transparent pixels. The mat test is stricter than the
    // per-pixel check in viewEqualsBatchToolOutput.
    QVERIFY(written == shown);

    const QString saved = m_work.filePath("matted_saved.png");
    // Saved with the document's print resolution. At half scale the file must carry the PNG pHYs
    // chunk built for 75 dpi.
    QVERIFY(saveResult(saved, shown, {}, window().document().printDotsPerInch()));
    // Reads the whole file. If it cannot be opened the result is empty, which makes the search
    // below fail.
    const QByteArray bytes = [&] {
        QFile f(saved);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QVERIFY(bytes.contains(QByteArray::fromStdString(std::string(
        reinterpret_cast<const char*>(pngPhysChunk(75).data()), pngPhysChunk(75).size()))));
}

void WindowFramingTest::printSizesFromTheWindowAreTheBatchToolsAndComeBackAtRestart()
{
    const QString tool = QCoreApplication::applicationDirPath() + "/mountwell-frame";
    const QString photoPath = writePhoto("print.png", mwtest::seededPositionImage(333, 222, 5));
    window().LoadPhoto(photoPath);
    PrintSizeForm* sizes = window().printSizeWindow();
    QVERIFY(sizes);
    sizes->setUnits(LengthUnits::Millimetres);

    // An outer size of 8 x 10 in at the 150 dpi set: exactly 1500 x 1200 for a landscape photo,
    // and the status bar gives the size on paper.
    sizes->setOuterSize(PrintSize{8 * 25.4, 10 * 25.4});
    // Although the units are millimetres, the chosen outer size is named in inches in the box.
    QCOMPARE(sizes->outerSizeBox()->currentText(), QStringLiteral("8 x 10 in"));
    Image shown = frame(1);
    QCOMPARE(shown.width(), 1500);
    QCOMPARE(shown.height(), 1200);
    QCOMPARE(window().statusPanelText(0), QStringLiteral("1500x1200  (254 x 203 mm)"));

    // The photo at 4 in on its long side with the frame round it: the batch tool's picture, and
    // the enlargement said in the status bar.
    sizes->setOuterSize(PrintSize{});
    // A 4 in long side at 150 dpi is 600 pixels. The photo's 333 pixels must be scaled up, hence
    // "enlarged" in the second status panel.
    sizes->setPhotoSize(PrintSize{4 * 25.4, 0});
    window().findChild<QAction*>("FrameAround1")->setChecked(true);
    shown = frame(1);
    QVERIFY(window().statusPanelText(1).contains("enlarged"));
    const QString out = m_work.filePath("print_out.png");
    QFile::remove(out);
    QProcess batch;
    // --print-size and --around are the tool's counterparts of the photo size and the FrameAround1
    // check.
    batch.start(tool, {"--frame", wood() + "/oak_thumb.jpg", "--print-size", "4in", "--around", "--no-flatten", "-o",
                       out, photoPath});
    QVERIFY(batch.waitForFinished(60000));
    QVERIFY2(batch.exitCode() == 0, batch.readAllStandardError().constData());
    Image written;
    QVERIFY(readImage(QFile::encodeName(out).toStdString(), written));
    QCOMPARE(written.width(), shown.width());
    QCOMPARE(written.height(), shown.height());
    QVERIFY(written == shown);

    // Kept in settings.xml and back at the next start.
    sizes->setUnits(LengthUnits::Inches);
    window().close();
    // The window is rebuilt without running init again, so it reads the same home folder and the
    // settings just written.
    m_window = std::make_unique<TMWMainForm>(m_desktop);
    m_window->show();
    QTRY_VERIFY(!m_window->startUpPending());
    QCOMPARE(window().printSizeWindow()->photoSize(), (PrintSize{4 * 25.4, 0}));
    // The outer size was cleared before the restart and must come back cleared.
    QVERIFY(!window().printSizeWindow()->outerSize().isSet());
    QCOMPARE(window().printSizeWindow()->units(), LengthUnits::Inches);
    QVERIFY(window().findChild<QAction*>("FrameAround1")->isChecked());
}

void WindowFramingTest::aFramingThatWouldNotFitInMemoryIsRefused()
{
    const Image photo = mwtest::seededPositionImage(1000, 800, 6);
    window().LoadPhoto(writePhoto("big.png", photo));
    // The framing command is a child object of the window. Its memory probe can be replaced here.
    auto* command = window().findChild<FramingCommand*>();
    QVERIFY(command);
    // 2 MB free: the 1000 x 800 framing needs several.
    command->setMemoryProbe([] { return std::optional<uint64_t>(2u << 20); });
    const Image shown = frame(1, 4, 5);
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages[0].text.contains("not enough memory for this framing"), qPrintable(m_messages[0].text));
    // The refused framing leaves the photo in the view and the framed flag off.
    QCOMPARE(shown, photo);
    QVERIFY(!window().frameApplied());
    // With the memory there, it frames.
    command->setMemoryProbe([] { return std::optional<uint64_t>(uint64_t(1) << 34); });
    QCOMPARE(frame(1, 4, 5).width(), 1000 + 2 * 5 + 20);
}

void WindowFramingTest::aSecondFramingStartsOverWithTheNewestChoice()
{
    // The photo is large enough for a framing to be still running right after F5 returns.
    const Image photo = mwtest::seededPositionImage(1600, 1200);
    window().LoadPhoto(writePhoto("big.png", photo));
    const Image withOak = frame(1);
    const Image withAsh = frame(0);
    QVERIFY(!(withOak == withAsh));

    // F5 returns at once and the window goes on; a second F5 before the first is done wins.
    selectFrame(1);
    QTest::keyClick(&window(), Qt::Key_F5);
    // F5 only starts the framing, so it is still pending when keyClick returns.
    QVERIFY(window().framingPending());
    selectFrame(0);
    QTest::keyClick(&window(), Qt::Key_F5);
    QTRY_VERIFY_WITH_TIMEOUT(!window().framingPending(), 20000);
    QCOMPARE(window().mainView()->image(), withAsh);
    // The older framing's result never lands later.
    QTest::qWait(200);
    QCOMPARE(window().mainView()->image(), withAsh);
    QVERIFY(m_messages.isEmpty());

    // A photo opened while a framing runs is not replaced by that framing's picture.
    selectFrame(1);
    QTest::keyClick(&window(), Qt::Key_F5);
    const Image other = mwtest::seededPositionImage(300, 200, 9);
    // The photo is loaded while the oak framing still runs. When pending work ends, the view must
    // show this photo.
    window().LoadPhoto(writePhoto("other.png", other));
    QTRY_VERIFY_WITH_TIMEOUT(!window().framingPending(), 20000);
    QCOMPARE(window().mainView()->image(), other);
}

void WindowFramingTest::anOpenArrivesLaterAndTheNewestChoiceWins()
{
    // The large photo keeps the read in progress long enough for the second open to overtake it.
    const Image big = mwtest::seededPositionImage(2400, 1600);
    const QString bigPath = writePhoto("big.png", big);
    const Image small = mwtest::seededPositionImage(300, 200, 5);
    const QString smallPath = writePhoto("small.png", small);
    window().LoadPhoto(bigPath);
    const Image bigInOak = frame(1);

    // The command returns before the photo is read; a second open before the first is in wins,
    // and the older read's photo never lands later.
    window().FileMenuHandlerOpen(bigPath);
    QVERIFY(window().openPending());
    window().FileMenuHandlerOpen(smallPath);
    QTRY_VERIFY(!window().openPending());
    // The wait leaves time for the older read to finish. Had it landed, the comparisons below
    // would see the big photo.
    QTest::qWait(300);
    QCOMPARE(window().originalPhoto(), small);
    QCOMPARE(window().mainView()->image(), small);
    QCOMPARE(window().openFileName(), smallPath);

    // F5 while a photo is being read frames that photo, not the one shown before it.
    window().FileMenuHandlerOpen(bigPath);
    QTest::keyClick(&window(), Qt::Key_F5);
    QTRY_VERIFY_WITH_TIMEOUT(!window().openPending() && !window().framingPending(), 20000);
    // Row 1 is still selected from frame(1), so the result must equal the big photo framed with
    // oak.
    QCOMPARE(window().mainView()->image(), bigInOak);

    // A paste after an open has begun is what the view keeps.
    window().LoadPhoto(smallPath);
    const QString openedBefore = window().openFileName();
    window().FileMenuHandlerOpen(bigPath);
    const Image pasted = mwtest::seededPositionImage(30, 20, 7);
    QGuiApplication::clipboard()->setMimeData(mimeDataForImage(pasted));
    // The paste ends the pending open at once, so no read is pending right after it.
    window().PasteMenuClick();
    QVERIFY(!window().openPending());
    QTest::qWait(300);
    QCOMPARE(window().originalPhoto(), pasted);
    QCOMPARE(window().openFileName(), openedBefore);
    QVERIFY(m_messages.isEmpty());

    // Closing while a photo is read: nothing lands on the closed window.
    window().FileMenuHandlerOpen(bigPath);
    // Ctrl+X closes the window while the big photo is still being read. Resetting it must produce
    // no message.
    QTest::keyClick(&window(), Qt::Key_X, Qt::ControlModifier);
    m_window.reset();
    QVERIFY(m_messages.isEmpty());
}

void WindowFramingTest::closingDuringAFramingEndsAtOnce()
{
    // At 3000 × 2000 the framing is sure to be pending when Ctrl+X arrives.
    window().LoadPhoto(writePhoto("big.png", mwtest::seededPositionImage(3000, 2000)));
    selectFrame(1);
    QTest::keyClick(&window(), Qt::Key_F5);
    QVERIFY(window().framingPending());
    QTest::keyClick(&window(), Qt::Key_X, Qt::ControlModifier);
    // Ctrl+X hides the window straight away, without waiting for the framing.
    QVERIFY(!window().isVisible());
    m_window.reset();  // stops the framing and waits for it; nothing lands on a closed window
    QVERIFY(m_messages.isEmpty());
}

void WindowFramingTest::closingDuringASaveWritesTheFileWhole()
{
    const Image photo = mwtest::seededPositionImage(2400, 1600);
    window().LoadPhoto(writePhoto("big.png", photo));
    const QString out = m_work.filePath("closing.png");
    {
        // An existing file with other content is put at the output path. The assertions after the
        // close show it was replaced by a complete image.
        QFile old(out);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the old file");
    }
    // The dialog is replaced so Save As writes straight to the output path without asking.
    window().setSaveDialog([&](QWidget*, const QString&, const Image&) {
        return std::optional<TMWMainForm::SaveChoice>(TMWMainForm::SaveChoice{out, 0});
    });
    window().findChild<QAction*>("SaveAsMenu")->trigger();
    // The save runs on; the window answers at once and says what it does.
    QVERIFY(window().outputPending());
    // The second status panel names the file being saved while the save runs.
    QCOMPARE(window().statusPanelText(1), QStringLiteral("Saving closing.png..."));
    QTest::keyClick(&window(), Qt::Key_X, Qt::ControlModifier);
    m_window.reset();  // the program ends: the save under way finishes first
    Image saved;
    QVERIFY(readImage(QFile::encodeName(out).toStdString(), saved));
    QCOMPARE(saved.width(), 2400);
    // Reading the full width and the bottom-right pixel shows the whole image was written, not
    // just the start of it.
    QCOMPARE(saved.pixel(2399, 1599), photo.pixel(2399, 1599));
    // No files matching these temporary or hidden patterns may be left in the work folder once the
    // save is done.
    QCOMPARE(QDir(m_work.path()).entryList(QStringList{"*.tmp*", ".*closing*"}, QDir::Files | QDir::Hidden), QStringList());
}

} // namespace mw

// QTEST_MAIN builds main, which creates the QApplication and runs every private slot. The moc
// include is needed because Q_OBJECT is declared in this source file.
QTEST_MAIN(mw::WindowFramingTest)
#include "window_framing_test.moc"
