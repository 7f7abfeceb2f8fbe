/*
 * Drives the main window through its menus, toolbar, keys and dialogs and checks what each command
 * changes, not only that its handler ran. Every test gets a new window in init, built on one
 * shared scripted desktop that records message boxes and opened URLs and answers them from the
 * test's fields; the window's file dialogs are replaced by closures fed from queued answers. The
 * commandStarted signal is recorded by a spy, so handlersRun lists the handler names in order.
 * Work that runs off the GUI thread (opening, framing, output, undo) is waited for through the
 * window's pending flags before anything is compared. Files the program reads live in a temporary
 * program folder shared by all tests, so tests that add files there remove them again.
 */
#include "fixture_library.h"
#include "support/photo_fixtures.h"
#include "support/scripted_desktop.h"

#include "framelib/ui/frame_browser.h"
#include "framelib/ui/frame_thumbnail_model.h"
#include "shell/about.h"
#include "shell/app.h"
#include "shell/icons.h"
#include "shell/image_view.h"
#include "shell/mw_main.h"
#include "workspace/ui/print_size_form.h"

#include "imaging/image_io.h"
#include "imaging/status.h"
#include "workspace/clipboard_formats.h"
#include "workspace/ui/color_combo_box.h"
#include "workspace/ui/options_form.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include <functional>
#include <memory>

namespace mw {

// Calls back on every paint of a widget.
class PaintWatcher : public QObject {
public:
    // Parented to the watched widget, so it is deleted with it unless the caller deletes it first.
    PaintWatcher(QWidget* widget, std::function<void()> onPaint) : QObject(widget), m_onPaint(std::move(onPaint))
    {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The callback runs before the widget paints, since the filter sees the event first.
        if (event->type() == QEvent::Paint)
            m_onPaint();
        // Never consumes the event, so the widget still paints normally.
        return false;
    }

private:
    std::function<void()> m_onPaint;
};

// Test slots run in declaration order, each between init and cleanup, so every one starts from a
// fresh first-run window.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startUpAndCloseOrder();
    void composition_data();
    void composition();
    void commandTable_data();
    void commandTable();
    void toolbarButtons_data();
    void toolbarButtons();
    void ctrlZActsWhileUndoIsHidden();
    void editMenuFollowsSelectionAndFraming();
    void selectionSizeAndCrop();
    void cropCancelledChangesNothing();
    void pasteFollowsClipboard();
    void copyThenPasteGivesOutputWithoutAlpha();
    void saveAs_data();
    void saveAs();
    void saveAsCancelledWritesNothing();
    void failedSaveTellsUserAndKeepsFile_data();
    void failedSaveTellsUserAndKeepsFile();
    void missingPhotoWarns();
    void undecodablePhotoKeepsPreviousPhoto();
    void revertReloadsLastOpenedAfterPaste();
    void backgroundColourReachesViewAndOutput();
    void hintGoesToStatusPanelWithOrWithoutPopups();
    void popUpHintsFollowFlyoverHints();
    void aboutBoxIsFreshEveryTime();
    void helpContentsOpensHelpFileOnlyWhenPresent();
    void exitRunsFormCloseOnce();
    void commandErrorShownInMessageBox();
    void iconsAreDrawnAtEveryScale();
    void badPhotoIsNotRememberedAndTheNextStartShowsTheSample();
    void firstShowListsTheFramesWithoutTheFocus();
    void sizePanelFollowsWhatTheViewShows();
    void shortcutsWorkAfterEveryMenuWasOpened();
    void editKeysActWhenTheMenuBarAlsoClaimsThem();

private:
    // A photo whose pixels tell their position, so a crop or a swap shows in the pixels.
    static Image photo(int w, int h, uint8_t seed = 0) { return mwtest::seededPositionImage(w, h, seed); }
    // Writes into the per-run temporary folder and returns the full path of the written file.
    QString writePhoto(const QString& name, const Image& image) { return mwtest::writePhoto(m_dir.path(), name, image); }
    TMWMainForm& window() { return *m_window; }
    // Looks the action up by object name; it yields null when no action has that name.
    QAction* action(const char* name) { return m_window->findChild<QAction*>(QString::fromLatin1(name)); }
    // Handler names from the commandStarted spy, oldest first, repeats kept.
    QStringList handlersRun() const;

    // Frames the loaded photo with the fixture library's frame and a drop shadow; returns what
    // the view shows afterwards.
    Image frameWithShadow();

    // Holds photos written by the tests and the fresh home folder used for settings.
    QTemporaryDir m_dir;
    QTemporaryDir m_program;  // the program folder: frame library, sample.jpg, help file
    // Created in init and destroyed in cleanup, so no window state carries from one test to the
    // next.
    std::unique_ptr<TMWMainForm> m_window;
    // Recreated per window, since it watches one window's signal.
    std::unique_ptr<QSignalSpy> m_commands;
    // Every message box the window asked the desktop to show, in order; cleared in init.
    QList<MessageRequest> m_messages;
    // The button every message box answers with; init sets it back to Ok, and crop tests set
    // Cancel to decline.
    QMessageBox::StandardButton m_answer = QMessageBox::Ok;
    QList<QUrl> m_opened;
    // Queue of file names the replaced Open dialog hands out, one per run.
    QStringList m_openDialogAnswers;
    // Empty means the Save dialog was dismissed; a value gives the path and the file-type index
    // chosen.
    std::optional<TMWMainForm::SaveChoice> m_saveAnswer;
    int m_saveDialogRuns = 0;
    int m_openDialogRuns = 0;
    // One desktop for every test and every window, including windows a test builds itself, so
    // handler changes made by a test must be undone before it ends.
    std::shared_ptr<test::ScriptedDesktop> m_desktop = std::make_shared<test::ScriptedDesktop>();
};

QStringList MainWindowTest::handlersRun() const
{
    // Argument 0 of each recorded emission is the handler's name.
    QStringList names;
    for (const QList<QVariant>& args : *m_commands)
        names << args.value(0).toString();
    return names;
}

Image MainWindowTest::frameWithShadow()
{
    // Waits rather than asserting, because QVERIFY returns from the function and cannot be used
    // where an Image must be returned; a failure shows later as a wrong picture.
    if (!QTest::qWaitFor([this] { return m_window->frameBrowser()->model()->rowCount() == 1; }, 5000))
        qWarning("the fixture library was not listed");
    // Row 0 is the only frame the fixture library holds, the "oak" frame written in initTestCase.
    m_window->frameBrowser()->setSelectedIndex(0);
    // Position 4 gives a shadow; in these tests it makes the framed picture 30 pixels wider and
    // taller, for example 40 x 30 becomes 70 x 60.
    m_window->optionsWindow()->setShadowPosition(4);
    // Refresh runs the framing, whose handler is SnapshotBtnClick.
    action("Refresh1")->trigger();
    // The framing runs on a thread of its own; the picture arrives when it is done.
    if (!QTest::qWaitFor([this] { return !m_window->framingPending(); }, 20000))
        qWarning("the framing did not finish");
    // Read only after framingPending clears, so this is the framed result rather than the picture
    // from before.
    return m_window->mainView()->image();
}

void MainWindowTest::initTestCase()
{
    // Qt's test mode points standard locations at test folders, keeping settings away from the
    // user's own.
    QStandardPaths::setTestModeEnabled(true);
    // Tests close windows, for example through Exit; without this the application would quit when
    // the last one closes.
    QApplication::setQuitOnLastWindowClosed(false);
    QVERIFY(m_dir.isValid());
    QVERIFY(m_program.isValid());
    // The tests never write beside the real executable.
    m_desktop->folder = m_program.path();
    // A single group "Wood" with one frame "oak" under 150dpi; tests rely on this for a row count
    // of 1, on the group name, and on 300dpi holding no group.
    mwtest::writeFrame(m_program.path() + "/frames/150dpi/Wood", "oak");
    // Records the request and answers with whatever button the current test chose.
    m_desktop->onMessage = [this](const MessageRequest& request) {
        m_messages << request;
        return m_answer;
    };
    // Records the URL and reports success, as if something on the desktop opened it.
    m_desktop->onOpenUrl = [this](const QUrl& url) {
        m_opened << url;
        return true;
    };
}

