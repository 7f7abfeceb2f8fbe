// File, "Print..." and "Print Preview..." in the window, the print dialog answered by the test
// with Qt's PDF output: the framed picture at its framing's resolution, an unframed photo at the
// chosen frame set's, the question before a picture too large for the page (in the user's
// units, Fit to page or Cancel), and the cases where nothing can be printed.
#include "fixture_library.h"
#include "pdf_probe.h"
#include "support/photo_fixtures.h"
#include "support/scripted_desktop.h"

#include "framelib/ui/frame_browser.h"
#include "framelib/ui/frame_thumbnail_model.h"
#include "shell/image_view.h"
#include "shell/mw_main.h"
#include "shell/output_commands.h"
#include "shell/print_command.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace mw {

// Every test slot gets a fresh main window from init(), a print dialog scripted by printToPdf()
// that counts its calls, and message boxes that are recorded in m_messages and answered with
// m_reply through the shared scripted desktop.
class PrintCommandTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void theFileMenuOffersPrint();
    void theFramedPicturePrintsAtItsFramingsResolution();
    // Each row of a _data slot runs the slot of the same name once, and the values are read there
    // by QFETCH.
    void anUnframedPhotoPrintsAtTheChosenSet_data();
    void anUnframedPhotoPrintsAtTheChosenSet();
    void aPictureTooLargeForThePageIsPrintedOnlyWhenFitted_data();
    void aPictureTooLargeForThePageIsPrintedOnlyWhenFitted();
    void nothingIsPrintedWhileThePictureIsToCome();
    void aPrinterThatCannotBeUsedIsSaid();
    void thePreviewShowsThePrintedPage();
    void thePreviewDialogShowsOnePage();
    void exportPdfIsAPageOfThePrintSizeHoldingAJpeg();

private:
    TMWMainForm& window() { return *m_window; }
    QString writePhoto(const QString& name, const Image& image) { return mwtest::writePhoto(m_work.path(), name, image); }
    // The print dialog chooses a PDF file on A4; counts its calls.
    void printToPdf(const QString& file);
    // Waits for the print to end, then returns the one opaque picture in the PDF, or a default
    // picture after a warning when the probe finds anything else.
    mwtest::PdfPicture printed(const QString& file);
    // Applies the only fixture frame to the loaded photo and waits until framing has ended and the
    // frame is applied.
    void frameFirst();

    // Reported by the desktop as the program folder; the frames found there are the one written in
    // initTestCase.
    QTemporaryDir m_program;
    // Holds the test photos, the fresh home folder and every PDF written.
    QTemporaryDir m_work;
    std::unique_ptr<TMWMainForm> m_window;
    // Every message request in the order it was made; tests compare its size, texts, icons and
    // buttons.
    QList<MessageRequest> m_messages;
    // The answer given to every message; init resets it to Ok.
    QMessageBox::StandardButton m_reply = QMessageBox::Ok;
    // Calls of the scripted print dialog; stays 0 when printing stops before the dialog would be
    // asked.
    int m_dialogs = 0;
    // Shared by each window made in init, so its callbacks, set once, serve every test.
    std::shared_ptr<test::ScriptedDesktop> m_desktop = std::make_shared<test::ScriptedDesktop>();
};

void PrintCommandTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // Windows are destroyed and rebuilt for each test, and closing the last one must not end the
    // application mid-run.
    QApplication::setQuitOnLastWindowClosed(false);
    QVERIFY(m_program.isValid() && m_work.isValid());
    // The only frame, in a 150 dpi set; init expects exactly one browser row and frameFirst
    // selects index 0.
    mwtest::writeFrame(m_program.path() + "/frames/150dpi/Wood", "oak", 0);
    m_desktop->folder = m_program.path();
    // Returns m_reply as it is when the message comes, so a test sets m_reply before it triggers
    // printing.
    m_desktop->onMessage = [this](const MessageRequest& request) {
        m_messages << request;
        return m_reply;
    };
}

