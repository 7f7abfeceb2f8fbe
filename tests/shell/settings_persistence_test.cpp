// The main window's stored values across a restart, with a settings folder of the test's own:
// HOME and the XDG user-dirs point into a temporary folder, so Documents is ours.
#include "shell/app.h"
#include "shell/image_view.h"
#include "framelib/ui/frame_browser.h"
#include "framelib/ui/frame_thumbnail_model.h"
#include "shell/mw_main.h"
#include "support/scripted_desktop.h"

#include "imaging/image_io.h"
#include "imaging/status.h"
#include "settings/ini_file.h"
#include "settings/settings_document.h"
#include "settings/ui/file_menu_handler.h"
#include "support/photo_fixtures.h"
#include "workspace/ui/mat_options_panel.h"
#include "workspace/ui/options_form.h"

#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace mw {

// Each test builds a TMWMainForm through start(), changes it, closes it and often starts another
// to see what was stored. init() wipes the Documents folder, so every test begins as a first run,
// and cleanup() checks that nothing reached the program folder.
class SettingsPersistenceTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once for the whole class: it points HOME and the XDG config folder into m_home, writes
    // the user-dirs file that names Documents, and makes every message get recorded.
    void initTestCase();
    // Runs before each test, giving it an empty Documents folder and empty message and answer
    // lists.
    void init();
    void cleanup();

    void firstRunUsesTheDefaults();
    void restartRestoresEveryStoredValue();
    void damagedFileStartsWithDefaultsAndIsKeptBeside_data();
    void damagedFileStartsWithDefaultsAndIsKeptBeside();
    void valuesThatDoNotConvertAreReportedOnce();
    void recentFilesFollowWhatIsOpened();
    void missingRecentFileIsReportedAndDropped();
    void commandLinePhotoComesAfterTheShowAndTheList();
    void settingsThatCannotBeWrittenAreReportedAndTheWindowCloses();

private:
    // The settings folder lies under the Documents folder that user-dirs.dirs names. The trailing
    // slash lets settingsFile() and optionsIni() append a bare file name.
    QString folder() const { return m_home.filePath("My Papers/QuillmoorQuillmoor Mountwell/"); }
    QString settingsFile() const { return folder() + "settings.xml"; }
    QString optionsIni() const { return folder() + "options.ini"; }
    // Photos go into m_photos, outside the folder init() wipes. Tests tell photos apart by their
    // widths.
    QString writePhoto(const QString& name, int width, int height);
    void writeFile(const QString& path, const QByteArray& bytes);
    QByteArray readFile(const QString& path);
    // A window as the program makes one: created, given its arguments, shown.
    std::unique_ptr<TMWMainForm> start(const QStringList& arguments = {});
    // Returns the texts of the File1 menu's actions after the list separator, newest first. If the
    // separator is not among the actions, the list is empty.
    QStringList recentItems(TMWMainForm& window);
    // Looks the action up by object name. It yields null if the window has no such action.
    QAction* action(TMWMainForm& window, const char* name)
    {
        return window.findChild<QAction*>(QString::fromLatin1(name));
    }

    QTemporaryDir m_home;
    QTemporaryDir m_photos;
    // Every message the window asked the desktop to show, in order. Tests count these to prove a
    // fault is reported exactly once.
    QList<MessageRequest> m_messages;
    // Paths the replaced open dialog returns, one per call, taken from the front. An empty queue
    // yields an empty QString.
    QStringList m_openAnswers;
    // One desktop is shared by every window of the run. Its message hook is set once in
    // initTestCase().
    std::shared_ptr<test::ScriptedDesktop> m_desktop = std::make_shared<test::ScriptedDesktop>();
};

