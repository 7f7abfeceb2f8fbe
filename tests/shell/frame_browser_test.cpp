// The frame browser on libraries written by the tests: group order, thumbnails and their
// captions, the arrows' own position, missing DPI sets, listings that overtake each other, and
// the inset dialog on the group's settings file.
#include "fixture_library.h"
#include "support/scripted_desktop.h"

#include "framelib/frame_library.h"
#include "framelib/ui/frame_browser.h"
#include "framelib/ui/frame_thumbnail_model.h"
#include "framelib/ui/inset_form.h"
#include "imaging/image_io.h"
#include "imaging/thumbnail.h"
#include "settings/ini_file.h"
#include "shell/app.h"
#include "shell/mw_main.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QAbstractItemView>
#include <QToolButton>

#include <functional>
#include <memory>

namespace mw {

using mwtest::writeBytes;
using mwtest::writeFrame;
using mwtest::writeThumbnail;

// Each test slot gets its own temporary program folder and fresh home from init, plus a
// FrameBrowser whose library root is that folder's frames/ subfolder. Tests that need the menus
// build a TMWMainForm on the shared scripted desktop instead.
class FrameBrowserTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstActivationListsGroupsInCaseInsensitiveOrder();
    void groupEntriesMatchThumbnailsOnly();
    void missingDpiSetAndBack();
    void noLibraryAtAll();
    void arrowsKeepTheirOwnPosition();
    void exactlyOneGroupOrNone();
    void newerListingStopsAnOlderOne();
    void undecodableThumbnailGetsPlaceholder();
    void largeJpegThumbnailIsDecodedReduced();

    void insetDialog_data();
    void insetDialog();
    void insetDialogCancelCreatesNothing();
    void insetDialogUnwritableFolderReportsAndWritesNothing();
    void listingRunsNoOtherInputInsideIt();
    void clickOnBlankSpaceKeepsTheSelection();
    void returnFramesAndTheGroupListShowsWholeNames();

private:
    // With an empty name the result ends in a slash and is the DPI set's own folder, as
    // exactlyOneGroupOrNone uses it.
    QString group(const QString& dpi, const QString& name) const
    {
        return m_program->path() + "/frames/" + dpi + "/" + name;
    }
    FrameBrowser& browser() { return *m_browser; }
    QStringList groupItems() const;
    QStringList nameCaptions() const;
    void waitFilled();
    // Answers the next modal inset dialog with `answer` once it is up.
    void answerInsetDialog(std::function<void(TInsetForm&)> answer);

    // Held by pointer so init can make a new folder for each test and cleanup can drop it after
    // the browser.
    std::unique_ptr<QTemporaryDir> m_program;
    std::unique_ptr<FrameBrowser> m_browser;
    // Every message the scripted desktop is asked to show, in order; cleared in init.
    QList<MessageRequest> m_messages;
    // Shared with each TMWMainForm a test makes; init sets its folder to the test's program
    // folder.
    std::shared_ptr<test::ScriptedDesktop> m_desktop = std::make_shared<test::ScriptedDesktop>();
};

void FrameBrowserTest::initTestCase()
{
    // Test mode keeps QStandardPaths away from the real user's locations.
    QStandardPaths::setTestModeEnabled(true);
    // Keeps the application running when a test closes its window.
    QApplication::setQuitOnLastWindowClosed(false);
    // Records each message and answers Ok, so no message box waits for a user.
    m_desktop->onMessage = [this](const MessageRequest& request) {
        m_messages << request;
        return QMessageBox::Ok;
    };
}

void FrameBrowserTest::init()
{
    m_messages.clear();
    // A new folder for each test, so one test's fixtures never show up in another's listings.
    m_program = std::make_unique<QTemporaryDir>();
    QVERIFY(m_program->isValid());
    mwtest::useFreshHome(m_program->filePath("home"));
    m_desktop->folder = m_program->path();
    m_browser = std::make_unique<FrameBrowser>();
    // Set directly, so browser-only tests need no main window.
    m_browser->setLibraryRoot(m_program->path() + "/frames/");
    m_browser->resize(400, 300);
}

void FrameBrowserTest::cleanup()
{
    // The browser goes first, while the folder it lists still exists; then the temporary folder
    // removes itself.
    m_browser.reset();
    m_desktop->folder.clear();
    m_program.reset();
}