void PrintCommandTest::init()
{
    mwtest::useFreshHome(m_work.filePath("home"));
    // Resets the locale each test, because the too-large test's rows set their own and it must not
    // leak into later tests.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    m_messages.clear();
    m_reply = QMessageBox::Ok;
    m_dialogs = 0;
    // A new window on the shared desktop, so no applied frame or print hook carries over from the
    // previous test.
    m_window = std::make_unique<TMWMainForm>(m_desktop);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // QTRY_ waits while processing events, up to its default timeout, for start-up and the frame
    // list to finish.
    QTRY_VERIFY(!m_window->startUpPending());
    QTRY_COMPARE(m_window->frameBrowser()->model()->rowCount(), 1);
}

void PrintCommandTest::cleanup()
{
    // Destroys the window before the next init builds another.
    m_window.reset();
}

void PrintCommandTest::printToPdf(const QString& file)
{
    // Removes any file left from an earlier run, so the probe reads only this print and tests can
    // check that nothing was written.
    QFile::remove(file);
    // Stands in for the print dialog: accepts at once with PDF output on A4 to the given file; it
    // is called only if printing gets as far as asking.
    window().printCommand()->setPrintDialog([this, file](QWidget*, QPrinter& printer) {
        ++m_dialogs;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        printer.setPageSize(QPageSize(QPageSize::A4));
        return true;
    });
}

mwtest::PdfPicture PrintCommandTest::printed(const QString& file)
{
    // Printing may still run after the trigger returns, so pending() is polled for up to 30 s; on
    // timeout only a warning is given and the probe reads whatever the file holds.
    if (!QTest::qWaitFor([this] { return !window().printCommand()->pending(); }, 30000))
        qWarning("the print did not end");
    const mwtest::PdfProbe probe = mwtest::probePdf(file);
    // One opaque picture: no soft mask beside it for a print path to flatten as transparency.
    if (!probe.error.isEmpty() || probe.pictures.size() != 1 || probe.masks != 0) {
        qWarning("%s: %s, %d pictures, %d masks", qPrintable(file), qPrintable(probe.error),
                 int(probe.pictures.size()), probe.masks);
        return {};
    }
    return probe.pictures.front();
}

void PrintCommandTest::frameFirst()
{
    // Selecting and double-clicking the thumbnail starts framing as a user would; framing runs on,
    // hence the 20 s wait.
    window().frameBrowser()->setSelectedIndex(0);
    window().FrameThumbsDblClick();
    QVERIFY(QTest::qWaitFor([this] { return !window().framingPending(); }, 20000));
    QVERIFY(window().frameApplied());
}

// ---------------------------------------------------------------------------------------------