void MainWindowTest::init()
{
    // The fields shared with the desktop's callbacks are reset so a test sees only what its own
    // window did.
    m_messages.clear();
    m_opened.clear();
    m_openDialogAnswers.clear();
    m_saveAnswer.reset();
    m_saveDialogRuns = 0;
    m_openDialogRuns = 0;
    m_answer = QMessageBox::Ok;
    // An image left on the clipboard by an earlier test would enable Paste and change what the
    // window offers.
    QGuiApplication::clipboard()->clear();
    // Every window starts as a first run, with settings under a home of the test's own.
    mwtest::useFreshHome(m_dir.filePath("home"));

    m_window = std::make_unique<TMWMainForm>(m_desktop);
    // Each run takes the next queued answer; with the queue empty it answers with an empty name.
    m_window->setOpenDialog([this](QWidget*, const QString&) {
        ++m_openDialogRuns;
        return m_openDialogAnswers.isEmpty() ? QString() : m_openDialogAnswers.takeFirst();
    });
    // The image argument is ignored; the answer is whatever the test put in m_saveAnswer.
    m_window->setSaveDialog([this](QWidget*, const QString&, const Image&) {
        ++m_saveDialogRuns;
        return m_saveAnswer;
    });
    // Started before show, so the handlers run during showing and activating are recorded too.
    m_commands = std::make_unique<QSignalSpy>(m_window.get(), &TMWMainForm::commandStarted);
    m_window->show();
    m_window->activateWindow();
    // Shortcuts only reach a window that is active, so the tests wait for that before sending
    // keys.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // The start-up load finishes asynchronously; tests start only once it is done.
    QTRY_VERIFY(!m_window->startUpPending());
}

void MainWindowTest::cleanup()
{
    // The spy goes first because it watches a signal of the window destroyed next.
    m_commands.reset();
    m_window.reset();
}

// ---------------------------------------------------------------------------------------------

void MainWindowTest::startUpAndCloseOrder()
{
    // A window of its own, watched from before it is first shown.
    const QString sample = m_desktop->programFolder() + "sample.jpg";
    // Clears any sample left by an earlier test so the copy below cannot fail on an existing file.
    QFile::remove(sample);
    QVERIFY(QFile::copy(writePhoto("sample-src.jpg", photo(32, 24)), sample));
    // A 21 x 13 photo, so the width tells it apart from the 32 x 24 sample.
    const QString argument = writePhoto("argument.png", photo(21, 13, 6));

    // Built without the fixture's dialog closures and spy, so its start-up is seen from the very
    // beginning.
    TMWMainForm fresh(m_desktop);
    fresh.setCommandLine({argument});
    QSignalSpy spy(&fresh, &TMWMainForm::commandStarted);
    // The settings folder is created when the window is constructed, before it is shown.
    QVERIFY(QDir(fresh.settingsFolder()).exists());
    QVERIFY(fresh.settingsFolder().endsWith("/QuillmoorQuillmoor Mountwell/"));
    // The options window appears only with the first show, not at construction.
    QVERIFY(!fresh.optionsWindow()->isVisible());

    // The window is painted before the photos of the start are decoded.
    bool paintedWithoutPhoto = false, painted = false;
    // Only the first paint is judged: the photo must still be empty then, proving the window
    // appeared before decoding finished.
    auto* watcher = new PaintWatcher(fresh.mainView(), [&] {
        if (!painted)
            paintedWithoutPhoto = fresh.originalPhoto().isEmpty();
        painted = true;
    });
    fresh.show();
    fresh.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&fresh));
    QTRY_VERIFY(!fresh.startUpPending());
    QVERIFY(painted);
    QVERIFY(paintedWithoutPhoto);
    // Removes the filter so its callback, which refers to locals, stops before the window closes.
    delete watcher;
    QVERIFY(fresh.optionsWindow()->isVisible());
    // The photo named on the command line replaces the last-opened one loaded at show.
    QCOMPARE(fresh.originalPhoto().width(), 21);
    QCOMPARE(fresh.openFileName(), argument);
    fresh.close();
    // The sample is removed so later tests and new windows do not find it in the shared program
    // folder.
    QFile::remove(sample);

    QStringList order;
    // Only the form-level handlers are kept; command handlers would hide the order of show,
    // activate and close.
    for (const QList<QVariant>& args : spy)
        if (args.value(0).toString().startsWith("Form"))
            order << args.value(0).toString();
    // Activation may run several times; only the first position of each name matters.
    order.removeDuplicates();
    QCOMPARE(order, (QStringList{"FormShow", "FormActivate", "FormClose"}));
    // Closing the main window also hides the options window it showed.
    QVERIFY(!fresh.optionsWindow()->isVisible());
}

// Each row names an object the window must hold and the class it must be or derive from.
void MainWindowTest::composition_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::newRow("CoolBar1") << "CoolBar1" << "QToolBar";
    QTest::newRow("ToolBar1") << "ToolBar1" << "QToolBar";
    QTest::newRow("PTSplitter1") << "PTSplitter1" << "QSplitter";
    QTest::newRow("IEV") << "IEV" << "mw::ImageView";
    QTest::newRow("Panel1") << "Panel1" << "QWidget";
    QTest::newRow("FoldersCBx") << "FoldersCBx" << "QComboBox";
    QTest::newRow("UpDown1") << "UpDown1" << "mw::UpDownArrows";
    QTest::newRow("Label1") << "Label1" << "QLabel";
    QTest::newRow("FrameSizeCBx") << "FrameSizeCBx" << "QComboBox";
    QTest::newRow("ImageEnMView1") << "ImageEnMView1" << "QWidget";
    QTest::newRow("FrameThumbs") << "FrameThumbs" << "QListView";
    QTest::newRow("StatusBar") << "StatusBar" << "QStatusBar";
    QTest::newRow("MainMenu1") << "MainMenu1" << "QMenuBar";
    // Class names in the mw namespace are given with their namespace, as the meta-object reports
    // them.
    QTest::newRow("OptionsForm") << "OptionsForm" << "mw::TOptionsForm";
}

void MainWindowTest::composition()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QObject* control = window().findChild<QObject*>(name);
    QVERIFY2(control, qPrintable(name));
    // inherits() compares meta-object class names, so a kind also matches a subclass; on failure
    // the actual class name is printed.
    QVERIFY2(control->inherits(kind.toLatin1()), control->metaObject()->className());

    if (name == "PTSplitter1") {
        auto* splitter = static_cast<QSplitter*>(control);
        QCOMPARE(splitter->widget(0)->minimumWidth(), 200);
        QCOMPARE(splitter->widget(1)->minimumWidth(), 160);
        QCOMPARE(splitter->widget(0)->objectName(), QStringLiteral("PTSplitter1_pane1"));
        QCOMPARE(splitter->widget(1)->objectName(), QStringLiteral("PTSplitter1_pane2"));
        // Dragging the splitter far left stops at the left pane's minimum.
        splitter->setSizes({10, 2000});
        // Asking for 10 pixels on the left is raised to the left pane's 200-pixel minimum.
        QCOMPARE(splitter->sizes().value(0), 200);
    } else if (name == "FrameSizeCBx") {
        auto* box = static_cast<QComboBox*>(control);
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        QCOMPARE(items, (QStringList{"100%", "75%", "50%", "25%"}));
        // Index 0 is 100%, so frames start unscaled.
        QCOMPARE(box->currentIndex(), 0);
        QCOMPARE(box->statusTip(), QStringLiteral("Resize frame objects down by this much"));
    } else if (name == "Label1") {
        QCOMPARE(static_cast<QLabel*>(control)->text(), QStringLiteral("Scale By:"));
    } else if (name == "UpDown1") {
        // The first listing (one group in the fixture library) set the range.
        auto* arrows = static_cast<UpDownArrows*>(control);
        QCOMPARE(arrows->minimum(), 0);
        // With a single group, 0 is both the lowest and the highest position.
        QCOMPARE(arrows->maximum(), 0);
        QCOMPARE(arrows->position(), 0);
    } else if (name == "FrameThumbs") {
        auto* thumbs = static_cast<QListView*>(control);
        QCOMPARE(thumbs->viewMode(), QListView::IconMode);
        // Icon mode with an 85 x 85 grid cell.
        QCOMPARE(thumbs->gridSize(), QSize(85, 85));
    } else if (name == "OptionsForm") {
        // Shown with the main window at every start.
        QTRY_VERIFY(static_cast<QWidget*>(control)->isVisible());
    }
}