void SettingsPersistenceTest::initTestCase()
{
    QVERIFY(m_home.isValid());
    QVERIFY(m_photos.isValid());
    // Without this, closing a test's window could end the application's event loop before the next
    // test.
    QApplication::setQuitOnLastWindowClosed(false);
    // Documents is wherever the desktop's user-dirs say, here a folder with a blank in its name.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    // Setting XDG_CONFIG_HOME makes the user-dirs.dirs file below be read from m_home/.config and
    // not from the real account.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(".config")));
    QDir().mkpath(m_home.filePath(".config"));
    // $HOME here resolves to m_home through the HOME set above, so Documents becomes m_home/My
    // Papers, with a blank in the path.
    writeFile(m_home.filePath(".config/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"$HOME/My Papers\"\n");
    // Recording each message and answering Ok means no dialog waits for a click.
    m_desktop->onMessage = [this](const MessageRequest& request) {
        m_messages << request;
        return QMessageBox::Ok;
    };
}

void SettingsPersistenceTest::init()
{
    // Removing the Documents folder deletes settings.xml and options.ini from earlier tests. The
    // .config folder stays, so Documents is still found.
    QDir(m_home.filePath("My Papers")).removeRecursively();
    m_messages.clear();
    m_openAnswers.clear();
}

void SettingsPersistenceTest::cleanup()
{
    // Nothing of a test may land in the program folder.
    QVERIFY(!QFile::exists(m_desktop->programFolder() + "settings.xml"));
    QVERIFY(!QFile::exists(m_desktop->programFolder() + "options.ini"));
}

QString SettingsPersistenceTest::writePhoto(const QString& name, int width, int height)
{
    return mwtest::writePhoto(m_photos.path(), name, mwtest::seededPositionImage(width, height));
}

void SettingsPersistenceTest::writeFile(const QString& path, const QByteArray& bytes)
{
    // The parent folders are made first, because after init() the settings folder does not exist.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray SettingsPersistenceTest::readFile(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array, so comparisons fail instead of the test
    // stopping.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::unique_ptr<TMWMainForm> SettingsPersistenceTest::start(const QStringList& arguments)
{
    auto window = std::make_unique<TMWMainForm>(m_desktop);
    // The open dialog is replaced before show, so triggering Open1 takes the next queued answer.
    window->setOpenDialog([this](QWidget*, const QString&) {
        return m_openAnswers.isEmpty() ? QString() : m_openAnswers.takeFirst();
    });
    // The arguments must be set before show. The work the show handler defers reads them.
    window->setCommandLine(arguments);
    window->show();
    // Only a warning here: the test's own checks then report what went wrong.
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("window not exposed");
    // This waits until the startup work deferred from the show has run, so stored settings and the
    // command line are already applied.
    if (!QTest::qWaitFor([&] { return !window->startUpPending(); }))
        qWarning("the show handler's work did not run");
    return window;
}

QStringList SettingsPersistenceTest::recentItems(TMWMainForm& window)
{
    QMenu* file = window.findChild<QMenu*>("File1");
    const QList<QAction*> items = file->actions();
    const qsizetype separator = items.indexOf(window.fileMenuHandler()->ListSeparator());
    QStringList texts;
    // The separator >= 0 test in the condition stops the loop at once when no separator is found.
    for (qsizetype i = separator + 1; separator >= 0 && i < items.size(); ++i)
        texts << items[i]->text();
    return texts;
}

// ---------------------------------------------------------------------------------------------

void SettingsPersistenceTest::firstRunUsesTheDefaults()
{
    auto window = start();
    // Even on a first run the settings folder is chosen under Documents and created at once.
    QCOMPARE(window->settingsFolder(), folder());
    QVERIFY(QDir(folder()).exists());
    QVERIFY(action(*window, "HelpFlyoverHintsMenu")->isChecked());
    QVERIFY(window->hintsShown());
    QVERIFY(action(*window, "Frames150dpi")->isChecked());
    QCOMPARE(window->dpiFolder(), QStringLiteral("150dpi"));
    // These are the default sizes. The splitter's first pane is the width less 200, so 677 - 200 =
    // 477, the splitterposition checked after closing.
    QCOMPARE(window->size(), QSize(677, 484));
    auto* splitter = window->findChild<QSplitter*>("PTSplitter1");
    QCOMPARE(splitter->sizes().value(0), window->width() - 200);
    const QString sample = m_desktop->programFolder() + "sample.jpg";
    // The default photo is sample.jpg beside the program if that file exists; otherwise it is the
    // bare name.
    QCOMPARE(window->openFileName(), QFileInfo::exists(sample) ? sample : QStringLiteral("sample.jpg"));
    QVERIFY(window->optionsWindow()->isVisible());
    QVERIFY(m_messages.isEmpty());
    // The separator is hidden while the recent list is empty.
    QVERIFY(!window->fileMenuHandler()->ListSeparator()->isVisible());
    QVERIFY(recentItems(*window).isEmpty());

    window->close();
    // The file is read only after the window is destroyed, so everything written on close is in
    // it.
    window.reset();
    const SettingsDocument stored = SettingsDocument::fromFile(settingsFile()).value();
    // Keys are backslash-separated paths of nested elements. Every one must be written even when
    // it holds a default value.
    for (const char* key : {"defaults\\lastopened", "defaults\\view\\showhints", "defaults\\view\\splitterposition",
                            "defaults\\useframes\\150dpi", "defaults\\MWMainForm\\left", "defaults\\MWMainForm\\top",
                            "defaults\\MWMainForm\\width", "defaults\\MWMainForm\\height",
                            "defaults\\OptionsForm\\left", "defaults\\OptionsForm\\top",
                            "defaults\\OptionsForm\\width", "defaults\\OptionsForm\\height", "shadow\\depth",
                            "shadow\\direction", "shadow\\buttonimage", "shadow\\color", "background\\color"})
        QVERIFY2(stored.contains(QString::fromLatin1(key)), key);
    // Booleans are stored as the words True and False.
    QCOMPARE(ReadSetting(stored, "defaults\\view\\showhints", ""), QStringLiteral("True"));
    QCOMPARE(ReadSetting(stored, "defaults\\view\\splitterposition", ""), QStringLiteral("477"));
    // A named colour is stored by name. Other colours are stored as hex, as the next test shows.
    QCOMPARE(ReadSetting(stored, "background\\color", ""), QStringLiteral("clWhite"));
    // A first run with no mat or print choice writes no mat or print section at all.
    QVERIFY2(!stored.contains(QStringLiteral("mat")), "no mat chosen: the file keeps its first-run layout");
    QVERIFY2(!stored.contains(QStringLiteral("print")), "no print size chosen: the same");
    // Without a sample photo beside the program the bare name is kept, as at any first start.
    QCOMPARE(ReadSetting(stored, "defaults\\lastopened", ""), QFileInfo::exists(sample) ? sample : QStringLiteral("sample.jpg"));
    // The file starts with a windows-1252 XML declaration and uses CRLF line ends.
    QVERIFY(readFile(settingsFile()).startsWith("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<settings>\r\n"));
}

void SettingsPersistenceTest::restartRestoresEveryStoredValue()
{
    // The chosen frame group and frame are captured in the first run and compared after the
    // restart.
    QString chosenGroup, chosenFrame;
    // The name holds an apostrophe, an ampersand and a letter outside windows-1252. The letter
    // must be stored as a numeric character reference and the other two as entities.
    const QString photo = writePhoto(QString::fromUtf8("Ann's & \xCE\xA3 photo.png"), 17, 9);
    {
        auto window = start();
        // The answer is queued before the trigger, so the dialog returns this photo.
        m_openAnswers << photo;
        action(*window, "Open1")->trigger();
        // Opening finishes later, so the test waits until nothing is pending.
        QTRY_VERIFY(!window->openPending());
        // This turns hints off; they default to on.
        action(*window, "HelpFlyoverHintsMenu")->trigger();
        // Choosing 300 dpi stores 150dpi as False, as checked below.
        action(*window, "Frames300dpi")->trigger();
        window->move(40, 50);
        window->resize(820, 610);
        auto* splitter = window->findChild<QSplitter*>("PTSplitter1");
        // setSizes would be measured against the old width if called before the splitter takes the
        // new one.
        QTRY_COMPARE(splitter->width(), 820);
        // The second pane gets the rest less the handle, so the first pane stays exactly 333.
        splitter->setSizes({333, 820 - 333 - splitter->handleWidth()});
        TOptionsForm* options = window->optionsWindow();
        options->setShadowDepth(9);
        options->setShadowPosition(4);
        options->setShadowGlyphIndex(27);
        // Stored as $00563412: blue, green, red from the high byte down, behind a zero byte.
        options->setShadowColor(QColor(0x12, 0x34, 0x56));
        options->setBackgroundColor(QColor(Qt::yellow));
        MatSpec mat;
        mat.width = {42.5, MatLength::Unit::Millimetres};
        mat.colour = {1, 2, 3};
        mat.innerReveal = {4, MatLength::Unit::Millimetres};
        options->matPanel()->setMatSpec(mat);
        options->matPanel()->setKeepProportions(true);
        options->move(300, 200);
        QVERIFY(!window->hintsShown());
        // The frame chosen: the second group, its second frame, at 50 %.
        FrameBrowser* browser = window->frameBrowser();
        // Frame groups are listed asynchronously, so the test waits until at least two are there.
        QTRY_VERIFY(browser->foldersBox()->count() >= 2);
        browser->foldersBox()->setCurrentIndex(1);
        // The handler is called straight after setting the index, so the model holds the second
        // group before its row count is checked.
        browser->FoldersCBxChange();
        QVERIFY(browser->model()->rowCount() >= 2);
        browser->setSelectedIndex(1);
        chosenGroup = browser->foldersBox()->currentText();
        chosenFrame = browser->selectedNameCaption();
        // Index 2 is the 50 % scale. It comes back as scaleIndex 2 after the restart.
        browser->frameSizeBox()->setCurrentIndex(2);
        // The window is closed inside the block and destroyed at its end, before the file is read.
        window->close();
    }
    const QByteArray stored = readFile(settingsFile());
    QVERIFY(stored.contains("<color>$00563412</color>"));
    QVERIFY(stored.contains("<color>clYellow</color>"));
    QVERIFY(stored.contains("<150dpi>False</150dpi>"));
    QVERIFY(stored.contains("Ann&apos;s &amp; &#931; photo.png</lastopened>"));

    auto window = start();
    // An empty message list shows every stored value converted back without complaint.
    QVERIFY(m_messages.isEmpty());
    QCOMPARE(window->openFileName(), photo);
    // A width of 17 shows that the stored photo was actually loaded, not just named.
    QCOMPARE(window->originalPhoto().width(), 17);
    QVERIFY(!action(*window, "HelpFlyoverHintsMenu")->isChecked());
    QVERIFY(!window->hintsShown());
    QVERIFY(action(*window, "Frames300dpi")->isChecked());
    QCOMPARE(window->dpiFolder(), QStringLiteral("300dpi"));
    QCOMPARE(window->pos(), QPoint(40, 50));
    QCOMPARE(window->size(), QSize(820, 610));
    QCOMPARE(window->findChild<QSplitter*>("PTSplitter1")->sizes().value(0), 333);
    TOptionsForm* options = window->optionsWindow();
    QCOMPARE(options->shadowDepth(), 9);
    QCOMPARE(options->shadowPosition(), 4);
    QCOMPARE(options->shadowGlyphIndex(), 27);
    QCOMPARE(options->shadowColor(), QColor(0x12, 0x34, 0x56));
    QCOMPARE(options->backgroundColor(), QColor(Qt::yellow));
    // The stored background also reaches the main view, not only the options form.
    QCOMPARE(window->mainView()->backgroundColor(), QColor(Qt::yellow));
    QCOMPARE(options->pos(), QPoint(300, 200));
    QVERIFY(options->isVisible());
    const MatSpec mat = options->matPanel()->matSpec();
    QCOMPARE(mat.width.value, 42.5);
    QCOMPARE(QColor(mat.colour.r, mat.colour.g, mat.colour.b), QColor(1, 2, 3));
    QCOMPARE(mat.innerReveal.value, 4.0);
    QVERIFY(options->matPanel()->keepProportions());
    FrameBrowser* browser = window->frameBrowser();
    // This is retried because the frame groups are listed asynchronously after the restart.
    QTRY_COMPARE(browser->foldersBox()->currentText(), chosenGroup);
    QCOMPARE(browser->selectedNameCaption(), chosenFrame);
    QCOMPARE(browser->scaleIndex(), 2);
}

void SettingsPersistenceTest::damagedFileStartsWithDefaultsAndIsKeptBeside_data()
{
    QTest::addColumn<QByteArray>("damaged");
    QTest::newRow("empty") << QByteArray();
    // The size is given explicitly so all 27 bytes, control bytes included, are copied.
    QTest::newRow("not XML") << QByteArray("\x01\x02 this is no settings file", 27);
    // This XML is cut off in the middle of a closing tag.
    QTest::newRow("cut short") << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<settings>\r\n"
                                             "  <defaults>\r\n    <view>\r\n      <showhints>False</showh");
}

void SettingsPersistenceTest::damagedFileStartsWithDefaultsAndIsKeptBeside()
{
    QFETCH(QByteArray, damaged);
    writeFile(settingsFile(), damaged);
    auto window = start();
    // Exactly one message is shown, and it names where the damaged file will be kept.
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages[0].text.contains(settingsFile() + ".bad"), qPrintable(m_messages[0].text));
    // The window is whole and on its defaults.
    QVERIFY(window->optionsWindow() && window->optionsWindow()->isVisible());
    QVERIFY(window->hintsShown());
    QVERIFY(action(*window, "Frames150dpi")->isChecked());
    // 5 is the default shadow depth.
    QCOMPARE(window->optionsWindow()->shadowDepth(), 5);
    // The damaged file stays as it was until the window closes.
    QCOMPARE(readFile(settingsFile()), damaged);  // untouched until the close

    window->close();
    window.reset();
    // Closing adds no second message.
    QCOMPARE(m_messages.size(), 1);
    // On close the damaged bytes move to settings.xml.bad, and a fresh file holding the defaults
    // takes their place.
    QCOMPARE(readFile(settingsFile() + ".bad"), damaged);
    QCOMPARE(ReadSetting(SettingsDocument::fromFile(settingsFile()).value(), "defaults\\view\\showhints", ""),
             QStringLiteral("True"));
}