void PrintCommandTest::theFileMenuOffersPrint()
{
    QMenu* file = window().findChild<QMenu*>(QStringLiteral("File1"));
    QVERIFY(file);
    QStringList names;
    for (QAction* item : file->actions())
        names << item->objectName();
    // Print1 and PrintPreview1 must come straight after SaveAsMenu in the File menu's action
    // order.
    const qsizetype saveAs = names.indexOf(QStringLiteral("SaveAsMenu"));
    QVERIFY(saveAs >= 0);
    QCOMPARE(names.mid(saveAs, 3), (QStringList{"SaveAsMenu", "Print1", "PrintPreview1"}));
    auto* print = window().findChild<QAction*>(QStringLiteral("Print1"));
    QCOMPARE(print->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    QCOMPARE(print->text(), QStringLiteral("Print..."));
}

void PrintCommandTest::theFramedPicturePrintsAtItsFramingsResolution()
{
    // A 600 x 400 photo framed with the 150 dpi fixture; the printed picture must keep the framed
    // image's pixel size, not the photo's.
    window().LoadPhoto(writePhoto("p.png", mwtest::seededPositionImage(600, 400)));
    frameFirst();
    const Image& framed = window().mainView()->image();
    const QString file = m_work.filePath("framed.pdf");
    printToPdf(file);
    // Triggering the menu action, not calling Print1Click, also checks that the action is
    // connected to printing.
    window().findChild<QAction*>(QStringLiteral("Print1"))->trigger();
    QCOMPARE(m_dialogs, 1);
    const mwtest::PdfPicture picture = printed(file);
    QCOMPARE(QSize(picture.width, picture.height), QSize(framed.width(), framed.height()));
    // The fixture's frame is drawn for the 150 dpi set at 100 %.
    QVERIFY2(std::abs(picture.xPpi - 150) <= 1 && std::abs(picture.yPpi - 150) <= 1, qPrintable(QString::number(picture.xPpi)));
    QCOMPARE(window().statusPanelText(1), QStringLiteral("Printed at its true size"));
    // A picture that fits A4 at its true size raises no question or warning.
    QVERIFY(m_messages.isEmpty());
}

// File, "Export PDF...": one page exactly the framed picture's print size, the picture in it once
// as a JPEG (DCT) at the framing's resolution, and the photo's profile as its colour space.
void PrintCommandTest::exportPdfIsAPageOfThePrintSizeHoldingAJpeg()
{
    window().LoadPhoto(writePhoto("p.png", mwtest::seededPositionImage(600, 400)));
    frameFirst();
    const Image& framed = window().mainView()->image();
    const QString file = m_work.filePath("export.pdf");
    QFile::remove(file);
    auto* output = window().findChild<OutputCommands*>();
    QVERIFY(output);
    int asked = 0;
    // Answers the save question with the chosen path; asked proves it is asked exactly once.
    output->setPdfDialog([&](QWidget*, const QString&) {
        ++asked;
        return file;
    });
    window().findChild<QAction*>(QStringLiteral("ExportPdf1"))->trigger();
    QCOMPARE(asked, 1);
    // Export runs on after the trigger, so the test waits for outputPending() to clear before
    // reading the file.
    QTRY_VERIFY_WITH_TIMEOUT(!window().outputPending(), 30000);
    QVERIFY(m_messages.isEmpty());
    const mwtest::PdfProbe probe = mwtest::probePdf(file);
    QVERIFY2(probe.error.isEmpty(), qPrintable(probe.error));
    QCOMPARE(probe.pages, 1);
    // 150 pixels to the inch: 72 points for every 150 pixels.
    QVERIFY(std::abs(probe.pagePoints.width() - framed.width() * 72.0 / 150) < 0.01);
    // For example, a framed image 750 pixels wide gives a page 750 * 72 / 150 = 360 points wide.
    QVERIFY(std::abs(probe.pagePoints.height() - framed.height() * 72.0 / 150) < 0.01);
    QCOMPARE(probe.pictures.size(), 1);
    const mwtest::PdfPicture& picture = probe.pictures.front();
    QCOMPARE(QSize(picture.width, picture.height), QSize(framed.width(), framed.height()));
    QCOMPARE(picture.encoding, QStringLiteral("jpeg"));
    QVERIFY(std::abs(picture.xPpi - 150) <= 1);
    QCOMPARE(window().statusPanelText(1), QStringLiteral("Saved export.pdf"));
}

void PrintCommandTest::anUnframedPhotoPrintsAtTheChosenSet_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<int>("dpi");
    // The data strings are object names of the frame-set actions; 900 x 600 pixels is 6 x 4 in at
    // 150 dpi and 3 x 2 in at 300 dpi, both within A4.
    QTest::newRow("150 dpi") << "Frames150dpi" << 150;
    QTest::newRow("300 dpi") << "Frames300dpi" << 300;
}

void PrintCommandTest::anUnframedPhotoPrintsAtTheChosenSet()
{
    QFETCH(QString, set);
    QFETCH(int, dpi);
    // The set is chosen before loading; with no frame applied, the print resolution can come only
    // from the set.
    window().findChild<QAction*>(set)->trigger();
    window().LoadPhoto(writePhoto("u.png", mwtest::seededPositionImage(900, 600)));
    QVERIFY(!window().frameApplied());
    const QString file = m_work.filePath("unframed.pdf");
    printToPdf(file);
    window().Print1Click();
    const mwtest::PdfPicture picture = printed(file);
    QCOMPARE(QSize(picture.width, picture.height), QSize(900, 600));
    QVERIFY2(std::abs(picture.xPpi - dpi) <= 1 && std::abs(picture.yPpi - dpi) <= 1, qPrintable(QString::number(picture.xPpi)));
}