// One row per menu command: object name, owning menu, caption, shortcut, whether it has an icon,
// and the handler it must start.
void MainWindowTest::commandTable_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<bool>("hasIcon");
    QTest::addColumn<QString>("handler");
    // An empty key sequence marks a command without a shortcut; those are triggered directly.
    const QKeySequence none;
    QTest::newRow("Open") << "Open1" << "File1" << "Open..." << QKeySequence("Ctrl+O") << true << "Open1Click";
    QTest::newRow("Save As") << "SaveAsMenu" << "File1" << "Save As..." << QKeySequence("Ctrl+S") << true << "SaveAsMenuClick";
    QTest::newRow("Print") << "Print1" << "File1" << "Print..." << QKeySequence("Ctrl+P") << false << "Print1Click";
    QTest::newRow("Print Preview") << "PrintPreview1" << "File1" << "Print Preview..." << none << false
                                   << "PrintPreview1Click";
    QTest::newRow("Revert") << "Revert1" << "File1" << "Revert Image..." << none << false << "Revert1Click";
    QTest::newRow("New Frame") << "NewFrameFromPicture1" << "File1" << "New Frame from Picture..." << none << false
                               << "NewFrameFromPicture1Click";
    QTest::newRow("Exit") << "Exit1" << "File1" << "Exit" << QKeySequence("Ctrl+X") << true << "Exit1Click";
    QTest::newRow("Undo") << "UndoMenu" << "Edit1" << "Undo" << QKeySequence("Ctrl+Z") << true << "UndoMenuClick";
    QTest::newRow("Crop") << "CropMenu" << "Edit1" << "Crop..." << none << false << "CropMenuClick";
    QTest::newRow("Copy") << "CopyMenu" << "Edit1" << "Copy" << QKeySequence("Ctrl+C") << true << "CopyMenuClick";
    QTest::newRow("Paste") << "PasteMenu" << "Edit1" << "Paste" << QKeySequence("Ctrl+V") << true << "PasteMenuClick";
    QTest::newRow("View Options") << "ViewOptions1" << "View1" << "View Options..." << none << false << "ViewOptions1Click";
    QTest::newRow("Inset Settings") << "InsetSettings1" << "View1" << "Inset Settings..." << none << false << "InsetSettings1Click";
    QTest::newRow("Actual Pixels") << "ActualPixels1" << "View1" << "Actual Pixels" << QKeySequence("Ctrl+1") << false
                                   << "ActualPixels1Click";
    QTest::newRow("Fit in Window") << "FitInWindow1" << "View1" << "Fit in Window" << QKeySequence("Ctrl+0") << false
                                   << "FitInWindow1Click";
    QTest::newRow("Mat") << "ViewMat1" << "View1" << "Mat..." << none << false << "ViewMat1Click";
    QTest::newRow("Print Size") << "PrintSize1" << "View1" << "Print Size..." << none << false << "PrintSize1Click";
    QTest::newRow("150 DPI") << "Frames150dpi" << "FrameImages1" << "150 DPI" << none << false << "Frames150dpiClick";
    // Both DPI items are expected to start the same handler name.
    QTest::newRow("300 DPI") << "Frames300dpi" << "FrameImages1" << "300 DPI" << none << false << "Frames150dpiClick";
    QTest::newRow("Refresh") << "Refresh1" << "View1" << "Refresh" << QKeySequence("F5") << false << "SnapshotBtnClick";
    QTest::newRow("Help Contents") << "HelpContents1" << "Help1" << "Help Contents" << QKeySequence("F1") << false << "HelpContents1Click";
    QTest::newRow("Flyover Hints") << "HelpFlyoverHintsMenu" << "Help1" << "Flyover Hints" << none << false << "HelpFlyoverHintsMenuClick";
    QTest::newRow("About") << "About1" << "Help1" << "About..." << none << false << "About1Click";
}

void MainWindowTest::commandTable()
{
    QFETCH(QString, item);
    QFETCH(QString, menu);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);
    QFETCH(bool, hasIcon);
    QFETCH(QString, handler);

    QAction* a = window().findChild<QAction*>(item);
    QVERIFY2(a, qPrintable(item));
    QCOMPARE(a->text(), caption);
    // An empty expected sequence also checks the item has no shortcut at all.
    QCOMPARE(a->shortcut(), shortcut);
    QCOMPARE(!a->icon().isNull(), hasIcon);
    auto* owner = window().findChild<QMenu*>(menu);
    QVERIFY(owner);
    // The action must be listed in the named menu, not only exist on the window.
    QVERIFY(owner->actions().contains(a));
    // Undo is the only hidden item; it is still reached through its key.
    QCOMPARE(a->isVisible(), item != "UndoMenu");

    // Modal windows (About, Inset Values) are closed as soon as they are up, and noted.
    QStringList modals;
    // Polls every 10 ms and closes whatever modal window is up, recording its class, so commands
    // that open a modal dialog return to the test.
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&modals] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modals << modal->metaObject()->className();
            modal->close();
        }
    });
    closer.start(10);

    // Every command gets something to act on: a photo, a frame selected, a picture to paste.
    const QString photoPath = writePhoto("table.png", photo(20, 20));
    // Opened directly, bypassing the Open dialog, so the Open row counts only its own dialog run.
    window().FileMenuHandlerOpen(photoPath);
    QTRY_VERIFY(!window().openPending());
    QTRY_COMPARE(window().frameBrowser()->model()->rowCount(), 1);
    window().frameBrowser()->setSelectedIndex(0);
    // Shadow off, so a later framing in the Undo row can add one and be undone.
    window().optionsWindow()->setShadowPosition(0);
    const bool hintsBefore = window().hintsShown();
    const QString help = m_desktop->programFolder() + "mountwell.chm";
    if (item == "CropMenu") {
        // A selection plus the Edit menu refresh are needed before Crop is enabled.
        window().mainView()->setSelection(SelectionRect{1, 1, 5, 5});
        window().Edit1Click();
    } else if (item == "PasteMenu") {
        QGuiApplication::clipboard()->setMimeData(mimeDataForImage(photo(3, 3)));
    } else if (item == "Revert1") {
        QGuiApplication::clipboard()->setMimeData(mimeDataForImage(photo(3, 3)));
        // Paste first, so Revert has a change to undo: the 3-pixel-wide paste should give way to
        // the 20-pixel-wide opened photo.
        window().PasteMenuClick();
        QCOMPARE(window().originalPhoto().width(), 3);
    } else if (item == "ViewOptions1") {
        // The options window is shown at every start; hiding it lets the row check that the
        // command shows it again.
        window().optionsWindow()->hide();
    } else if (item == "FitInWindow1") {
        // Zoomed to 4 so Fit in Window has a zoom to clear.
        window().mainView()->setZoom(4.0);
        QVERIFY(window().mainView()->zoomed());
    } else if (item == "Frames150dpi") {
        // Switch to 300 DPI first, so choosing 150 DPI is a real change.
        window().findChild<QAction*>("Frames300dpi")->trigger();
        QCOMPARE(window().dpiFolder(), QStringLiteral("300dpi"));
    } else if (item == "HelpContents1") {
        QFile chm(help);
        // An empty help file, so Help Contents has a file to open.
        QVERIFY(chm.open(QIODevice::WriteOnly));
    }

    if (!shortcut.isEmpty()) {
        // Rows with a shortcut go through the key, which also proves the shortcut reaches the
        // command.
        QTest::keySequence(&window(), shortcut);
    } else {
        a->trigger();
    }
    // Undo is excused here: with nothing to undo its handler does not run, which the Undo branch
    // below checks.
    QVERIFY2(handlersRun().contains(handler) || item == "UndoMenu", qPrintable(handlersRun().join(',')));
    // A command may start work on another thread; all three kinds are waited for before effects
    // are compared.
    QTRY_VERIFY(!window().openPending());
    QTRY_VERIFY(!window().framingPending());
    QTRY_VERIFY(!window().outputPending());

    // What each command did, not only that it ran.
    if (item == "Open1") {
        QCOMPARE(m_openDialogRuns, 1);
    } else if (item == "SaveAsMenu") {
        QCOMPARE(m_saveDialogRuns, 1);
    } else if (item == "Print1") {
        QCOMPARE(modals, QStringList{"QPrintDialog"});
    } else if (item == "PrintPreview1") {
        QCOMPARE(modals, QStringList{"QPrintPreviewDialog"});
    } else if (item == "Revert1") {
        QCOMPARE(window().originalPhoto().width(), 20);
    } else if (item == "Exit1") {
        QVERIFY(!window().isVisible());
    } else if (item == "UndoMenu") {
        // Reached through the Edit menu's refresh; with nothing to undo the item does not act.
        QVERIFY(handlersRun().contains("Edit1Click"));
        QVERIFY(!handlersRun().contains(handler));
        // Frames with a shadow so there is a step to undo; the shortcut then acts although the
        // item stays hidden.
        const Image shadowed = frameWithShadow();
        QTest::keySequence(&window(), shortcut);
        QVERIFY(handlersRun().contains(handler));
        QTRY_VERIFY(!window().undoPending());
        QCOMPARE(window().mainView()->image().width(), 20);
        // The 20-pixel photo framed with shadow position 4 is 50 wide; Undo brings it back to 20.
        QCOMPARE(shadowed.width(), 20 + 30);
    } else if (item == "CropMenu") {
        // Crop asks first; m_answer is Ok, so it goes ahead and the 1..5 selection leaves a photo
        // 5 pixels wide.
        QCOMPARE(m_messages.value(0).text, PhotoDocument::cropConfirmationText());
        QCOMPARE(window().originalPhoto().width(), 5);
    } else if (item == "CopyMenu") {
        QVERIFY(mimeOffersImage(QGuiApplication::clipboard()->mimeData()));
    } else if (item == "PasteMenu") {
        QCOMPARE(window().originalPhoto().width(), 3);
    } else if (item == "ViewOptions1") {
        QVERIFY(window().optionsWindow()->isVisible());
    } else if (item == "ViewMat1") {
        QVERIFY(window().optionsWindow()->matWindow()->isVisible());
        // Hidden so the still-visible window does not linger into later steps.
        window().optionsWindow()->matWindow()->hide();
    } else if (item == "PrintSize1") {
        QVERIFY(window().printSizeWindow()->isVisible());
        window().printSizeWindow()->hide();
    } else if (item == "ActualPixels1") {
        // The 20 x 20 photo fits at 100 % already.
        QCOMPARE(window().mainView()->displayScale(), 1.0);
    } else if (item == "FitInWindow1") {
        QVERIFY(!window().mainView()->zoomed());
    } else if (item == "InsetSettings1") {
        QCOMPARE(modals, QStringList{"mw::TInsetForm"});
    } else if (item == "NewFrameFromPicture1") {
        QCOMPARE(modals, QStringList{"mw::TNewFrameForm"});
    } else if (item == "Frames150dpi" || item == "Frames300dpi") {
        const bool is300 = item == "Frames300dpi";
        QCOMPARE(window().dpiFolder(), is300 ? QStringLiteral("300dpi") : QStringLiteral("150dpi"));
        // The fixture has no 300dpi folder, so the group box shows its not-found text; 150dpi
        // lists "Wood".
        QCOMPARE(window().foldersBox()->currentText(), is300 ? QStringLiteral("Frame group not found.") : QStringLiteral("Wood"));
    } else if (item == "Refresh1") {
        QVERIFY(window().frameApplied());
        // Framing produced a picture different from the original photo.
        QVERIFY(!(window().mainView()->image() == window().originalPhoto()));
    } else if (item == "HelpContents1") {
        // Removed before comparing, so a failed comparison does not leave a help file in the
        // shared program folder for later tests.
        QFile::remove(help);
        QCOMPARE(m_opened, (QList<QUrl>{QUrl::fromLocalFile(help)}));
    } else if (item == "HelpFlyoverHintsMenu") {
        QCOMPARE(window().hintsShown(), !hintsBefore);
    } else if (item == "About1") {
        QCOMPARE(modals, QStringList{"mw::TAboutBox"});
    } else {
        // Every row must have an effect checked; a new row without one fails here.
        QFAIL(qPrintable("no effect checked for " + item));
    }
}