QStringList FrameBrowserTest::groupItems() const
{
    QStringList items;
    for (int i = 0; i < m_browser->foldersBox()->count(); ++i)
        items << m_browser->foldersBox()->itemText(i);
    return items;
}

QStringList FrameBrowserTest::nameCaptions() const
{
    QStringList names;
    for (int row = 0; row < m_browser->model()->rowCount(); ++row)
        names << m_browser->model()->entry(row).nameCaption;
    return names;
}

void FrameBrowserTest::waitFilled()
{
    // QTRY_VERIFY runs the event loop while it polls, which lets the decoding that fills the
    // pictures finish.
    QTRY_VERIFY(!m_browser->isFilling());
}

void FrameBrowserTest::answerInsetDialog(std::function<void(TInsetForm&)> answer)
{
    // runInsetSettings blocks in the dialog's own loop, so the answer has to come from a timer.
    // Polling every 5 ms until the active modal widget is a TInsetForm covers however long the
    // dialog takes to appear. The timer stops and deletes itself once it has answered, so it
    // answers one dialog only.
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [poll, answer] {
        if (auto* form = qobject_cast<TInsetForm*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            answer(*form);
        }
    });
    poll->start(5);
}

// ---------------------------------------------------------------------------------------------

void FrameBrowserTest::firstActivationListsGroupsInCaseInsensitiveOrder()
{
    // The groups are written out of order and in mixed case, so only a case-insensitive sort
    // yields classic, Metal, wood.
    for (const char* name : {"wood", "Metal", "classic"})
        writeFrame(group("150dpi", name), QStringLiteral("f%1").arg(name));
    // The window lists the groups when it is first activated, not before.
    TMWMainForm window(m_desktop);
    // Before the window is shown, nothing has been listed.
    QCOMPARE(window.foldersBox()->count(), 0);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Waits for the start-up work that activation starts to finish before the box is read.
    QTRY_VERIFY(!window.startUpPending());
    FrameBrowser* shown = window.frameBrowser();
    QTRY_COMPARE(shown->foldersBox()->count(), 3);
    QStringList items;
    for (int i = 0; i < 3; ++i)
        items << shown->foldersBox()->itemText(i);
    QCOMPARE(items, (QStringList{"classic", "Metal", "wood"}));
    // The first group is chosen and its one frame listed, with the DPI folder and the group as the
    // top caption.
    QCOMPARE(shown->foldersBox()->currentIndex(), 0);
    QCOMPARE(window.dpiFolder(), QStringLiteral("150dpi"));
    QCOMPARE(shown->model()->rowCount(), 1);
    QCOMPARE(shown->model()->entry(0).topCaption, QStringLiteral("150dpi/classic/"));
    // Three groups give the arrows a range of 0 to 2.
    QCOMPARE(shown->upDown()->minimum(), 0);
    QCOMPARE(shown->upDown()->maximum(), 2);
    window.close();
}

void FrameBrowserTest::groupEntriesMatchThumbnailsOnly()
{
    const QString wood = group("150dpi", "Wood");
    // Birch's thumbnail has an upper-case extension and gold_leaf has an underscore in its name.
    // Neither notes.txt nor the nested folder's thumbnail may be listed, and the oak pieces must
    // not count as entries.
    writeThumbnail(wood + "/oak_thumb.jpg", {120, 80, 40, 255});
    writeThumbnail(wood + "/Birch_thumb.JPG", {220, 200, 160, 255});
    writeThumbnail(wood + "/gold_leaf_thumb.jpg", {230, 190, 40, 255});
    mwtest::writeFramePieces(wood, "oak");
    writeBytes(wood + "/notes.txt", "not a frame");
    QDir().mkpath(wood + "/nested");
    writeThumbnail(wood + "/nested/pine_thumb.jpg", {10, 10, 10, 255});

    browser().ListFrameGroups("150dpi");
    waitFilled();
    // The captions are sorted without regard to case, and each is the file name up to its first
    // underscore, so gold_leaf_thumb.jpg gives gold.
    QCOMPARE(nameCaptions(), (QStringList{"Birch", "gold", "oak"}));
    const QStringList files{wood + "/Birch_thumb.JPG", wood + "/gold_leaf_thumb.jpg", wood + "/oak_thumb.jpg"};
    for (int row = 0; row < 3; ++row) {
        const FrameEntry& e = browser().model()->entry(row);
        QCOMPARE(e.fileName, files[row]);
        QCOMPARE(e.topCaption, QStringLiteral("150dpi/Wood/"));
        QCOMPARE(e.state, FrameEntry::Picture::Ready);
        // Shrunk into the cell, aspect kept.
        QVERIFY(e.picture.width() <= 85 * e.picture.devicePixelRatio());
    }
    QCOMPARE(browser().selectedIndex(), 0);
    QCOMPARE(browser().selectedFileName(), files[0]);
    // The picture is the thumbnail's: Birch's pale colour.
    const QColor birch = browser().model()->entry(0).picture.pixelColor(5, 5);
    // The tolerance of 12 allows for JPEG loss on the written colour 220, 200, 160.
    QVERIFY2(qAbs(birch.red() - 220) < 12 && qAbs(birch.blue() - 160) < 12, qPrintable(birch.name()));
}

