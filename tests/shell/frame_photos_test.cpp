// File, "Frame Photos...": the photos chosen are framed through the batch core off the
// user-interface thread, with "Photo N of M", a Cancel that leaves only whole outputs, the
// failures listed one per line at the end, and a second run over the same folder that leaves
// its outputs alone unless told.
#include "fixture_library.h"
#include "support/scripted_desktop.h"

#include "framelib/frame_library.h"
#include "imaging/image_io.h"
#include "shell/frame_photos.h"
#include "framelib/ui/frame_browser.h"
#include "shell/mw_main.h"
#include "workspace/ui/options_form.h"

#include <QAction>
#include <QApplication>
#include <QStandardPaths>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using namespace mw;

namespace {

// Writes a w x h photo whose colours vary by pixel, with seed shifting red so that photos differ;
// values wrap at 256 through uint8_t. It ends the run if the write fails and returns the full
// path.
QString writePhoto(const QDir& folder, const QString& name, int w, int h, uint8_t seed) {
    Image img(w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, Rgba{uint8_t(x + seed), uint8_t(y * 3), uint8_t(x ^ y), 255});
    const QString path = folder.filePath(name);
    if (!writeImage(path.toStdString(), img))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Returns true when the file reads back as a picture, and stores its width when a width pointer is
// given.
bool decodes(const QString& path, int* width = nullptr) {
    Image img;
    if (!readImage(path.toStdString(), img))
        return false;
    if (width)
        *width = img.width();
    return true;
}

} // namespace

class FramePhotosTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void framesTheChosenPhotosAndListsTheFailures_data();
    void framesTheChosenPhotosAndListsTheFailures();
    void cancelLeavesOnlyWholeOutputs();
    void aSecondRunLeavesItsOutputsOutAndAsksBeforeReplacing();
    void aLongListOfFailuresStaysABoxThatFits();
    void windowsFileMenuFramesWithItsChoices();

private:
    // A new temporary folder for each test, holding the one-frame library frames/Tiny/box.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The frame and shadow that the batches in these tests use, apart from the window test, which
    // takes its own from the options.
    FramingChoice m_choice;
    std::shared_ptr<test::ScriptedDesktop> m_desktop;
};

void FramePhotosTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QDir(m_dir->path()).mkpath("frames/Tiny");
    const QString group = m_dir->filePath("frames/Tiny");
    mwtest::writeFrame(group, "box");
    // The chosen frame is the one whose thumbnail is box_thumb.jpg.
    m_choice.framePath = frameFilePath(group + "/box_thumb.jpg");
    m_choice.shadow.position = 4;
    // The width checks below count a depth of 5 twice: 2 x 5 on top of the photo's width.
    m_choice.shadow.depth = 5;
    m_desktop = std::make_shared<test::ScriptedDesktop>();
}

void FramePhotosTest::cleanup()
{
    m_desktop.reset();
}

void FramePhotosTest::framesTheChosenPhotosAndListsTheFailures_data()
{
    QTest::addColumn<bool>("intoFolder");
    QTest::newRow("into a chosen folder") << true;
    QTest::newRow("beside the photos") << false;
}