void SettingsPersistenceTest::valuesThatDoNotConvertAreReportedOnce()
{
    // Good and bad values are mixed: width, depth and color do not convert; showhints, height and
    // direction do.
    writeFile(settingsFile(), "<settings><defaults><view><showhints>False</showhints></view>"
                              "<MWMainForm><width>wide</width><height>500</height></MWMainForm></defaults>"
                              "<shadow><depth>deep</depth><direction>3</direction></shadow>"
                              "<background><color>pinkish</color></background></settings>");
    auto window = start();
    // All three bad values are reported together in one message.
    QCOMPARE(m_messages.size(), 1);
    const QString text = m_messages[0].text;
    QVERIFY2(text.contains("'wide' is not a valid integer value") && text.contains("'deep'") &&
                 text.contains("'pinkish'"),
             qPrintable(text));
    // The bad ones keep their defaults, the good ones are applied.
    QCOMPARE(window->size(), QSize(677, 500));
    QCOMPARE(window->optionsWindow()->shadowDepth(), 5);
    QCOMPARE(window->optionsWindow()->shadowPosition(), 3);
    // pinkish falls back to the default white.
    QCOMPARE(window->optionsWindow()->backgroundColor(), QColor(Qt::white));
    QVERIFY(!window->hintsShown());
    QVERIFY(window->optionsWindow()->isVisible());
}