void FrameBrowserTest::missingDpiSetAndBack()
{
    writeFrame(group("150dpi", "Wood"), "oak");
    TMWMainForm window(m_desktop);
    QSignalSpy filled(window.frameBrowser(), &FrameBrowser::picturesFilled);
    // This switches to a DPI set that has no folder at all.
    window.findChild<QAction*>("Frames300dpi")->trigger();
    QCOMPARE(window.dpiFolder(), QStringLiteral("300dpi"));
    FrameBrowser* b = window.frameBrowser();
    QCOMPARE(b->foldersBox()->count(), 1);
    // The missing set shows as one placeholder entry, with no frames and no error message.
    QCOMPARE(b->foldersBox()->currentText(), QStringLiteral("Frame group not found."));
    QCOMPARE(b->model()->rowCount(), 0);
    QCOMPARE(b->upDown()->maximum(), 0);
    QVERIFY(m_messages.isEmpty());

    // Switching back lists the 150dpi groups and the oak frame again.
    window.findChild<QAction*>("Frames150dpi")->trigger();
    QCOMPARE(window.dpiFolder(), QStringLiteral("150dpi"));
    QCOMPARE(b->foldersBox()->currentText(), QStringLiteral("Wood"));
    QCOMPARE(b->model()->rowCount(), 1);
    QCOMPARE(b->model()->entry(0).nameCaption, QStringLiteral("oak"));
}

void FrameBrowserTest::noLibraryAtAll()
{
    browser().ListFrameGroups("150dpi");
    // With no frames folder at all, the box still holds the placeholder text, selected. The grid
    // stays empty, with nothing selected.
    QCOMPARE(groupItems(), QStringList{"Frame group not found."});
    QCOMPARE(browser().foldersBox()->currentIndex(), 0);
    QCOMPARE(browser().model()->rowCount(), 0);
    QCOMPARE(browser().selectedIndex(), -1);
    // The arrows then look in a folder named after that text and find nothing.
    QTest::mouseClick(browser().upDown()->upButton(), Qt::LeftButton);
    QCOMPARE(browser().model()->rowCount(), 0);
}

void FrameBrowserTest::arrowsKeepTheirOwnPosition()
{
    for (const char* name : {"A", "B", "C", "D"})
        writeFrame(group("150dpi", name), QStringLiteral("in%1").arg(name));
    browser().ListFrameGroups("150dpi");
    // The arrows start at position 1 even though group A, at index 0, is shown.
    QCOMPARE(browser().upDown()->position(), 1);
    QCOMPARE(browser().foldersBox()->currentText(), QStringLiteral("A"));

    // The first up-click after the start selects the third group.
    QTest::mouseClick(browser().upDown()->upButton(), Qt::LeftButton);
    // The click moved the position from 1 to 2, and index 2 is C.
    QCOMPARE(browser().foldersBox()->currentText(), QStringLiteral("C"));
    QCOMPARE(nameCaptions(), QStringList{"inC"});

    // Choosing a group in the list does not move the arrows.
    browser().foldersBox()->setCurrentIndex(3);
    // The handler is called directly, as a choice made in the box would reach it.
    browser().FoldersCBxChange();
    QCOMPARE(nameCaptions(), QStringList{"inD"});
    // The position is still 2, so one click down gives 1, which is B.
    QCOMPARE(browser().upDown()->position(), 2);
    QTest::mouseClick(browser().upDown()->downButton(), Qt::LeftButton);
    QCOMPARE(browser().foldersBox()->currentText(), QStringLiteral("B"));

    // They stop at the ends of the range; a new listing keeps the position.
    for (int i = 0; i < 6; ++i)
        QTest::mouseClick(browser().upDown()->upButton(), Qt::LeftButton);
    // From 1, six clicks up stop at the maximum of 3, which is D.
    QCOMPARE(browser().foldersBox()->currentText(), QStringLiteral("D"));
    browser().ListFrameGroups("150dpi");
    // Listing again shows the first group but leaves the position at 3.
    QCOMPARE(browser().upDown()->position(), 3);
    QCOMPARE(browser().foldersBox()->currentText(), QStringLiteral("A"));
}