// Each toolbar button: its tooltip text and the handler it must start.
void MainWindowTest::toolbarButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("handler");
    QTest::newRow("Open") << "OpenBtn" << "Open an image to process" << "Open1Click";
    QTest::newRow("Save") << "SaveBtn" << "Save the new image." << "SaveAsMenuClick";
    QTest::newRow("Copy") << "CopyBtn" << "Copy result to clipboard" << "CopyMenuClick";
    QTest::newRow("Paste") << "PasteBtn" << "Paste a new image from the clipboard" << "PasteMenuClick";
    QTest::newRow("Snapshot") << "SnapshotBtn" << "Take a snapshot of the current result" << "SnapshotBtnClick";
}

void MainWindowTest::toolbarButtons()
{
    QFETCH(QString, button);
    QFETCH(QString, hint);
    QFETCH(QString, handler);
    auto* coolBar = window().findChild<QToolBar*>("CoolBar1");
    QVERIFY(coolBar);
    auto* b = coolBar->findChild<QToolButton*>(button);
    QVERIFY(b);
    QCOMPARE(b->toolTip(), hint);
    QVERIFY(!b->icon().isNull());
    // Paste is enabled only with a picture on the clipboard.
    QGuiApplication::clipboard()->setMimeData(mimeDataForImage(photo(4, 4)));
    // The Edit menu refresh reads the clipboard, which enables Paste and its button before the
    // click.
    window().UpdateEditMenu();
    QTest::mouseClick(b, Qt::LeftButton);
    QVERIFY2(handlersRun().contains(handler), qPrintable(handlersRun().join(',')));
}

void MainWindowTest::ctrlZActsWhileUndoIsHidden()
{
    const QString first = writePhoto("first.png", photo(60, 40));
    window().LoadPhoto(first);
    // The picture the shadow is added to: the same framing without a shadow.
    m_window->optionsWindow()->setShadowPosition(0);
    // Called here to wait for the frame listing and select the frame; its shadow is taken off
    // again by the refresh with position 0 below.
    frameWithShadow();
    m_window->optionsWindow()->setShadowPosition(0);
    action("Refresh1")->trigger();
    QTRY_VERIFY(!window().framingPending());
    QTRY_VERIFY(!window().outputPending());
    const Image beforeShadow = window().mainView()->image();
    // Without a shadow the fixture frame keeps the 60-pixel width; with position 4 it becomes 90.
    QCOMPARE(beforeShadow.width(), 60);
    const Image framed = frameWithShadow();
    QCOMPARE(framed.width(), 60 + 30);
    QVERIFY(!action("UndoMenu")->isVisible());

    // The key reaches Undo although the item is hidden.
    QTest::keyClick(&window(), Qt::Key_Z, Qt::ControlModifier);
    QTRY_VERIFY(!window().undoPending());
    QCOMPARE(window().mainView()->image(), beforeShadow);
    // The step stays: a second Undo shows the same picture again.
    QTest::keyClick(&window(), Qt::Key_Z, Qt::ControlModifier);
    QTRY_VERIFY(!window().undoPending());
    QCOMPARE(window().mainView()->image(), beforeShadow);

    // A new photo clears the step, so Undo cannot put the old framed picture over it.
    const Image secondPhoto = photo(12, 9, 3);
    window().LoadPhoto(writePhoto("second.png", secondPhoto));
    QTest::keyClick(&window(), Qt::Key_Z, Qt::ControlModifier);
    QTRY_VERIFY(!window().undoPending());
    QCOMPARE(window().mainView()->image(), secondPhoto);
    // Loading cleared the undo step, so nothing is left to undo.
    QVERIFY(!window().undoEnabled());
}