void PrintCommandTest::aPictureTooLargeForThePageIsPrintedOnlyWhenFitted_data()
{
    QTest::addColumn<int>("reply");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("photoSize");  // as the question names it
    // 2000 / 150 = 13.33 in = 338.7 mm, shown as 339, and 3000 / 150 = 20 in = 508 mm.
    QTest::newRow("Cancel, in millimetres") << int(QMessageBox::Cancel) << QLocale(QLocale::German, QLocale::Germany)
                                            << QStringLiteral("339 × 508 mm");
    QTest::newRow("Fit to page, in inches") << int(QMessageBox::Yes) << QLocale(QLocale::English, QLocale::UnitedStates)
                                            << QStringLiteral("13.3 × 20.0 in");
}

void PrintCommandTest::aPictureTooLargeForThePageIsPrintedOnlyWhenFitted()
{
    QFETCH(int, reply);
    QFETCH(QLocale, locale);
    QFETCH(QString, photoSize);
    // The default locale picks the units the question uses; init restores German for the next
    // test.
    QLocale::setDefault(locale);
    // 13.3 x 20 in at 150 dpi: larger than A4 either way round.
    window().LoadPhoto(writePhoto("big.png", mwtest::seededPositionImage(2000, 3000)));
    const QString file = m_work.filePath("big.pdf");
    printToPdf(file);
    // Cancel or Yes, Yes being the button captioned "Fit to page".
    m_reply = QMessageBox::StandardButton(reply);
    window().Print1Click();
    QCOMPARE(m_messages.size(), 1);
    const MessageRequest& question = m_messages.front();
    QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::Cancel);
    QCOMPARE(question.captions.size(), size_t(1));
    QCOMPARE(question.captions.front().first, QMessageBox::Yes);
    QCOMPARE(question.captions.front().second, QStringLiteral("Fit to page"));
    QVERIFY2(question.text.contains(photoSize), qPrintable(question.text));

    if (reply == QMessageBox::Cancel) {
        // After Cancel, no print is left running and no PDF was written.
        QVERIFY(!window().printCommand()->pending());
        QVERIFY(!QFile::exists(file));
        return;
    }
    const mwtest::PdfPicture picture = printed(file);
    QCOMPARE(QSize(picture.width, picture.height), QSize(2000, 3000));
    // Fitted by its height into A4's printable area: each pixel covers more paper.
    QVERIFY2(picture.yPpi > 150 + 1, qPrintable(QString::number(picture.yPpi)));
    // The scale the question states: for example 270 ppi gives floor(150 / 270 * 100) = 55; one
    // percent either way is accepted for rounding.
    const int percent = int(std::floor(150.0 / picture.yPpi * 100.0));
    QVERIFY2(question.text.contains(QStringLiteral("%1 %").arg(percent)) ||
                 question.text.contains(QStringLiteral("%1 %").arg(percent + 1)) ||
                 question.text.contains(QStringLiteral("%1 %").arg(percent - 1)),
             qPrintable(question.text));
    QVERIFY2(window().statusPanelText(1).startsWith(QStringLiteral("Printed at ")) &&
                 window().statusPanelText(1).endsWith(QStringLiteral("% to fit the page")),
             qPrintable(window().statusPanelText(1)));
}

void PrintCommandTest::nothingIsPrintedWhileThePictureIsToCome()
{
    const QString file = m_work.filePath("none.pdf");
    printToPdf(file);
    // No photo at all (the test's program folder has no sample).
    QVERIFY(window().document().shownImage().isEmpty());
    window().Print1Click();
    // A framing under way.
    window().LoadPhoto(writePhoto("large.png", mwtest::seededPositionImage(3000, 2000)));
    window().frameBrowser()->setSelectedIndex(0);
    window().FrameThumbsDblClick();
    QVERIFY(window().framingPending());
    window().Print1Click();
    // Neither click reaches the dialog; the two messages come in click order.
    QCOMPARE(m_dialogs, 0);
    QCOMPARE(m_messages.size(), 2);
    QCOMPARE(m_messages[0].text, QStringLiteral("There is no picture to print."));
    QVERIFY2(m_messages[1].text.contains(QStringLiteral("still being made")), qPrintable(m_messages[1].text));
    // Waits for framing to end, so cleanup does not destroy the window while it is still framing.
    QVERIFY(QTest::qWaitFor([this] { return !window().framingPending(); }, 20000));
    QVERIFY(!QFile::exists(file));
}