void SettingsPersistenceTest::recentFilesFollowWhatIsOpened()
{
    // The ini file also holds a Window section, which must survive the save, and one entry for a
    // file that does not exist.
    writeFile(optionsIni(), "[Window]\r\nState=2\r\n\r\n[RecentFiles]\r\nFile0=/nowhere/gone.jpg\r\n");
    QStringList photos;
    // Eleven photos, one more than the list holds, with widths 4 to 14 so each can be identified.
    for (int i = 0; i < 11; ++i)
        photos << writePhoto(QStringLiteral("p%1.png").arg(i), 4 + i, 3);
    QString dropped = writePhoto("dropped.png", 30, 3);
    // P5.png differs from p5.png only in letter case.
    const QString upper = writePhoto("P5.png", 50, 3);
    {
        auto window = start();
        // The missing file is dropped while the list is loaded, so the menu starts empty.
        QVERIFY(recentItems(*window).isEmpty());  // the gone file was dropped at load
        for (const QString& photo : photos) {
            m_openAnswers << photo;
            action(*window, "Open1")->trigger();
            QTRY_VERIFY(!window->openPending());
        QTRY_VERIFY(!window->openPending());
        }
        // The eleventh photo pushed the first one out.
        QStringList expected;
        // Newest first and at most ten entries, so photos[0] is gone.
        for (int i = 10; i >= 1; --i)
            expected << photos[i];
        QCOMPARE(recentItems(*window), expected);
        QVERIFY(window->fileMenuHandler()->ListSeparator()->isVisible());

        // Reopening the second entry loads it and moves it to the top.
        QMenu* file = window->findChild<QMenu*>("File1");
        const QList<QAction*> items = file->actions();
        // The separator plus 2 is the list's second entry, photos[9].
        items[items.indexOf(window->fileMenuHandler()->ListSeparator()) + 2]->trigger();
        QTRY_VERIFY(!window->openPending());
        QCOMPARE(window->openFileName(), photos[9]);
        QCOMPARE(window->originalPhoto().width(), 4 + 9);
        QCOMPARE(recentItems(*window).mid(0, 2), (QStringList{photos[9], photos[10]}));

        // The same file moves its entry; a photo whose name differs only in letter case is a
        // file of its own and an entry of its own.
        window->fileMenuHandler()->AddRecentFile(photos[5]);
        QCOMPARE(recentItems(*window).value(0), photos[5]);
        QCOMPARE(recentItems(*window).size(), 10);
        // A name differing only in case is a new entry. With the list full, the oldest entry
        // leaves.
        window->fileMenuHandler()->AddRecentFile(upper);
        QCOMPARE(recentItems(*window).mid(0, 2), (QStringList{upper, photos[5]}));

        // A dropped photo enters the list too.
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(dropped)});
        // The enter event comes before the drop, as in a real drag.
        QDragEnterEvent enter(QPoint(50, 80), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &enter);
        QDropEvent drop(QPointF(50, 80), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &drop);
        delete data;
        QCOMPARE(recentItems(*window).value(0), dropped);
        window->close();
    }
    const IniFile ini(optionsIni());
    // The Window section is kept as written when the recent list is saved.
    QCOMPARE(ini.readString("Window", "State"), QStringLiteral("2"));
    // Ten entries are saved as File0 to File9, newest in File0.
    QCOMPARE(ini.keys("RecentFiles").size(), 10);
    QCOMPARE(ini.readString("RecentFiles", "File0"), dropped);
    QCOMPARE(ini.readString("RecentFiles", "File1"), upper);
    QCOMPARE(ini.readString("RecentFiles", "File2"), photos[5]);

    // And the next run lists them again, in that order.
    auto window = start();
    QCOMPARE(recentItems(*window).mid(0, 3), (QStringList{dropped, upper, photos[5]}));
}