void MainWindowTest::editMenuFollowsSelectionAndFraming()
{
    window().LoadPhoto(writePhoto("p.png", photo(40, 30)));
    QAction* crop = action("CropMenu");
    QAction* copy = action("CopyMenu");

    // The Edit menu refresh sets enabled states from the current selection and framing.
    window().Edit1Click();
    QVERIFY(!crop->isEnabled());
    QVERIFY(copy->isEnabled());
    QVERIFY(!window().undoEnabled());
    // With an unframed photo the mouse draws a selection.
    QCOMPARE(window().mainView()->mouseInteraction(), ImageView::MouseInteraction::Select);

    window().mainView()->setSelection(SelectionRect{2, 3, 10, 12});
    window().Edit1Click();
    QVERIFY(crop->isEnabled());

    // Framing with a shadow: selection gone, mouse without effect, Undo available.
    frameWithShadow();
    QVERIFY(!window().mainView()->hasSelection());
    window().Edit1Click();
    QVERIFY(!crop->isEnabled());
    QVERIFY(window().undoEnabled());
    QVERIFY(copy->isEnabled());
    QCOMPARE(window().mainView()->mouseInteraction(), ImageView::MouseInteraction::None);
    // The size panel shows pixels and then a print size after two spaces and a parenthesis; only
    // the pixel part is compared.
    QCOMPARE(window().statusPanelText(0).section(QStringLiteral("  ("), 0, 0), QStringLiteral("70x60"));

    // Loading a photo turns selection back on.
    window().LoadPhoto(writePhoto("q.png", photo(16, 16)));
    window().Edit1Click();
    QCOMPARE(window().mainView()->mouseInteraction(), ImageView::MouseInteraction::Select);
    QVERIFY(!window().undoEnabled());
}

void MainWindowTest::selectionSizeAndCrop()
{
    const Image source = photo(200, 120);
    window().LoadPhoto(writePhoto("big.png", source));
    window().mainView()->setSelection(SelectionRect{10, 20, 109, 69});
    // The panel shows the corner difference: 109 - 10 = 99 and 69 - 20 = 49.
    QCOMPARE(window().statusPanelText(0), QStringLiteral("99x49"));

    m_answer = QMessageBox::Ok;
    window().Edit1Click();
    // m_answer is Ok, so the confirmation below is accepted.
    action("CropMenu")->trigger();
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages[0].text, QStringLiteral("Would you like to use the selected area as your picture now?\r\n"
                                                 "NOTE: Your original image will remain untouched."));
    QCOMPARE(m_messages[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(m_messages[0].title, QStringLiteral("QM Mountwell"));
    // The crop keeps both corners: columns 10 to 109 are 100 pixels, rows 20 to 69 are 50, as the
    // corner pixel checks show.
    QCOMPARE(window().originalPhoto().width(), 100);
    QCOMPARE(window().originalPhoto().height(), 50);
    QCOMPARE(window().originalPhoto().pixel(0, 0), source.pixel(10, 20));
    QCOMPARE(window().originalPhoto().pixel(99, 49), source.pixel(109, 69));
    QCOMPARE(window().mainView()->image().width(), 100);
    // The selection goes once it has been used for the crop.
    QVERIFY(!window().mainView()->hasSelection());
}

void MainWindowTest::cropCancelledChangesNothing()
{
    const Image source = photo(60, 40);
    window().LoadPhoto(writePhoto("c.png", source));
    window().mainView()->setSelection(SelectionRect{5, 5, 20, 20});
    // The confirmation is declined, so photo and selection must stay as they were.
    m_answer = QMessageBox::Cancel;
    window().Edit1Click();
    action("CropMenu")->trigger();
    QCOMPARE(window().originalPhoto(), source);
    QVERIFY(window().mainView()->hasSelection());
}

void MainWindowTest::pasteFollowsClipboard()
{
    QAction* paste = action("PasteMenu");
    auto* pasteBtn = window().findChild<QToolButton*>("PasteBtn");
    // With an empty clipboard both the menu item and the button are off.
    QGuiApplication::clipboard()->clear();
    window().Edit1Click();
    QVERIFY(!paste->isEnabled());
    QVERIFY(!pasteBtn->isEnabled());

    const Image picture = photo(9, 7, 5);
    QGuiApplication::clipboard()->setMimeData(mimeDataForImage(picture));
    // Pasting through its key; the refresh that runs then also enables the item and the button.
    QTest::keyClick(&window(), Qt::Key_V, Qt::ControlModifier);
    QVERIFY(paste->isEnabled());
    QVERIFY(pasteBtn->isEnabled());
    QCOMPARE(window().originalPhoto(), picture);
    QCOMPARE(window().mainView()->image(), picture);
    // A pasted picture replaces the photo unframed.
    QVERIFY(!window().frameApplied());
}

void MainWindowTest::copyThenPasteGivesOutputWithoutAlpha()
{
    // One opaque and one fully transparent pixel: the output puts the background colour under
    // the transparent one and has no alpha channel.
    Image shown(2, 1, true);
    // Alpha 255 is fully opaque and alpha 0 fully transparent.
    shown.setPixel(0, 0, Rgba{10, 20, 30, 255});
    shown.setPixel(1, 0, Rgba{200, 100, 50, 0});
    window().LoadPhoto(writePhoto("alpha.png", shown));
    QVERIFY(window().mainView()->image().hasAlpha());

    QTest::keyClick(&window(), Qt::Key_C, Qt::ControlModifier);
    // Copy renders its output on another thread; Paste must wait until the clipboard holds it.
    QTRY_VERIFY(!window().outputPending());
    QTest::keyClick(&window(), Qt::Key_V, Qt::ControlModifier);
    const Image& pasted = window().originalPhoto();
    QCOMPARE(pasted.width(), 2);
    QVERIFY(!pasted.hasAlpha());
    QCOMPARE(pasted.pixel(0, 0), (Rgba{10, 20, 30, 255}));
    // Under fresh settings the background is white, so the transparent pixel becomes opaque white.
    QCOMPARE(pasted.pixel(1, 0), (Rgba{255, 255, 255, 255}));
}

// Each row: the name typed in the dialog, the file-type index chosen, the file expected on disk,
// and the first bytes of that file's format.
void MainWindowTest::saveAs_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("magic");
    // No extension typed: JPEG, index 0, supplies ".jpg".
    QTest::newRow("no extension, JPEG selected") << "result" << 0 << "result.jpg" << QByteArray("\xFF\xD8");
    // A typed extension wins over the selected type: PNG bytes under JPEG index 0.
    QTest::newRow(".png typed, JPEG selected") << "result.png" << 0 << "result.png" << QByteArray("\x89PNG");
    QTest::newRow("no extension, PNG selected") << "shot" << 4 << "shot.png" << QByteArray("\x89PNG");
    // An upper-case extension is recognised and kept as typed.
    QTest::newRow("upper-case extension") << "LOUD.BMP" << 0 << "LOUD.BMP" << QByteArray("BM");
}

void MainWindowTest::saveAs()
{
    QFETCH(QString, typed);
    QFETCH(int, typeIndex);
    QFETCH(QString, written);
    QFETCH(QByteArray, magic);
    QTemporaryDir out;
    window().LoadPhoto(writePhoto("s.png", photo(24, 16)));
    // The Save dialog will answer with this path and type index.
    m_saveAnswer = TMWMainForm::SaveChoice{out.filePath(typed), typeIndex};
    QTest::keyClick(&window(), Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY(!window().outputPending());
    QCOMPARE(m_saveDialogRuns, 1);
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.value(0).text));
    QFile file(out.filePath(written));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    QVERIFY(file.readAll().startsWith(magic));
    // Exactly one file, so the type's extension is not added on top of a typed one.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files).size(), 1);
}

void MainWindowTest::saveAsCancelledWritesNothing()
{
    QTemporaryDir out;
    window().LoadPhoto(writePhoto("s.png", photo(24, 16)));
    // No answer stands for a dismissed Save dialog.
    m_saveAnswer.reset();
    action("SaveAsMenu")->trigger();
    QTRY_VERIFY(!window().outputPending());
    QCOMPARE(m_saveDialogRuns, 1);
    // Nothing may be written into the fresh folder after a dismissed dialog.
    QVERIFY(QDir(out.path()).entryList(QDir::Files).isEmpty());
    QVERIFY(m_messages.isEmpty());
}

void MainWindowTest::failedSaveTellsUserAndKeepsFile_data()
{
    QTest::addColumn<QString>("target");
    // A type with no image writer; an existing file of that name must survive the failed save.
    QTest::newRow("extension without a writer") << "keep.wmf";
    QTest::newRow("folder that does not exist") << "missing/out.png";
}