void FrameBrowserTest::exactlyOneGroupOrNone()
{
    writeFrame(group("150dpi", "Only"), "solo");
    browser().ListFrameGroups("150dpi");
    // One group gives a range of 0 to 0, so an up-click stays on that group.
    QCOMPARE(browser().upDown()->minimum(), 0);
    QCOMPARE(browser().upDown()->maximum(), 0);
    QTest::mouseClick(browser().upDown()->upButton(), Qt::LeftButton);
    QCOMPARE(browser().foldersBox()->currentText(), QStringLiteral("Only"));
    QCOMPARE(nameCaptions(), QStringList{"solo"});

    // A DPI set without groups: empty list and grid, range 0 to -1; the arrows then list the
    // set's folder itself, with a thumbnail lying there directly.
    QDir().mkpath(group("300dpi", ""));
    writeThumbnail(group("300dpi", "") + "stray_thumb.jpg", {1, 2, 3, 255});
    browser().ListFrameGroups("300dpi");
    // The box and grid are empty, and the maximum is the group count minus one: -1.
    QCOMPARE(browser().foldersBox()->count(), 0);
    QCOMPARE(browser().model()->rowCount(), 0);
    QCOMPARE(browser().upDown()->maximum(), -1);
    QTest::mouseClick(browser().upDown()->upButton(), Qt::LeftButton);
    // The up-click lists the folder named by the empty box text, which is the set's own folder,
    // and so finds stray.
    QCOMPARE(browser().foldersBox()->currentText(), QString());
    QCOMPARE(nameCaptions(), QStringList{"stray"});
}

void FrameBrowserTest::newerListingStopsAnOlderOne()
{
    const QString many = group("150dpi", "Many");
    // Eighty thumbnails of 400 x 300 keep the first listing decoding long enough to be overtaken.
    for (int i = 0; i < 80; ++i)
        writeThumbnail(many + QStringLiteral("/red%1_thumb.jpg").arg(i, 2, 10, QLatin1Char('0')), {230, 20, 20, 255}, 400, 300);
    const QString few = group("150dpi", "Few");
    for (int i = 0; i < 3; ++i)
        writeThumbnail(few + QStringLiteral("/blue%1_thumb.jpg").arg(i), {20, 20, 230, 255});

    auto checkOnlyFew = [&] {
        waitFilled();
        // Only the three blue entries may appear, each with its picture ready and blue, and the
        // first one selected. Red pixels or extra rows would mean the old listing leaked in.
        QCOMPARE(nameCaptions(), (QStringList{"blue0", "blue1", "blue2"}));
        for (int row = 0; row < 3; ++row) {
            const FrameEntry& e = browser().model()->entry(row);
            QCOMPARE(e.state, FrameEntry::Picture::Ready);
            QVERIFY(e.picture.pixelColor(3, 3).blue() > 150);
        }
        QCOMPARE(browser().selectedIndex(), 0);
    };

    // Another group chosen while the pictures of the first are still being decoded.
    browser().ListFrames(many);
    // The listing returns while its pictures are still being decoded.
    QVERIFY(browser().isFilling());
    browser().ListFrames(few);
    checkOnlyFew();
    // Late pictures of the old listing must not land in the new grid either.
    QTest::qWait(50);
    checkOnlyFew();

    // A listing started from inside another's event processing: the older one stops.
    QTimer::singleShot(0, this, [&] { browser().ListFrames(few); });
    browser().ListFrames(many);
    checkOnlyFew();
}