void FramePhotosTest::framesTheChosenPhotosAndListsTheFailures()
{
    QFETCH(bool, intoFolder);
    const QDir photos(m_dir->path());
    const QStringList chosen = {writePhoto(photos, "a.jpg", 120, 90, 1), writePhoto(photos, "b.png", 100, 80, 2),
                                writePhoto(photos, "c.jpg", 90, 120, 3),
                                // Its output is a.jpg's: refused, as the batch tool refuses it.
                                writePhoto(photos, "a.png", 100, 80, 4), photos.filePath("broken.jpg")};
    // The fifth path is filled with bytes that are no picture, so its framing fails.
    mwtest::writeBytes(chosen.back(), "not a picture");
    const QString outFolder = intoFolder ? m_dir->filePath("out") : QString();
    // With no folder chosen, the outputs go beside the photos, in the temporary folder itself.
    const QString written = intoFolder ? outFolder : m_dir->path();

    QWidget window;
    int photoAsks = 0, folderAsks = 0;
    // The two lambdas answer the photo and folder choosers, and the counters show that each is
    // asked once per run.
    FramePhotos command(
        &window, m_desktop, [&](QWidget*) { ++photoAsks; return chosen; },
        [&](QWidget*) { ++folderAsks; return std::optional<QString>(outFolder); });
    QSignalSpy finished(&command, &FramePhotos::finished);
    // run asks for the photos and the folder, then returns with the batch still going, as the
    // visible progress dialog shows.
    command.run(m_choice, FrameLibrary());
    QCOMPARE(photoAsks, 1);
    QCOMPARE(folderAsks, 1);
    auto* progress = window.findChild<QProgressDialog*>("FramePhotosProgress");
    QVERIFY(progress);
    QVERIFY(progress->isVisible());
    QVERIFY(progress->labelText().startsWith("Photo "));
    // 5 is the count of chosen photos, broken.jpg included.
    QVERIFY(progress->labelText().endsWith(" of 5"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QCOMPARE(finished[0][0].toInt(), 3);   // written
    QCOMPARE(finished[0][1].toInt(), 2);   // failed
    // The third argument reports a cancel, and none happened.
    QCOMPARE(finished[0][2].toBool(), false);
    QVERIFY(!command.busy());
    // The progress dialog goes away after the finish, which may take another turn of the event
    // loop.
    QTRY_VERIFY(!window.findChild<QProgressDialog*>("FramePhotosProgress"));

    for (const auto& [name, width] : {std::pair{"a", 120}, {"b", 100}, {"c", 90}}) {
        int w = 0;
        QVERIFY2(decodes(written + "/" + name + "_framed.jpg", &w), name);
        // For a, that is 120 + 2 x 5 + 20 = 150 pixels wide.
        QCOMPARE(w, width + 2 * 5 + 20);  // the shadow's border
    }
    QVERIFY(!QFile::exists(written + "/broken_framed.jpg"));
    // One message, one line per failure after its heading.
    QCOMPARE(m_desktop->messages.size(), 1);
    const QStringList lines = m_desktop->messages[0].split('\n');
    // The heading plus one line for each of the two failures.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QStringLiteral("2 of 5 photos could not be framed:"));
    QVERIFY2(lines.filter(chosen[3] + ": refused: the output").size() == 1, qPrintable(m_desktop->messages[0]));
    QVERIFY2(lines.filter(chosen[4] + ": ").size() == 1, qPrintable(m_desktop->messages[0]));
}

void FramePhotosTest::cancelLeavesOnlyWholeOutputs()
{
    const QDir photos(m_dir->path());
    QStringList chosen;
    // Eighty photos of 900 x 600 give the batch enough work to still be running when Cancel is
    // clicked.
    for (int i = 0; i < 80; ++i)
        chosen << writePhoto(photos, QStringLiteral("p%1.jpg").arg(i), 900, 600, uint8_t(i));
    QWidget window;
    FramePhotos command(&window, m_desktop);
    QSignalSpy finished(&command, &FramePhotos::finished);
    const QString out = m_dir->filePath("out");
    command.start(chosen, out, m_choice, FrameLibrary());
    auto* progress = window.findChild<QProgressDialog*>("FramePhotosProgress");
    QVERIFY(progress);
    auto* cancel = progress->findChild<QPushButton*>("FramePhotosCancel");
    QVERIFY(cancel);
    // The window stays responsive while photos are framed: the label moves on.
    QTRY_VERIFY_WITH_TIMEOUT(progress->value() >= 2, 20000);
    QVERIFY2(progress->labelText().contains(QRegularExpression("^Photo \\d+ of 80$")), qPrintable(progress->labelText()));
    QTest::mouseClick(cancel, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    const int written = finished[0][0].toInt();
    QCOMPARE(finished[0][1].toInt(), 0);
    QCOMPARE(finished[0][2].toBool(), true);
    // Cancel stopped the run after at least two photos and before the last.
    QVERIFY2(written >= 2 && written < 80, qPrintable(QString::number(written)));
    // Every file there is a whole picture of a photo, and there is one per photo written.
    const QStringList left = QDir(out).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(left.size(), written);
    for (const QString& name : left) {
        QVERIFY2(!name.startsWith('.'), qPrintable(name));
        QVERIFY2(decodes(out + "/" + name), qPrintable(name));
    }
    QCOMPARE(m_desktop->messages, QStringList{QStringLiteral("Cancelled: %1 of 80 photos framed.").arg(written)});
}

void FramePhotosTest::aSecondRunLeavesItsOutputsOutAndAsksBeforeReplacing()
{
    const QDir photos(m_dir->path());
    const QStringList originals = {writePhoto(photos, "p1.jpg", 60, 40, 1), writePhoto(photos, "p2.png", 50, 40, 2)};
    QWidget window;
    FramePhotos command(&window, m_desktop);
    QSignalSpy finished(&command, &FramePhotos::finished);
    // Each run starts with no messages and no finish signals recorded. The wait happens only while
    // a batch runs, since an answer of Cancel starts none.
    const auto runOver = [&](const QStringList& chosen) {
        m_desktop->messages.clear();
        finished.clear();
        command.start(chosen, QString(), m_choice, FrameLibrary());
        if (command.busy())
            QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    };
    runOver(originals);
    QCOMPARE(m_desktop->messages, QStringList{"2 of 2 photos framed."});
    const QStringList outputs = {photos.filePath("p1_framed.jpg"), photos.filePath("p2_framed.jpg")};
    const QDateTime firstWrite = QFileInfo(outputs[0]).lastModified();

    // "Select all" in the folder: the outputs are left out, and the user keeps them.
    const QStringList all = originals + outputs;
    QMessageBox::StandardButton answer = QMessageBox::No;
    // Only the question about replacing gets the scripted answer; any other message is answered
    // Ok.
    m_desktop->onMessage = [&](const MessageRequest& r) {
        return r.icon == QMessageBox::Question ? answer : QMessageBox::Ok;
    };
    runOver(all);
    QCOMPARE(m_desktop->messages.size(), 2);
    QCOMPARE(m_desktop->messages[0], QStringLiteral("2 of the framed photos exist already. Replace them?\n\n"
                                                    "No keeps them and frames the other photos."));
    QCOMPARE(m_desktop->messages[1], QStringLiteral("0 of 2 photos framed. 2 kept as they were."));
    // No was answered, so nothing was written and nothing failed, and both existing outputs count
    // as kept.
    QCOMPARE(finished[0][0].toInt(), 0);
    QCOMPARE(finished[0][1].toInt(), 0);
    // The outputs were not framed a second time, and the first output was not rewritten.
    QVERIFY(!QFile::exists(photos.filePath("p1_framed_framed.jpg")));
    QCOMPARE(QFileInfo(outputs[0]).lastModified(), firstWrite);

    // Cancel starts nothing; Yes replaces them.
    answer = QMessageBox::Cancel;
    runOver(originals);
    // Only the question was shown, and no batch started.
    QCOMPARE(m_desktop->messages.size(), 1);
    QVERIFY(finished.isEmpty());
    QVERIFY(!window.findChild<QProgressDialog*>("FramePhotosProgress"));
    answer = QMessageBox::Yes;
    QTest::qWait(1100);  // a new modification time
    runOver(all);
    QCOMPARE(m_desktop->messages.last(), QStringLiteral("2 of 2 photos framed."));
    // Yes rewrote the outputs, and still no output was framed a second time.
    QVERIFY(QFileInfo(outputs[0]).lastModified() > firstWrite);
    QVERIFY(!QFile::exists(photos.filePath("p2_framed_framed.jpg")));
}

void FramePhotosTest::aLongListOfFailuresStaysABoxThatFits()
{
    const QDir photos(m_dir->path());
    QStringList chosen;
    for (int i = 0; i < 25; ++i) {
        chosen << photos.filePath(QStringLiteral("broken%1.jpg").arg(i));
        mwtest::writeBytes(chosen.back(), "not a picture");
    }
    QWidget window;
    FramePhotos command(&window, m_desktop);
    QSignalSpy finished(&command, &FramePhotos::finished);
    command.start(chosen, m_dir->filePath("out"), m_choice, FrameLibrary());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QCOMPARE(m_desktop->messages.size(), 1);
    const QStringList lines = m_desktop->messages[0].split('\n');
    // The heading, ten failures and a last line for the other 15 of 25 make twelve lines.
    QCOMPARE(lines.size(), 12);
    QCOMPARE(lines.first(), QStringLiteral("25 of 25 photos could not be framed:"));
    QCOMPARE(lines.last(), QStringLiteral("... and 15 more"));
}

// File, "Frame Photos..." in the window: the selected frame and the options' shadow go to the
// batch, which writes beside the photos.
void FramePhotosTest::windowsFileMenuFramesWithItsChoices()
{
    // This slot builds a main window, so it uses test paths, keeps the application alive on close
    // and gets its own home.
    QStandardPaths::setTestModeEnabled(true);
    QApplication::setQuitOnLastWindowClosed(false);
    mwtest::useFreshHome(m_dir->filePath("home"));
    // A portable copy: the frames beside the program.
    QDir().mkpath(m_dir->filePath("bin/frames/150dpi/Wood"));
    mwtest::writeFrame(m_dir->filePath("bin/frames/150dpi/Wood"), "oak");
    m_desktop->folder = m_dir->filePath("bin");
    const QString photo = writePhoto(QDir(m_dir->path()), "holiday.jpg", 150, 100, 9);
    {
        TMWMainForm window(m_desktop);
        window.frameBrowser()->ListFrameGroups("150dpi");
        // Position 3 and depth 7 come from the options window, not from m_choice.
        window.optionsWindow()->setShadowPosition(3);
        window.optionsWindow()->setShadowDepth(7);
        auto* command = window.findChild<FramePhotos*>();
        QVERIFY(command);
        // An empty folder choice makes the batch write beside the photo.
        command->setChoosers([&](QWidget*) { return QStringList{photo}; },
                             [](QWidget*) { return std::optional<QString>(QString()); });
        QSignalSpy finished(command, &FramePhotos::finished);
        auto* action = window.findChild<QAction*>("FramePhotos1");
        QVERIFY(action);
        QCOMPARE(action->text(), QStringLiteral("Frame Photos..."));
        action->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QCOMPARE(finished[0][0].toInt(), 1);
    }
    int width = 0;
    QVERIFY(decodes(m_dir->filePath("holiday_framed.jpg"), &width));
    // 150 + 2 x 7 + 20 = 184 pixels, so the options' depth of 7 was used and not m_choice's 5.
    QCOMPARE(width, 150 + 2 * 7 + 20);
    QCOMPARE(m_desktop->messages, QStringList{QStringLiteral("The photo was framed.")});
}

QTEST_MAIN(FramePhotosTest)
#include "frame_photos_test.moc"