void MainWindowTest::failedSaveTellsUserAndKeepsFile()
{
    QFETCH(QString, target);
    QTemporaryDir out;
    const QString path = out.filePath(target);
    // For "keep.wmf" the folder exists and the name has no slash, so the old file is written; for
    // "missing/out.png" mkpath creates "missing", and the rmdir below removes it again so the save
    // has no folder.
    const bool preExisting = QDir().mkpath(QFileInfo(path).absolutePath()) && !target.contains('/');
    if (preExisting) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("precious");
    } else {
        QDir(out.path()).rmdir("missing");
    }
    window().LoadPhoto(writePhoto("s.png", photo(24, 16)));
    m_saveAnswer = TMWMainForm::SaveChoice{path, 0};
    action("SaveAsMenu")->trigger();
    QTRY_VERIFY(!window().outputPending());
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(!m_messages[0].text.isEmpty());
    // A single OK button, matching the error box used for command failures.
    QCOMPARE(m_messages[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    if (preExisting) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("precious"));
    } else {
        QVERIFY(!QFileInfo::exists(path));
    }
}

void MainWindowTest::missingPhotoWarns()
{
    const Image current = photo(10, 10);
    window().LoadPhoto(writePhoto("here.png", current));
    const QString missing = m_dir.filePath("nowhere.jpg");
    // The Open dialog's queued answer, a file that does not exist.
    m_openDialogAnswers << missing;
    action("Open1")->trigger();
    QTRY_VERIFY(!window().openPending());
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages[0].text, QStringLiteral("Cannot find file: ") + missing);
    QCOMPARE(m_messages[0].icon, QMessageBox::Warning);
    // A failed open leaves the current photo in place.
    QCOMPARE(window().originalPhoto(), current);
}

void MainWindowTest::undecodablePhotoKeepsPreviousPhoto()
{
    const Image current = photo(10, 10);
    window().LoadPhoto(writePhoto("good.png", current));
    window().mainView()->setSelection(SelectionRect{1, 1, 4, 4});
    const QString bad = m_dir.filePath("broken.png");
    {
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A file that starts like a PNG but holds no picture, so decoding fails after the type is
        // recognised.
        f.write("\x89PNG\r\n\x1a\n this is no picture");
    }
    window().LoadPhoto(bad);
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages[0].text.startsWith(QStringLiteral("Cannot read image: ") + bad), qPrintable(m_messages[0].text));
    // The message goes on past the path, so the decoder's reason is included.
    QVERIFY(m_messages[0].text.size() > (QStringLiteral("Cannot read image: ") + bad).size());
    QCOMPARE(window().originalPhoto(), current);
    QCOMPARE(window().mainView()->image(), current);
    // The failed load also keeps the selection.
    QVERIFY(window().mainView()->hasSelection());
}

void MainWindowTest::revertReloadsLastOpenedAfterPaste()
{
    const Image opened = photo(14, 6);
    m_openDialogAnswers << writePhoto("opened.png", opened);
    action("Open1")->trigger();
    QTRY_VERIFY(!window().openPending());
    QCOMPARE(window().originalPhoto(), opened);
    // A 5 x 5 paste replaces the 14 x 6 photo that Revert should bring back.
    QGuiApplication::clipboard()->setMimeData(mimeDataForImage(photo(5, 5, 8)));
    window().PasteMenuClick();
    QCOMPARE(window().originalPhoto().width(), 5);
    action("Revert1")->trigger();
    // Revert loads from disk again, so it is waited for like an open.
    QTRY_VERIFY(!window().openPending());
    QCOMPARE(window().originalPhoto(), opened);
    QVERIFY(m_messages.isEmpty());
}

void MainWindowTest::backgroundColourReachesViewAndOutput()
{
    TOptionsForm* options = window().optionsWindow();
    QCOMPARE(window().mainView()->backgroundColor(), options->backgroundColor());

    ColorComboBox* box = options->backgroundColorBox();
    const int red = 9;  // "Red" in the list
    box->setCurrentIndex(red);
    // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice, so
    // the signal is sent by hand.
    emit box->activated(red);
    QCOMPARE(window().mainView()->backgroundColor(), QColor(Qt::red));

    // The saved and copied picture gets that colour where the photo is transparent.
    Image clear(1, 1, true, Rgba{0, 0, 0, 0});
    window().LoadPhoto(writePhoto("clear.png", clear));
    window().CopyMenuClick();
    QTRY_VERIFY(!window().outputPending());
    const std::optional<Image> copied = imageFromMimeData(QGuiApplication::clipboard()->mimeData());
    QVERIFY(copied.has_value());
    // Red shows through where the pixel was transparent, with full alpha in the output.
    QCOMPARE(copied->pixel(0, 0), (Rgba{255, 0, 0, 255}));
}

void MainWindowTest::hintGoesToStatusPanelWithOrWithoutPopups()
{
    auto* coolBar = window().findChild<QToolBar*>("CoolBar1");
    auto* openBtn = coolBar->findChild<QToolButton*>("OpenBtn");
    auto* copyBtn = coolBar->findChild<QToolButton*>("CopyBtn");
    QAction* flyover = action("HelpFlyoverHintsMenu");
    // A first run starts with pop-up hints on, check mark and hints together.
    QVERIFY(flyover->isChecked());
    QVERIFY(window().hintsShown());

    // Entering a button puts its hint in the second status panel even without a real pointer move.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(openBtn, &enter);
    QCOMPARE(window().statusPanelText(1), QStringLiteral("Open an image to process"));

    // Pop-up hints off; the status panel keeps showing hints.
    flyover->trigger();
    QVERIFY(!flyover->isChecked());
    QVERIFY(!window().hintsShown());
    QCoreApplication::sendEvent(copyBtn, &enter);
    QCOMPARE(window().statusPanelText(1), QStringLiteral("Copy result to clipboard"));

    flyover->trigger();
    QVERIFY(flyover->isChecked());
    QVERIFY(window().hintsShown());

    // A hint stays only while the pointer is over its control: leaving a button, a frame cell or
    // a menu item clears it.
    QEvent leave(QEvent::Leave);
    // Leaving the button clears the hint.
    QCoreApplication::sendEvent(copyBtn, &leave);
    QCOMPARE(window().statusPanelText(1), QString());
    QListView* grid = window().frameBrowser()->thumbs();
    QTRY_COMPARE(window().frameBrowser()->model()->rowCount(), 1);
    // Hovering the frame cell shows the frame's name as the hint.
    QTest::mouseMove(grid->viewport(), grid->visualRect(window().frameBrowser()->model()->index(0)).center());
    QTRY_COMPARE(window().statusPanelText(1), QStringLiteral("oak"));
    // A point near the viewport's bottom-right corner lies outside the only cell.
    QTest::mouseMove(grid->viewport(), QPoint(grid->viewport()->width() - 3, grid->viewport()->height() - 3));
    QTRY_COMPARE(window().statusPanelText(1), QString());
    QTest::mouseMove(grid->viewport(), grid->visualRect(window().frameBrowser()->model()->index(0)).center());
    QTRY_COMPARE(window().statusPanelText(1), QStringLiteral("oak"));
    // Leaving the viewport itself clears the hint too.
    QCoreApplication::sendEvent(grid->viewport(), &leave);
    QTRY_COMPARE(window().statusPanelText(1), QString());
}

void MainWindowTest::popUpHintsFollowFlyoverHints()
{
    auto* coolBar = window().findChild<QToolBar*>("CoolBar1");
    auto* saveBtn = coolBar->findChild<QToolButton*>("SaveBtn");
    QAction* flyover = action("HelpFlyoverHintsMenu");
    const QPoint inside = saveBtn->rect().center();
    // Sends the tooltip request straight to the button, so the result does not depend on pointer
    // position or delays.
    auto askForTip = [&] {
        QHelpEvent help(QEvent::ToolTip, inside, saveBtn->mapToGlobal(inside));
        QApplication::sendEvent(saveBtn, &help);
    };

    QVERIFY(flyover->isChecked());
    // The tip comes up at once, so its absence below is not a matter of waiting.
    askForTip();
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("Save the new image."));
    // Hidden and waited for, so the check after switching hints off cannot see a leftover tip.
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());

    // Flyover hints off: the same request must raise no tip.
    flyover->trigger();
    askForTip();
    QVERIFY(!QToolTip::isVisible());
    QVERIFY(QToolTip::text().isEmpty());
}