void FrameBrowserTest::undecodableThumbnailGetsPlaceholder()
{
    const QString g = group("150dpi", "Mixed");
    writeThumbnail(g + "/a_thumb.jpg", {10, 200, 10, 255});
    // b starts like a JPEG but holds no picture, and c is an empty file. Both must become
    // placeholders without disturbing a and d.
    writeBytes(g + "/b_thumb.jpg", "\xff\xd8\xff garbage that no decoder takes");
    writeBytes(g + "/c_thumb.jpg", QByteArray());
    writeThumbnail(g + "/d_thumb.jpg", {10, 10, 200, 255});
    browser().ListFrameGroups("150dpi");
    waitFilled();
    QCOMPARE(nameCaptions(), (QStringList{"a", "b", "c", "d"}));
    const FrameEntry::Picture expected[] = {FrameEntry::Picture::Ready, FrameEntry::Picture::Unreadable,
                                            FrameEntry::Picture::Unreadable, FrameEntry::Picture::Ready};
    for (int row = 0; row < 4; ++row) {
        QCOMPARE(browser().model()->entry(row).state, expected[row]);
        QCOMPARE(browser().model()->entry(row).topCaption, QStringLiteral("150dpi/Mixed/"));
    }
    // Painting the grid with the placeholder does not fail.
    browser().show();
    QVERIFY(QTest::qWaitForWindowExposed(&browser()));
    // A null grab would mean the grid could not be painted.
    QVERIFY(!browser().thumbs()->grab().isNull());
}

void FrameBrowserTest::largeJpegThumbnailIsDecodedReduced()
{
    const QString path = m_program->filePath("big_thumb.jpg");
    writeThumbnail(path, {40, 90, 140, 255}, 1600, 1200);
    Image reduced;
    QVERIFY(readThumbnail(QFile::encodeName(path).toStdString(), 80, 60, reduced));
    // 1/8 is the largest reduction the decoder offers that still covers the box.
    QCOMPARE(reduced.width(), 200);
    QCOMPARE(reduced.height(), 150);
    // For 500 x 300, 1/4 would give 400 x 300, which is narrower than 500, so 1/2 is used and
    // gives 800 x 600.
    QVERIFY(readThumbnail(QFile::encodeName(path).toStdString(), 500, 300, reduced));
    QCOMPARE(reduced.width(), 800);
    // Not a JPEG after all: decoded by what it is not; a failure, not an exception. A file that
    // is not there is one that cannot be opened.
    writeBytes(m_program->filePath("fake_thumb.jpg"), "GIF89a");
    QVERIFY(!readThumbnail(QFile::encodeName(m_program->filePath("fake_thumb.jpg")).toStdString(), 80, 60, reduced));
    QVERIFY_THROWS_EXCEPTION(
        FileError, (void)readThumbnail(QFile::encodeName(m_program->filePath("missing_thumb.jpg")).toStdString(), 80,
                                       60, reduced));
}

// ---------------------------------------------------------------------------------------------
// The inset dialog

void FrameBrowserTest::insetDialog_data()
{
    QTest::addColumn<QByteArray>("file");          // settings.ini before; empty: no file
    QTest::addColumn<QString>("select");           // thumbnail to select; empty: none
    QTest::addColumn<int>("shownLeft");
    QTest::addColumn<int>("shownTop");
    QTest::addColumn<QString>("writtenSection");

    // Each row gives the settings file before the dialog, the thumbnail to select, the values the
    // dialog must show and the section that the answer 31, 42 must land in.
    QTest::newRow("group default only")
        << QByteArray("[transparent offsets]\r\noffsetLeft=12\r\noffsetTop=12\r\n") << "oak" << 12 << 12
        << "transparent offsets";
    // A frame section overrides the group's values key by key. A key missing there reads as 0
    // rather than the group's 12, and the answer goes to the frame's section.
    QTest::newRow("frame section, no top")
        << QByteArray("[transparent offsets]\r\noffsetLeft=12\r\noffsetTop=12\r\n[oak]\r\noffsetLeft=20\r\n") << "oak"
        << 20 << 0 << "oak";
    // A -1 in the frame section sends both the shown values and the write to the group section.
    QTest::newRow("frame section -1 gives the group's")
        << QByteArray("[transparent offsets]\r\noffsetLeft=3\r\noffsetTop=4\r\n[oak]\r\noffsetLeft=-1\r\noffsetTop=7\r\n")
        << "oak" << 3 << 4 << "transparent offsets";
    // The section is named after the thumbnail's name up to its first underscore, so gold_leaf
    // reads [gold].
    QTest::newRow("section named to the first underscore")
        << QByteArray("[gold]\r\noffsetLeft=5\r\noffsetTop=6\r\n") << "gold_leaf" << 5 << 6 << "gold";
    // 0x10 reads as 16, and 900 is shown as 500, the limit of the field.
    QTest::newRow("hex value, limited to the field")
        << QByteArray("[transparent offsets]\r\noffsetLeft=0x10\r\noffsetTop=900\r\n") << "oak" << 16 << 500
        << "transparent offsets";
    // With no selection, only the group section is read and written.
    QTest::newRow("nothing selected") << QByteArray("[transparent offsets]\r\noffsetLeft=8\r\noffsetTop=9\r\n")
                                      << "" << 8 << 9 << "transparent offsets";
    // Without a file, both fields show 0 and the file is created with the group section.
    QTest::newRow("no file") << QByteArray() << "oak" << 0 << 0 << "transparent offsets";
}