void SettingsPersistenceTest::missingRecentFileIsReportedAndDropped()
{
    const QString photo = writePhoto("soon gone.png", 6, 6);
    writeFile(optionsIni(), "[RecentFiles]\r\nFile0=" + photo.toUtf8() + "\r\n");
    auto window = start();
    QCOMPARE(recentItems(*window), QStringList{photo});
    // The photo is deleted only after it is listed, so the menu still offers it.
    QVERIFY(QFile::remove(photo));

    QMenu* file = window->findChild<QMenu*>("File1");
    // The last action in File1 is the only recent entry.
    file->actions().last()->trigger();
    QCOMPARE(m_messages.size(), 1);
    // Opening the missing entry gives one critical message with its path and removes it, leaving
    // the list empty and the separator hidden.
    QCOMPARE(m_messages[0].text, QStringLiteral("File %1 not found.").arg(photo));
    QCOMPARE(m_messages[0].icon, QMessageBox::Critical);
    QVERIFY(recentItems(*window).isEmpty());
    QVERIFY(!window->fileMenuHandler()->ListSeparator()->isVisible());
}

void SettingsPersistenceTest::commandLinePhotoComesAfterTheShowAndTheList()
{
    const QString last = writePhoto("last.png", 11, 5);
    const QString listed = writePhoto("listed.png", 12, 5);
    const QString argument = writePhoto("argument.png", 13, 5);
    // The settings name last as the last opened photo; the ini lists listed.
    writeFile(settingsFile(), "<settings><defaults><lastopened>" + last.toUtf8() + "</lastopened></defaults></settings>");
    writeFile(optionsIni(), "[RecentFiles]\r\nFile0=" + listed.toUtf8() + "\r\n");

    // The window is built by hand and not through start(), so commandStarted is spied on before
    // the show.
    auto window = std::make_unique<TMWMainForm>(m_desktop);
    QSignalSpy commands(window.get(), &TMWMainForm::commandStarted);
    window->setCommandLine({argument});
    // The stored last-opened name is already set before the show.
    QCOMPARE(window->openFileName(), last);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_VERIFY(!window->startUpPending());
    QVERIFY(!commands.isEmpty());
    // The first command run is the show handler's.
    QCOMPARE(commands.first().value(0).toString(), QStringLiteral("FormShow"));
    // Loaded after the show's photo, and after the list was read: both entries are there.
    QCOMPARE(window->originalPhoto().width(), 13);
    QCOMPARE(window->openFileName(), argument);
    // The argument is added on top of the list already read, so both entries appear.
    QCOMPARE(recentItems(*window), (QStringList{argument, listed}));
    QCOMPARE(window->fileMenuHandler()->CurrentFile(), argument);

    window->close();
    // After the close, the argument is the stored last-opened photo.
    QCOMPARE(ReadSetting(SettingsDocument::fromFile(settingsFile()).value(), "defaults\\lastopened", ""), argument);
}