void MainWindowTest::aboutBoxIsFreshEveryTime()
{
    QList<QPointer<QDialog>> boxes;
    QStringList titles;
    QStringList labels;
    QTimer closer;
    // Runs every 10 ms and handles each modal box once: the same box still up on a later tick is
    // skipped.
    connect(&closer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box || (!boxes.isEmpty() && boxes.last() == box))
            return;
        boxes << box;
        titles << box->windowTitle();
        // Both named labels must exist in every box.
        for (const char* name : {"ProductName", "Version"})
            labels << box->findChild<QLabel*>(name)->text();
        QCOMPARE(box->size(), QSize(307 + 7 + 4, 350 + 27 + 4));
        // Closing through the box's own OK button.
        QTest::mouseClick(box->findChild<QPushButton*>("OKButton"), Qt::LeftButton);
    });
    closer.start(10);
    action("About1")->trigger();
    // The guarded pointer turns null once the first box is deleted, so the second trigger must
    // build a new one.
    QTRY_VERIFY(boxes.value(0).isNull());
    action("About1")->trigger();
    // A second box was recorded, so the second trigger did open a box.
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(titles, (QStringList{"About Quillmoor Mountwell", "About Quillmoor Mountwell"}));
    QCOMPARE(labels, (QStringList{"Quillmoor Mountwell", "Ver: 1.3", "Quillmoor Mountwell", "Ver: 1.3"}));
    QTRY_VERIFY(boxes.value(1).isNull());
}

void MainWindowTest::helpContentsOpensHelpFileOnlyWhenPresent()
{
    const QString help = m_desktop->programFolder() + "mountwell.chm";
    // The help file expected is mountwell.chm in the program folder.
    QCOMPARE(window().helpFile(), help);
    // With neither the help file nor a guide, F1 opens nothing.
    QFile::remove(help);
    QTest::keyClick(&window(), Qt::Key_F1);
    QVERIFY(m_opened.isEmpty());
    // Nothing to open: the user is told so instead of nothing happening.
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(m_messages[0].text.contains("user guide is not installed"));
    m_messages.clear();

    // A guide but nothing that can show it (no web browser): the message says where it is.
    const QString guide = m_desktop->programFolder() + "guide/index.html";
    QVERIFY(QDir().mkpath(m_desktop->programFolder() + "guide"));
    {
        QFile f(guide);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // Every open now fails, as with no application to show a page.
    m_desktop->onOpenUrl = [](const QUrl&) { return false; };
    QTest::keyClick(&window(), Qt::Key_F1);
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages[0].text.contains(guide), qPrintable(m_messages[0].text));
    m_messages.clear();
    // A web page that cannot be opened is also named in the message.
    window().OpenWebPage("https://example.com/mountwell");
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(m_messages[0].text.contains("https://example.com/mountwell"));
    m_messages.clear();
    // The guide goes, so the shared program folder holds no guide for the last case or for later
    // tests.
    QDir(m_desktop->programFolder() + "guide").removeRecursively();
    // Restores the recording handler, since the desktop is shared with every later test.
    m_desktop->onOpenUrl = [this](const QUrl& url) {
        m_opened << url;
        return true;
    };

    {
        QFile f(help);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("help");
    }
    QTest::keyClick(&window(), Qt::Key_F1);
    // Removed before comparing, so a failure cannot leave the file behind for later tests.
    QFile::remove(help);
    // Only the help file was opened; with it present no guide is tried.
    QCOMPARE(m_opened, (QList<QUrl>{QUrl::fromLocalFile(help)}));
}

void MainWindowTest::exitRunsFormCloseOnce()
{
    QTest::keyClick(&window(), Qt::Key_X, Qt::ControlModifier);
    QVERIFY(!window().isVisible());
    // A second close after Exit must not run FormClose again.
    window().close();
    QCOMPARE(handlersRun().count("FormClose"), 1);
    // After Exit the window holds no photo.
    QVERIFY(window().originalPhoto().isEmpty());
}