void FrameBrowserTest::insetDialog()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, select);
    QFETCH(int, shownLeft);
    QFETCH(int, shownTop);
    QFETCH(QString, writtenSection);

    const QString g = group("150dpi", "Wood");
    const QString ini = g + "/settings.ini";
    QDir().mkpath(g);
    // Frames are written only for the named selections; mkpath above makes the group exist either
    // way.
    if (select == "oak" || select == "gold_leaf")
        writeFrame(g, select);
    if (!file.isEmpty())
        writeBytes(ini, file + "[other]\r\nkeep=me\r\n");
    browser().ListFrameGroups("150dpi");
    // Index 0 is the only frame, and -1 clears the selection.
    browser().setSelectedIndex(select.isEmpty() ? -1 : 0);
    QCOMPARE(browser().selectedIndex(), select.isEmpty() ? -1 : 0);

    // A value of -99 shows up in the comparisons below if the answer never ran.
    int seenLeft = -99, seenTop = -99;
    QString title;
    answerInsetDialog([&](TInsetForm& form) {
        title = form.windowTitle();
        seenLeft = form.leftField()->value();
        seenTop = form.topField()->value();
        form.leftField()->setValue(31);
        form.topField()->setValue(42);
        form.okButton()->click();
    });
    // This blocks in the modal dialog until the poll answers it.
    runInsetSettings(nullptr, browser());
    QCOMPARE(title, QStringLiteral("Inset Values"));
    QCOMPARE(seenLeft, shownLeft);
    QCOMPARE(seenTop, shownTop);

    // The default of -5 exposes a key that was not written.
    IniFile written(ini);
    QCOMPARE(written.readInteger(writtenSection, "offsetLeft", -5), 31);
    QCOMPARE(written.readInteger(writtenSection, "offsetTop", -5), 42);
    if (!file.isEmpty())
        QCOMPARE(written.readString("other", "keep"), QStringLiteral("me"));
    // The frame builder now reads what the dialog wrote.
    if (!select.isEmpty())
        QCOMPARE(readInsetOffsets(browser().library(), g + "/", frameName(browser().selectedFileName())), (InsetOffsets{31, 42}));
}

void FrameBrowserTest::insetDialogCancelCreatesNothing()
{
    const QString g = group("150dpi", "Wood");
    writeFrame(g, "oak");
    browser().ListFrameGroups("150dpi");
    answerInsetDialog([](TInsetForm& form) {
        form.leftField()->setValue(77);
        form.cancelButton()->click();
    });
    runInsetSettings(nullptr, browser());
    // Cancelling after editing a field leaves the group without a settings file.
    QVERIFY(!QFile::exists(g + "/settings.ini"));
}