void PrintCommandTest::aPrinterThatCannotBeUsedIsSaid()
{
    window().LoadPhoto(writePhoto("s.png", mwtest::seededPositionImage(90, 60)));
    // Accepts with a named queue instead of PDF output, so printing stops at the printer check.
    window().printCommand()->setPrintDialog([](QWidget*, QPrinter& printer) {
        printer.setPrinterName(QStringLiteral("no-such-queue"));
        return true;
    });
    window().Print1Click();
    QVERIFY(!window().printCommand()->pending());
    QCOMPARE(m_messages.size(), 1);
    // As printerReady() words it for such a printer here: a queue CUPS does not have, or with no
    // print system Qt's fallback to PDF output with no file named.
    QPrinter same(QPrinter::HighResolution);
    same.setPrinterName(QStringLiteral("no-such-queue"));
    // A printer set up the same way gives the reason text the window's message must repeat
    // exactly.
    const Status ready = printerReady(same);
    QVERIFY(!ready);
    QCOMPARE(m_messages[0].text, QString::fromStdString(ready.reason()));
    QCOMPARE(m_messages[0].icon, QMessageBox::Warning);
}

void PrintCommandTest::thePreviewShowsThePrintedPage()
{
    window().LoadPhoto(writePhoto("v.png", mwtest::seededPositionImage(600, 400)));
    frameFirst();
    const QString printedFile = m_work.filePath("printed.pdf");
    printToPdf(printedFile);
    window().Print1Click();
    // A real print first, to compare the preview against.
    const mwtest::PdfPicture print = printed(printedFile);

    const QString previewFile = m_work.filePath("preview.pdf");
    int previews = 0;
    // Stands in for the preview dialog: takes the printer set up for preview plus the paint
    // function, and paints once into a PDF as the preview would draw.
    window().printCommand()->setPreviewDialog(
        [&](QWidget*, QPrinter& printer, const std::function<void(QPrinter&)>& paint) {
            ++previews;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(previewFile);
            printer.setPageSize(QPageSize(QPageSize::A4));
            paint(printer);
        });
    window().findChild<QAction*>(QStringLiteral("PrintPreview1"))->trigger();
    QCOMPARE(previews, 1);
    const mwtest::PdfPicture preview = printed(previewFile);
    // Same pixels, resolution and ink box: the preview places the picture exactly where printing
    // does.
    QCOMPARE(QSize(preview.width, preview.height), QSize(print.width, print.height));
    QCOMPARE(preview.xPpi, print.xPpi);
    const QRectF printedInk = mwtest::inkBox(printedFile), previewInk = mwtest::inkBox(previewFile);
    QVERIFY(!printedInk.isEmpty());
    QCOMPARE(previewInk, printedInk);
    QVERIFY(m_messages.isEmpty());
}

void PrintCommandTest::thePreviewDialogShowsOnePage()
{
    // The real dialog: its printer draws into the preview, with no queue or file of its own.
    window().LoadPhoto(writePhoto("d.png", mwtest::seededPositionImage(300, 200)));
    int pages = -1;
    // PrintPreview1Click blocks in the modal dialog, so this queued call runs inside that dialog's
    // event loop; it waits for the dialog, reads its page count and closes it.
    QTimer::singleShot(0, this, [&pages] {
        QTRY_VERIFY(qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget()));
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        auto* preview = dialog->findChild<QPrintPreviewWidget*>();
        // Without a preview widget, pages stays -1 and the count check below fails.
        if (preview) {
            QTRY_VERIFY(preview->pageCount() > 0);
            pages = preview->pageCount();
        }
        // Rejecting closes the dialog, so PrintPreview1Click returns.
        dialog->reject();
    });
    window().PrintPreview1Click();
    QCOMPARE(pages, 1);
    QVERIFY2(m_messages.isEmpty(), m_messages.isEmpty() ? "" : qPrintable(m_messages.front().text));
}

} // namespace mw

// Creates the QApplication the windows need and runs every private slot in declaration order.
QTEST_MAIN(mw::PrintCommandTest)
#include "print_command_test.moc"