void MainWindowTest::commandErrorShownInMessageBox()
{
    // Whatever escapes a command is shown, titled with the program's title, with one OK button.
    guarded(*m_desktop, &window(), [] { throw FileError("Cannot create file \"/x/y.png\". No such file or directory"); });
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages[0].title, QStringLiteral("QM Mountwell"));
    QCOMPARE(m_messages[0].icon, QMessageBox::Critical);
    QCOMPARE(m_messages[0].text, QStringLiteral("Cannot create file \"/x/y.png\". No such file or directory"));
    QCOMPARE(m_messages[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    m_messages.clear();

    // A file that exists but cannot be opened ends the command with the file error.
    const QString locked = writePhoto("locked.png", photo(4, 4));
    // Removing every permission makes the file impossible to open for a normal user.
    QFile::setPermissions(locked, QFileDevice::Permissions());
    // Only when the file still opens does the test have nothing to check, so it skips.
    if (QFile f(locked); f.open(QIODevice::ReadOnly))
        QSKIP("running with rights that ignore file permissions");
    m_openDialogAnswers << locked;
    action("Open1")->trigger();
    // Permissions come back before any comparison, because a failing check returns early and would
    // leave the file unreadable.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages[0].title, QStringLiteral("QM Mountwell"));
    // The message names the file in quotes, followed by the system's reason.
    QVERIFY2(m_messages[0].text.startsWith("Cannot open file \"" + locked + "\". "), qPrintable(m_messages[0].text));
    QCOMPARE(m_messages[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

void MainWindowTest::iconsAreDrawnAtEveryScale()
{
    // Indices outside 0 to kIconCount - 1 give a null icon.
    QVERIFY(listIcon(-1).isNull());
    QVERIFY(listIcon(kIconCount).isNull());
    for (int index = 0; index < kIconCount; ++index) {
        const QIcon icon = listIcon(index);
        QVERIFY(!icon.isNull());
        QImage previous;
        for (const qreal dpr : {1.0, 2.0}) {
            // At device pixel ratio 2 a 16 x 16 request gives a 32 x 32 pixmap.
            const QPixmap pm = icon.pixmap(QSize(16, 16), dpr);
            QCOMPARE(pm.size(), QSize(16, 16) * dpr);
            const QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
            int painted = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    painted += qAlpha(img.pixel(x, y)) > 0;
            // More than an eighth of the pixels must carry some alpha: over 32 of 256 at ratio 1,
            // over 128 of 1024 at ratio 2.
            QVERIFY2(painted > img.width() * img.height() / 8, qPrintable(QString("icon %1 nearly empty").arg(index)));
            previous = img;
        }
        // Icons are drawn, not all the same picture.
        if (index > 0) {
            const QImage a = listIcon(index - 1).pixmap(QSize(16, 16), 1.0).toImage();
            const QImage b = listIcon(index).pixmap(QSize(16, 16), 1.0).toImage();
            QVERIFY2(a != b, qPrintable(QString("icons %1 and %2 alike").arg(index - 1).arg(index)));
        }
    }
}

void MainWindowTest::badPhotoIsNotRememberedAndTheNextStartShowsTheSample()
{
    const QString sample = m_desktop->programFolder() + "sample.jpg";
    QFile::remove(sample);
    // A 32 x 24 sample, so its width tells it apart from the other photos.
    QVERIFY(QFile::copy(writePhoto("sample-src.jpg", photo(32, 24)), sample));
    // The sample is removed however the test ends, since the program folder is shared.
    const auto removeSample = qScopeGuard([&] { QFile::remove(sample); });

    // Opened on purpose, a bad file is told in a box, and is not the photo remembered.
    const QString bad = m_dir.filePath("bad.jpg");
    {
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is text, not a photo");
    }
    const QString good = writePhoto("good.png", photo(17, 11));
    window().FileMenuHandlerOpen(good);
    QTRY_VERIFY(!window().openPending());
    window().FileMenuHandlerOpen(bad);
    QTRY_VERIFY(!window().openPending());
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(m_messages[0].text.startsWith("Cannot read image:"));
    // The file remembered as open is still the good one.
    QCOMPARE(window().openFileName(), good);
    // Closing stores the remembered photo in settings for the next start.
    window().close();

    // The remembered photo is spoilt before the next start: it is passed over quietly.
    {
        QFile f(good);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("\x89PNG\r\n\x1a\n truncated");
    }
    m_messages.clear();
    // Two starts: the first meets the spoilt remembered file and names it in the status panel, the
    // second must also show the sample, so the spoilt file was not remembered again.
    for (int start = 0; start < 2; ++start) {
        TMWMainForm next(m_desktop);
        next.show();
        QTRY_VERIFY(!next.startUpPending());
        QCOMPARE(m_messages.size(), 0);
        // 32 is the sample's width, so the sample was shown instead.
        QCOMPARE(next.originalPhoto().width(), 32);  // the sample, as on a first run
        if (start == 0)
            QVERIFY2(next.statusPanelText(1).contains("good.png"), qPrintable(next.statusPanelText(1)));
        next.close();
    }
}

void MainWindowTest::firstShowListsTheFramesWithoutTheFocus()
{
    TMWMainForm fresh(m_desktop);
    QSignalSpy spy(&fresh, &TMWMainForm::commandStarted);
    // Shown without activation, so any listing can only come from the show.
    fresh.setAttribute(Qt::WA_ShowWithoutActivating);
    fresh.show();
    QTRY_VERIFY(!fresh.startUpPending());
    QCOMPARE(fresh.frameBrowser()->model()->rowCount(), 1);
    // The only frame is selected as well as listed.
    QCOMPARE(fresh.frameBrowser()->selectedIndex(), 0);
    // A later activation finds the listing done.
    fresh.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&fresh));
    // Listed by the show itself, not by an activation that may never come.
    QStringList order;
    for (const QList<QVariant>& args : spy)
        if (args.value(0).toString() == "FoldersCBxChange" || args.value(0).toString() == "FormActivate")
            order << args.value(0).toString();
    order.removeDuplicates();
    // The group change ran before any activation and exactly once, so the later activation did not
    // list again.
    QCOMPARE(order.value(0), QStringLiteral("FoldersCBxChange"));
    QCOMPARE(order.count("FoldersCBxChange"), 1);
}

void MainWindowTest::sizePanelFollowsWhatTheViewShows()
{
    window().FileMenuHandlerOpen(writePhoto("first.png", photo(40, 30)));
    QTRY_VERIFY(!window().openPending());
    QCOMPARE(window().statusPanelText(0), QStringLiteral("40x30"));
    QGuiApplication::clipboard()->setMimeData(mimeDataForImage(photo(9, 7)));
    QTest::keyClick(&window(), Qt::Key_V, Qt::ControlModifier);
    // A 9 x 7 paste shows 9x7 at once, with no waiting.
    QCOMPARE(window().statusPanelText(0), QStringLiteral("9x7"));
    // Corners 1,1 and 5,4 give a 5 x 4 crop, since both corners are kept.
    window().mainView()->setSelection(SelectionRect{1, 1, 5, 4});
    m_answer = QMessageBox::Ok;
    window().Edit1Click();
    action("CropMenu")->trigger();
    QCOMPARE(window().originalPhoto().width(), 5);
    QCOMPARE(window().statusPanelText(0), QStringLiteral("5x4"));
    // Undo takes a framing's drop shadow off again.
    window().FileMenuHandlerOpen(writePhoto("second.png", photo(40, 30)));
    QTRY_VERIFY(!window().openPending());
    const Image shadowed = frameWithShadow();
    // A framed picture's size is followed by its size on paper.
    const auto pixels = [this] { return window().statusPanelText(0).section(QStringLiteral("  ("), 0, 0); };
    QCOMPARE(pixels(), QStringLiteral("%1x%2").arg(shadowed.width()).arg(shadowed.height()));
    QVERIFY(window().statusPanelText(0).contains(QStringLiteral("  (")));
    QTest::keyClick(&window(), Qt::Key_Z, Qt::ControlModifier);
    QTRY_VERIFY(!window().undoPending());
    QCOMPARE(window().mainView()->image().width(), 40);
    // Undo took the shadow off, and the panel shows the 40 x 30 photo again without a print size.
    QCOMPARE(pixels(), QStringLiteral("40x30"));
}

void MainWindowTest::shortcutsWorkAfterEveryMenuWasOpened()
{
    window().FileMenuHandlerOpen(writePhoto("menus.png", photo(30, 20)));
    QTRY_VERIFY(!window().openPending());
    QTRY_COMPARE(window().frameBrowser()->model()->rowCount(), 1);
    auto* bar = window().menuBar();
    // Each menu opened with its Alt key and closed with Escape, which leaves the keyboard with
    // the menu bar, as a user does; then with the mouse. (The options window, a window of its
    // own, would take the keyboard back when a menu closes here.)
    window().optionsWindow()->hide();
    window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window()));
    // Alt with each menu's letter opens it; Escape closes it and leaves the keyboard with the menu
    // bar.
    for (const Qt::Key key : {Qt::Key_F, Qt::Key_E, Qt::Key_V, Qt::Key_H}) {
        QTest::keyClick(&window(), key, Qt::AltModifier);
        QTRY_VERIFY(QApplication::activePopupWidget());
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
    }
    // Then each menu title is clicked at the centre of its place on the bar and closed again.
    for (QAction* title : bar->actions()) {
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
        QTRY_VERIFY(QApplication::activePopupWidget());
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
    }
    window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window()));
    // Every shortcut still acts, in any order, sent where the keyboard is.
    auto keys = [](QKeySequence sequence) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        QTest::keySequence(target, sequence);
    };
    QGuiApplication::clipboard()->setMimeData(mimeDataForImage(photo(9, 7, 3)));
    keys(QKeySequence("Ctrl+V"));
    QCOMPARE(window().originalPhoto().width(), 9);
    QGuiApplication::clipboard()->clear();
    // The clipboard was cleared, so an image on it can only come from this Copy.
    keys(QKeySequence("Ctrl+C"));
    QTRY_VERIFY(!window().outputPending());
    QVERIFY(mimeOffersImage(QGuiApplication::clipboard()->mimeData()));
    window().frameBrowser()->setSelectedIndex(0);
    window().optionsWindow()->setShadowPosition(4);
    keys(QKeySequence("F5"));
    QTRY_VERIFY(!window().framingPending());
    QTRY_VERIFY(!window().outputPending());
    QVERIFY(window().frameApplied());
    // Framing with shadow position 4 makes the 9-pixel paste wider.
    QVERIFY(window().mainView()->image().width() > 9);
    keys(QKeySequence("Ctrl+Z"));
    QTRY_VERIFY(!window().undoPending());
    QCOMPARE(window().mainView()->image().width(), 9);
    // An empty queue makes the Open dialog answer empty, so no file is loaded.
    m_openDialogAnswers.clear();
    keys(QKeySequence("Ctrl+O"));
    QCOMPARE(m_openDialogRuns, 1);
    keys(QKeySequence("Ctrl+S"));
    QCOMPARE(m_saveDialogRuns, 1);
    // Exit last, since it hides the window.
    keys(QKeySequence("Ctrl+X"));
    QVERIFY(!window().isVisible());
}

void MainWindowTest::editKeysActWhenTheMenuBarAlsoClaimsThem()
{
    // With the keyboard on the menu bar (a menu opened and closed with the keys on a desktop),
    // an Edit item's own key matches as well as the window's: Qt hands the key, flagged as
    // ambiguous, to one of them. Whichever gets it, the command runs.
    for (const bool toItem : {true, false}) {
        // The first pass pastes a 10-pixel-wide picture, the second 9, so each pass's result tells
        // its paste apart from the one before.
        QGuiApplication::clipboard()->setMimeData(mimeDataForImage(photo(9 + toItem, 7, 3)));
        QObject* receiver = action("PasteMenu");
        // For the second pass the receiver becomes the window's own Ctrl+V shortcut instead of the
        // menu item.
        if (!toItem)
            for (QShortcut* s : window().findChildren<QShortcut*>())
                if (s->key() == QKeySequence("Ctrl+V"))
                    receiver = s;
        // Shortcut id 0 and the ambiguous flag set, as Qt sends when two shortcuts claim one key.
        QShortcutEvent ambiguous(QKeySequence("Ctrl+V"), 0, true);
        QCoreApplication::sendEvent(receiver, &ambiguous);
        QCOMPARE(window().originalPhoto().width(), 9 + int(toItem));
    }
}

} // namespace mw

// QTEST_MAIN builds a full QApplication, which the widgets, clipboard and menus here need.
QTEST_MAIN(mw::MainWindowTest)
#include "main_window_test.moc"