void FrameBrowserTest::insetDialogUnwritableFolderReportsAndWritesNothing()
{
    // No library: nothing selected, the folder is named after "Frame group not found.". With
    // no frames/ beside it the program is an installed one, so the user's file is the one named.
    TMWMainForm window(m_desktop);
    window.frameBrowser()->ListFrameGroups("150dpi");
    answerInsetDialog([](TInsetForm& form) { form.okButton()->click(); });
    window.findChild<QAction*>("InsetSettings1")->trigger();
    // The one message is the failure report, answered by the scripted desktop.
    QCOMPARE(m_messages.size(), 1);
    // The installed copy's frames sit under XDG_DATA_HOME, which useFreshHome set to
    // home/.local/share.
    const QString userFrames = m_program->path() + "/home/.local/share/mountwell/frames";
    const QString expected = "Unable to write to " + userFrames + "/150dpi/Frame group not found./settings.ini";
    QCOMPARE(m_messages[0].text, expected);
    QCOMPARE(m_messages[0].title, applicationTitle());
    // The failed write creates neither the program's frames folder nor the user's.
    QVERIFY(!QDir(m_program->path() + "/frames").exists());
    QVERIFY(!QDir(userFrames).exists());
}

void FrameBrowserTest::listingRunsNoOtherInputInsideIt()
{
    writeFrame(group("150dpi", "Wood"), "oak");
    writeFrame(group("150dpi", "Wood"), "ash", 30);
    // Input queued before a listing (a key, a close) runs after it, and sees it whole.
    int rowsSeen = -1;
    // The call is queued before the listings, so it runs only when the event loop next handles
    // queued calls.
    QMetaObject::invokeMethod(this, [&] { rowsSeen = browser().model()->rowCount(); }, Qt::QueuedConnection);
    browser().ListFrameGroups("150dpi");
    // Neither listing runs the queued call inside itself, so rowsSeen is still -1 after each.
    QCOMPARE(rowsSeen, -1);
    browser().ListFrames(group("150dpi", "Wood"));
    QCOMPARE(rowsSeen, -1);
    // Once the event loop runs, the call sees both frames of the finished listing.
    QTRY_COMPARE(rowsSeen, 2);
}

void FrameBrowserTest::clickOnBlankSpaceKeepsTheSelection()
{
    writeFrame(group("150dpi", "Wood"), "oak");
    browser().show();
    browser().ListFrameGroups("150dpi");
    QCOMPARE(browser().selectedIndex(), 0);
    QWidget* viewport = browser().thumbs()->viewport();
    // With one cell in a 400 x 300 browser, the point 5 pixels inside the viewport's bottom-right
    // corner holds no cell, as the next check confirms.
    const QPoint blank(viewport->width() - 5, viewport->height() - 5);
    QVERIFY(!browser().thumbs()->indexAt(blank).isValid());
    QTest::mouseClick(viewport, Qt::LeftButton, {}, blank);
    QCOMPARE(browser().selectedIndex(), 0);
    QCOMPARE(browser().selectedNameCaption(), QStringLiteral("oak"));
    // A click on a cell still selects it.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, browser().thumbs()->visualRect(browser().model()->index(0)).center());
    QCOMPARE(browser().selectedIndex(), 0);
}

void FrameBrowserTest::returnFramesAndTheGroupListShowsWholeNames()
{
    writeFrame(group("150dpi", "Floating Gallery Frames"), "oak");
    writeFrame(group("150dpi", "Wood"), "ash");
    browser().show();
    browser().ListFrameGroups("150dpi");
    QSignalSpy activated(&browser(), &FrameBrowser::frameActivated);
    browser().thumbs()->setFocus();
    // Return and Enter on the grid each emit frameActivated once.
    QTest::keyClick(browser().thumbs(), Qt::Key_Return);
    QCOMPARE(activated.count(), 1);
    QTest::keyClick(browser().thumbs(), Qt::Key_Enter);
    QCOMPARE(activated.count(), 2);
    // The box keeps its size in the strip; its open list fits the longest group name.
    QComboBox* groups = browser().foldersBox();
    const int longest = groups->view()->fontMetrics().horizontalAdvance(QStringLiteral("Floating Gallery Frames"));
    // The popup list's minimum width has to exceed the text width of the longest group name.
    QVERIFY2(groups->view()->minimumWidth() > longest,
             qPrintable(QStringLiteral("%1 <= %2").arg(groups->view()->minimumWidth()).arg(longest)));
}

} // namespace mw

// Creates the application object the widgets need and runs every private slot as a test, with init
// and cleanup around each.
QTEST_MAIN(mw::FrameBrowserTest)
#include "frame_browser_test.moc"