void SettingsPersistenceTest::settingsThatCannotBeWrittenAreReportedAndTheWindowCloses()
{
    // A file where the settings folder should be: neither folder nor files can be made.
    writeFile(m_home.filePath("My Papers/QuillmoorQuillmoor Mountwell"), "in the way");
    auto window = start();
    // Nothing is reported at startup; the failure shows only when saving.
    QVERIFY(m_messages.isEmpty());
    QVERIFY(window->optionsWindow()->isVisible());
    window->close();
    // The window still closes when saving fails.
    QVERIFY(!window->isVisible());
    // Both files are reported, with the system's reason.
    QCOMPARE(m_messages.size(), 2);
    // Settings come first, then the ini file. Each message ends with the system's reason.
    QCOMPARE(m_messages[0].text, "Cannot create file \"" + settingsFile() + "\". Not a directory");
    QCOMPARE(m_messages[1].text, "Cannot create file \"" + optionsIni() + "\". Not a directory");
    // Destroying the window must not try the write again.
    window.reset();  // the list is not written a second time
    QCOMPARE(m_messages.size(), 2);
    // The file in the way is left unchanged.
    QCOMPARE(readFile(m_home.filePath("My Papers/QuillmoorQuillmoor Mountwell")), QByteArray("in the way"));
}

} // namespace mw

// QTEST_MAIN creates the application and runs the slots in declared order. The moc include is
// needed because Q_OBJECT is used in this .cpp file.
QTEST_MAIN(mw::SettingsPersistenceTest)
#include "settings_persistence_test.moc"
