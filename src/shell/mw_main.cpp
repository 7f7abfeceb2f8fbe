/*
 * The main window builds its controls and hands the work to command objects: the opener, framing,
 * edit, output, print and Try On previews. They all share m_document, and their signals bring its
 * shown image back into the view and its size into the status bar. Every menu item, button and
 * view signal reaches its handler through run(), which calls it inside guarded(). The constructor
 * wires everything and runs FormCreate, which loads settings and makes the options and print-size
 * windows. StartUpSequence then runs FormShow and RecentFilesShow at the first show, and
 * FormActivate on activation. closeEvent runs FormClose once to save the settings.
 */
#include "shell/mw_main.h"

#include "framelib/frame_library.h"
#include "framelib/layered_library.h"
#include "framelib/frame_maker.h"
#include "framelib/ui/frame_browser.h"
#include "framelib/ui/frame_thumbnail_model.h"
#include "framelib/ui/inset_form.h"
#include "settings/settings_folder.h"
#include "settings/ui/file_menu_handler.h"
#include "shell/about.h"
#include "shell/app.h"
#include "shell/edit_commands.h"
#include "shell/framing_command.h"
#include "shell/help.h"
#include "shell/icons.h"
#include "shell/image_view.h"
#include "shell/new_frame_form.h"
#include "shell/photo_opener.h"
#include "shell/print_command.h"
#include "shell/start_up.h"
#include "shell/status_hints.h"
#include "shell/tryon_previews.h"
#include "shell/window_settings.h"
#include "workspace/file_types.h"
#include "workspace/qimage_convert.h"
#include "workspace/selection_status.h"
#include "workspace/ui/image_file_dialogs.h"
#include "workspace/ui/mat_options_panel.h"
#include "workspace/ui/options_form.h"
#include "workspace/ui/print_size_form.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QStatusTipEvent>
#include <QToolButton>

namespace mw {

namespace {

// This is the default open dialog, seeded with the current name. It returns the chosen path, or an
// empty string on cancel, which Open1Click takes as doing nothing.
QString runOpenDialog(QWidget* parent, const QString& proposedName)
{
    OpenImageDialog dialog(parent);
    dialog.proposeFileName(proposedName);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.chosenPath();
}

// Only URLs naming existing local regular files are kept, in drop order. A null payload or one
// without URLs gives an empty list, so the drag is refused.
QStringList localFiles(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            files << url.toLocalFile();
    return files;
}

} // namespace

// A null desktop falls back to systemDesktop(). The open dialog starts as runOpenDialog until
// setOpenDialog replaces it.
TMWMainForm::TMWMainForm(DesktopServicesPtr desktop, QWidget* parent)
    : QMainWindow(parent), m_desktop(desktop ? std::move(desktop) : systemDesktop()), m_openDialog(runOpenDialog)
{
    setObjectName(QStringLiteral("MWMainForm"));
    setWindowTitle(applicationTitle());
    setWindowIcon(listIcon(IconFramedPicture));
    resize(677, 484);
    setAcceptDrops(true);

    // The controls come first: the hints, the browser and every command object below take pointers
    // out of m_controls.
    m_controls = buildWindowControls(*this);
    m_hints = std::make_unique<StatusHints>(m_controls.statusPanel0, m_controls.statusPanel1,
                                            m_controls.helpFlyoverHintsMenu);
    // The framings, the previews and the inset dialog find a group's settings through it too.
    m_controls.browser->setLibrary(FrameLibrary::forProgram(m_desktop->programFolder()));
    m_tryOn = new TryOnPreviews(m_controls.browser, this);

    // The opener is made before framing and edit, which hold it by reference.
    m_opener = new PhotoOpener(m_document, *m_desktop, this);
    m_framing = new FramingCommand(m_document, *m_opener, m_controls, m_desktop, this);
    m_edit = new EditCommands(m_document, *m_opener, m_controls, m_desktop, this);
    // The background colour is read through a lambda at the moment of use, because m_optionsWindow
    // is only made later, in FormCreate.
    m_output = new OutputCommands(m_document, *m_hints, m_desktop, this,
                                  [this] { return toColor(m_optionsWindow->backgroundColor()); });
    m_output->setUnframedDotsPerInch([this] { return double(m_controls.setDpi()); });
    // The last callback tells printing whether a framing or an open is still in flight.
    m_print = new PrintCommand(
        m_document, *m_hints, m_desktop, this, [this] { return toColor(m_optionsWindow->backgroundColor()); },
        [this] { return m_controls.setDpi(); }, [this] { return framingPending() || openPending(); });
    // At the first show, FormShow runs before RecentFilesShow, so the remembered photo is asked
    // for before a command-line photo replaces it. The opener's read-ahead is dropped after both.
    // The second callback runs on activation.
    m_startUp = new StartUpSequence(
        this,
        [this] {
            run(&TMWMainForm::FormShow);
            run(&TMWMainForm::RecentFilesShow);
            m_opener->dropReadAhead();
        },
        [this] { run(&TMWMainForm::FormActivate); });
    wireCommands();

    // Pop-up hints are the window's to switch; tool tips of our controls pass through here.
    qApp->installEventFilter(this);

    // FormCreate runs only after every command object exists, because it hands the options and
    // print-size windows to m_framing.
    guarded(*m_desktop, this, [this] { FormCreate(); });
}

TMWMainForm::~TMWMainForm()
{
    qApp->removeEventFilter(this);
}

// Every handler triggered from the interface goes through here, so each one runs inside guarded()
// with this window as parent.
void TMWMainForm::run(void (TMWMainForm::*handler)())
{
    guarded(*m_desktop, this, [&] { (this->*handler)(); });
}

void TMWMainForm::wireCommands()
{
    const WindowControls& c = m_controls;
    // bind and press capture the member pointer by value, so each connection calls its own handler
    // through run().
    const auto bind = [this](QAction* action, void (TMWMainForm::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { run(handler); });
    };
    const auto press = [this](QToolButton* button, void (TMWMainForm::*handler)()) {
        connect(button, &QToolButton::clicked, this, [this, handler] { run(handler); });
    };
    bind(c.open1, &TMWMainForm::Open1Click);
    bind(c.saveAsMenu, &TMWMainForm::SaveAsMenuClick);
    bind(c.print1, &TMWMainForm::Print1Click);
    bind(c.printPreview1, &TMWMainForm::PrintPreview1Click);
    bind(c.exportPdf1, &TMWMainForm::ExportPdf1Click);
    bind(c.revert1, &TMWMainForm::Revert1Click);
    bind(c.framePhotos1, &TMWMainForm::FramePhotos1Click);
    bind(c.newFrameFromPicture1, &TMWMainForm::NewFrameFromPicture1Click);
    bind(c.exit1, &TMWMainForm::Exit1Click);
    bind(c.undoMenu, &TMWMainForm::UndoMenuClick);
    bind(c.cropMenu, &TMWMainForm::CropMenuClick);
    bind(c.copyMenu, &TMWMainForm::CopyMenuClick);
    bind(c.pasteMenu, &TMWMainForm::PasteMenuClick);
    // Each menu item's own shortcut is given to m_edit with two callbacks: one refreshes the Edit
    // menu (Edit1Click) and the other runs the item's handler. Both call their handlers directly,
    // not through run().
    const auto editKeys = [this](QAction* item, void (TMWMainForm::*handler)()) {
        m_edit->bindShortcut(item->shortcut(), item, [this] { Edit1Click(); }, [this, handler] { (this->*handler)(); });
    };
    editKeys(c.undoMenu, &TMWMainForm::UndoMenuClick);
    editKeys(c.copyMenu, &TMWMainForm::CopyMenuClick);
    editKeys(c.pasteMenu, &TMWMainForm::PasteMenuClick);
    // Each time the Edit menu opens, its items' states are refreshed before they are shown.
    connect(c.editMenu, &QMenu::aboutToShow, this, [this] { run(&TMWMainForm::Edit1Click); });
    bind(c.viewOptions1, &TMWMainForm::ViewOptions1Click);
    bind(c.insetSettings1, &TMWMainForm::InsetSettings1Click);
    bind(c.printSize1, &TMWMainForm::PrintSize1Click);
    bind(c.viewMat1, &TMWMainForm::ViewMat1Click);
    bind(c.actualPixels1, &TMWMainForm::ActualPixels1Click);
    bind(c.fitInWindow1, &TMWMainForm::FitInWindow1Click);
    bind(c.frames150dpi, &TMWMainForm::Frames150dpiClick);
    // Both DPI items share one handler. ListFrameGroups reads the checked item through
    // dpiFolderName(), so one handler serves both.
    bind(c.frames300dpi, &TMWMainForm::Frames150dpiClick);
    // The Refresh item and the snapshot button do the same thing.
    bind(c.refresh1, &TMWMainForm::SnapshotBtnClick);
    bind(c.tryOnPhoto1, &TMWMainForm::TryOnPhoto1Click);
    bind(c.helpContents1, &TMWMainForm::HelpContents1Click);
    bind(c.helpFlyoverHintsMenu, &TMWMainForm::HelpFlyoverHintsMenuClick);
    bind(c.about1, &TMWMainForm::About1Click);
    press(c.openBtn, &TMWMainForm::Open1Click);
    press(c.saveBtn, &TMWMainForm::SaveAsMenuClick);
    press(c.copyBtn, &TMWMainForm::CopyMenuClick);
    press(c.pasteBtn, &TMWMainForm::PasteMenuClick);
    press(c.snapshotBtn, &TMWMainForm::SnapshotBtnClick);

    connect(c.iev, &ImageView::selectionChanging, this, [this] { run(&TMWMainForm::IEVSelectionChanging); });
    connect(c.iev, &ImageView::selectionChanged, this, [this] { run(&TMWMainForm::IEVSelectionChange); });
    // The browser's handlerStarted is forwarded unchanged, so the browser's handlers are announced
    // the same way as the window's.
    connect(c.browser, &FrameBrowser::handlerStarted, this, &TMWMainForm::commandStarted);
    connect(c.browser, &FrameBrowser::frameActivated, this, [this] { run(&TMWMainForm::FrameThumbsDblClick); });
    // The row is passed on as given; DeleteMyFrameClick checks it against the model.
    connect(c.browser, &FrameBrowser::deleteFrameRequested, this,
            [this](int row) { guarded(*m_desktop, this, [&] { DeleteMyFrameClick(row); }); });

    // The parts' results reach the view and the status bar.
    connect(m_opener, &PhotoOpener::photoArrived, this, [this] {
        // A new photo refills the view and its size panel. Selecting is switched back on, since a
        // framing switches it off.
        showShownImage();
        m_controls.iev->setMouseInteraction(ImageView::MouseInteraction::Select);
    });
    connect(m_opener, &PhotoOpener::pendingChanged, this, &TMWMainForm::updateBusy);
    connect(m_framing, &FramingCommand::pendingChanged, this, &TMWMainForm::updateBusy);
    connect(m_framing, &FramingCommand::warned, this, [this](const QString& warning) { m_hints->display(warning); });
    // When framed is false, the view keeps its previous picture, but selecting still stops.
    connect(m_framing, &FramingCommand::framingEnded, this, [this](bool framed) {
        if (framed)
            m_controls.iev->setImage(m_document.sharedShownImage());
        // Whatever happened to the framing, the view stops selecting.
        m_controls.iev->setMouseInteraction(ImageView::MouseInteraction::None);
        showViewSize();
    });
    // newPhoto true goes the same way as an arrived photo. Otherwise only the view's image and the
    // size panel change, while the display colours, the selection and the Try On photo stay as
    // they are.
    connect(m_edit, &EditCommands::pictureChanged, this, [this](bool newPhoto) {
        if (newPhoto) {
            showShownImage();
            return;
        }
        m_controls.iev->setImage(m_document.sharedShownImage());
        showViewSize();
    });
}

void TMWMainForm::setOpenDialog(OpenDialog dialog)
{
    // A null dialog restores the default, so m_openDialog is never empty and Open1Click can always
    // call it.
    m_openDialog = dialog ? std::move(dialog) : OpenDialog(runOpenDialog);
}

void TMWMainForm::setSaveDialog(SaveDialog dialog)
{
    m_output->setSaveDialog(std::move(dialog));
}

// The arguments are kept for the first show. showEvent reads ahead the first one, and
// RecentFilesShow passes them all on to the file menu handler.
void TMWMainForm::setCommandLine(const QStringList& arguments)
{
    m_commandLine = arguments;
}

QListView* TMWMainForm::frameThumbs() const { return m_controls.browser->thumbs(); }
QComboBox* TMWMainForm::foldersBox() const { return m_controls.browser->foldersBox(); }
QComboBox* TMWMainForm::frameSizeBox() const { return m_controls.browser->frameSizeBox(); }
QString TMWMainForm::dpiFolder() const { return m_controls.browser->dpiFolder(); }
bool TMWMainForm::undoEnabled() const { return m_edit->undoEnabled(); }
bool TMWMainForm::hintsShown() const { return m_hints->flyoverShown(); }
QString TMWMainForm::statusPanelText(int panel) const { return m_hints->panelText(panel); }
// Start-up counts as pending until the sequence has run and any open it started has finished.
bool TMWMainForm::startUpPending() const { return m_startUp->pending() || openPending(); }
bool TMWMainForm::openPending() const { return m_opener->pending(); }
bool TMWMainForm::undoPending() const { return m_edit->undoPending(); }
bool TMWMainForm::framingPending() const { return m_framing->pending(); }
bool TMWMainForm::outputPending() const { return m_output->pending(); }

// ---------------------------------------------------------------------------------------------
// Window events

void TMWMainForm::FormCreate()
{
    emit commandStarted(QStringLiteral("FormCreate"));
    // The file name is appended straight to programFolder(), with no separator added here.
    m_helpFile = m_desktop->programFolder() + QStringLiteral("mountwell.chm");

    // The recent files at the end of the File menu; they are read at the first show.
    m_fileMenuHandler = new TFileMenuHandler(this, m_desktop);
    // The recent list is capped at 10 entries.
    m_fileMenuHandler->setFileMenu(m_controls.fileMenu);
    m_fileMenuHandler->setMaxList(10);
    m_fileMenuHandler->setAddShortcut(false);
    // true is returned only when FileMenuHandlerOpen returned normally. If guarded() stops it,
    // opened stays false.
    m_fileMenuHandler->setOnOpen([this](const QString& path) {
        bool opened = false;
        guarded(*m_desktop, this, [&] {
            FileMenuHandlerOpen(path);
            opened = true;
        });
        return opened;
    });

    // The recent list in options.ini and WindowSettings both use this one folder.
    m_settingsFolder = makeSettingsFolder();
    m_fileMenuHandler->setIniFolder(m_settingsFolder);
    m_fileMenuHandler->setIniFileName(QStringLiteral("options.ini"));
    m_settings = std::make_unique<WindowSettings>(m_settingsFolder, *this, m_controls, *m_hints);

    // Whatever a stored value sets off, the options window below must still be made.
    guarded(*m_desktop, this, [this] {
        // loadWindow gets the sample photo's path and a callback that turns Try On on. What it
        // returns is the photo opened at the first show.
        m_openFileName = m_settings->loadWindow(samplePhotoPath(m_desktop->programFolder()),
                                                [this] { setTryOnPhoto(true); });
    });

    // From here on m_optionsWindow is set, so matToPreviews and the colour callbacks given to
    // output and print can use it.
    m_optionsWindow = new TOptionsForm(this);
    m_optionsWindow->setGlyphProvider(listIcon);
    m_framing->setOptionsWindow(m_optionsWindow);
    // This remembers whether the saved settings placed the options window; if they did,
    // placeOptionsWindow leaves it where it is.
    m_optionsPlaced = m_settings->loadOptions(*m_optionsWindow);
    m_printSizeWindow = new PrintSizeForm(this);
    m_framing->setPrintSizeWindow(m_printSizeWindow);
    m_settings->loadPrint(*m_printSizeWindow);
    // The status bar's print size follows the units chosen.
    connect(m_printSizeWindow, &PrintSizeForm::changed, this, &TMWMainForm::showViewSize);
    connect(m_optionsWindow->matPanel(), &MatOptionsPanel::matChanged, this, &TMWMainForm::matToPreviews);
    connect(m_controls.frameAround1, &QAction::toggled, this, &TMWMainForm::matToPreviews);
    // This is called once directly, so the previews get the mat loaded from settings before any
    // change signal arrives.
    matToPreviews();
    connect(m_optionsWindow, &TOptionsForm::backgroundColorChanged, this,
            [this](const QColor& color) { m_controls.iev->setBackgroundColor(color); });
    // The view starts on the options' background colour, as the saved picture does.
    m_controls.iev->setBackgroundColor(m_optionsWindow->backgroundColor());

    // Everything the stored file could not give, told once.
    const QStringList problems = m_settings->takeProblems();
    // All the problems go into one warning, one per line.
    if (!problems.isEmpty())
        m_desktop->showMessage(this, QMessageBox::Warning, problems.join(u'\n'));
}

void TMWMainForm::FormShow()
{
    emit commandStarted(QStringLiteral("FormShow"));
    // The photo open starts before the options window is placed and shown.
    openRememberedPhoto();
    placeOptionsWindow();
    m_optionsWindow->show();
    // A window that never gets the focus (no window manager, focus-stealing prevention) still
    // shows its frames.
    listFramesOnce();
}

// When the remembered photo fails, the sample is opened instead, with a hint. Example: if a.jpg is
// gone and the sample exists, m_openFileName becomes the sample's path. If the failed photo was
// the sample itself, nothing more happens. If the sample is missing, nothing more happens either,
// except that only its bare file name is kept.
void TMWMainForm::openRememberedPhoto()
{
    if (m_openFileName.isEmpty())
        return;
    const QString remembered = m_openFileName;
    m_opener->open(remembered, [this, remembered](const Status& outcome) {
        // A true outcome means the photo opened, so there is nothing to fall back from.
        if (bool(outcome))
            return;
        const QString sample = samplePhotoPath(m_desktop->programFolder());
        if (remembered == sample || !QFileInfo::exists(sample)) {
            // No sample either: the view stays empty, as with no photo at all, and settings.xml
            // keeps the sample's bare name, as a first start stores it.
            if (!QFileInfo::exists(sample))
                m_openFileName = QFileInfo(sample).fileName();
            return;
        }
        DisplayHint(QStringLiteral("The last photo, %1, could not be opened; the sample photo is shown.")
                        .arg(QFileInfo(remembered).fileName()));
        m_openFileName = sample;
        // The sample is opened without a callback, so its failure starts no further fallback.
        m_opener->open(sample);
    });
}

// FormShow and FormActivate both call this; the flag lets only the first of them list the frame
// groups.
void TMWMainForm::listFramesOnce()
{
    if (m_framesListed)
        return;
    m_framesListed = true;
    ListFrameGroups();
}

void TMWMainForm::FormActivate()
{
    emit commandStarted(QStringLiteral("FormActivate"));
    UpdateEditMenu();
    listFramesOnce();
}

void TMWMainForm::FormClose()
{
    emit commandStarted(QStringLiteral("FormClose"));
    // The photo is released before anything below, even when the settings cannot be saved.
    m_document.releasePhoto();
    // Nothing to write when creation never got as far as the store and the options window.
    if (!m_settings || !m_optionsWindow || !m_printSizeWindow)
        return;
    // The window closes whatever happens here; a file that cannot be written is reported.
    guarded(*m_desktop, this, [this] {
        m_settings->save(m_openFileName, tryOnPhoto(), *m_optionsWindow, *m_printSizeWindow);
    });
    // m_settings is dropped after saving; showEvent checks it before using it.
    m_settings.reset();
    // The recent-files list is reported the same way when options.ini cannot be written.
    guarded(*m_desktop, this, [this] { m_fileMenuHandler->SaveRecentFiles(); });
}

bool TMWMainForm::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::StatusTip:
        // Hints go to panel 1, never over the whole bar.
        DisplayHint(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    case QEvent::WindowActivate: {
        // The base class handles activation first, and only then is the start-up sequence told.
        const bool handled = QMainWindow::event(event);
        m_startUp->windowActivated();
        return handled;
    }
    default:
        return QMainWindow::event(event);
    }
}

bool TMWMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // Tool tips that the hints object holds back are swallowed here; all other events go on as
    // usual.
    if (event->type() == QEvent::ToolTip && m_hints->holdsBackToolTip(watched, this))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

void TMWMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Shows from the window system, such as restoring a minimised window, stop here; only shows
    // made by code run the steps below.
    if (event->spontaneous())
        return;
    // The splitter shares out its width only once the window has its size on screen.
    if (m_settings)
        m_settings->applySplitter();
    m_startUp->windowShown();
    // Meanwhile the photos that work opens are read on other threads: the one named on the
    // command line (opened at the first show only), the one remembered from last time.
    if (!m_shownBefore && !m_commandLine.value(0).isEmpty())
        m_opener->readAhead(QFileInfo(m_commandLine.value(0)).absoluteFilePath());  // as the open names it
    m_opener->readAhead(m_openFileName);
    m_shownBefore = true;
}

void TMWMainForm::closeEvent(QCloseEvent* event)
{
    // m_closed makes sure FormClose, and with it the settings save, runs only on the first close
    // event.
    if (!m_closed) {
        m_closed = true;
        run(&TMWMainForm::FormClose);
    }
    // The options window is hidden along with the main one.
    if (m_optionsWindow)
        m_optionsWindow->hide();
    // The close is always accepted, whether or not saving succeeded.
    event->accept();
}

void TMWMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (!localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TMWMainForm::dropEvent(QDropEvent* event)
{
    const QStringList files = localFiles(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    // Only the first dropped file is opened, and that path is added to the recent files.
    const QString path = files.first();
    guarded(*m_desktop, this, [&] {
        emit commandStarted(QStringLiteral("FormDragDrop"));
        FileMenuHandlerOpen(path);
        AddRecentFile(path);
    });
}

// This places the options window once. Example: main right edge 700, top 100, options width 300
// gives (708, 160). With the screen's right edge at 1000, 1008 overflows, so x becomes max(left,
// 700−300−24 = 376). y is clamped to keep the bottom on screen; the max() keeps the upper bound no
// lower than the top, as std::clamp requires.
void TMWMainForm::placeOptionsWindow()
{
    if (m_optionsPlaced)
        return;
    m_optionsPlaced = true;
    // Beside the main window when the screen has room, else over its top right corner.
    m_optionsWindow->adjustSize();
    const QRect main = frameGeometry();
    const QSize size = m_optionsWindow->frameGeometry().size();
    QPoint pos(main.right() + 8, main.top() + 60);
    if (const QScreen* screen = this->screen()) {
        const QRect avail = screen->availableGeometry();
        if (pos.x() + size.width() > avail.right())
            pos.setX(std::max(avail.left(), main.right() - size.width() - 24));
        pos.setY(std::clamp(pos.y(), avail.top(), std::max(avail.top(), avail.bottom() - size.height())));
    }
    m_optionsWindow->move(pos);
}

// ---------------------------------------------------------------------------------------------
// File menu

void TMWMainForm::Open1Click()
{
    emit commandStarted(QStringLiteral("Open1Click"));
    // The dialog is seeded with the current photo's name.
    const QString chosen = m_openDialog(this, m_openFileName);
    if (chosen.isEmpty())
        return;
    // Only a photo that opened is the one remembered for the next start.
    OpenPhoto(chosen, [this, chosen] { m_openFileName = chosen; });
    // The chosen path goes into the recent files whatever the open's outcome.
    AddRecentFile(chosen);
}

void TMWMainForm::SaveAsMenuClick()
{
    emit commandStarted(QStringLiteral("SaveAsMenuClick"));
    m_output->saveAs();
}

void TMWMainForm::Print1Click()
{
    emit commandStarted(QStringLiteral("Print1Click"));
    m_print->print();
}

void TMWMainForm::ExportPdf1Click()
{
    emit commandStarted(QStringLiteral("ExportPdf1Click"));
    m_output->exportPdf();
}

void TMWMainForm::PrintPreview1Click()
{
    emit commandStarted(QStringLiteral("PrintPreview1Click"));
    m_print->preview();
}

void TMWMainForm::Revert1Click()
{
    emit commandStarted(QStringLiteral("Revert1Click"));
    // Revert reopens the remembered file from disk, but only while it is still a regular file. No
    // callback is given, so m_openFileName stays the same.
    if (!m_openFileName.isEmpty() && QFileInfo(m_openFileName).isFile())
        OpenPhoto(m_openFileName);
}

void TMWMainForm::FramePhotos1Click()
{
    emit commandStarted(QStringLiteral("FramePhotos1Click"));
    m_framing->framePhotos();
}

void TMWMainForm::NewFrameFromPicture1Click()
{
    emit commandStarted(QStringLiteral("NewFrameFromPicture1Click"));
    FrameBrowser* browser = m_controls.browser;
    const FrameLibrary& library = browser->library();
    // The groups offered are those of the current DPI folder, and the source is the document's
    // original photo.
    const std::optional<NewFrameWritten> made = runNewFrameFromPicture(
        *m_desktop, this, library, library.groups(browser->dpiFolder()), m_document.originalPhoto());
    // With no result, the browser is left as it is.
    if (made)
        browser->showFrame(made->group, made->name);
}

void TMWMainForm::DeleteMyFrameClick(int row)
{
    emit commandStarted(QStringLiteral("DeleteMyFrameClick"));
    FrameBrowser* browser = m_controls.browser;
    // The row is checked against the model's count, so a stale or negative row does nothing.
    if (row < 0 || row >= browser->model()->rowCount())
        return;
    const QString thumbnail = browser->model()->entry(row).fileName;
    if (!runDeleteMyFrame(*m_desktop, this, browser->library(), thumbnail))
        return;
    // The installed frame of that name, if any, is listed and selected in its place.
    browser->showFrame(QFileInfo(thumbnail).dir().dirName(), frameName(thumbnail));
    // The Try On previews are told so they pick up the frame that now takes its place.
    m_tryOn->insetsChanged();
}

void TMWMainForm::Exit1Click()
{
    emit commandStarted(QStringLiteral("Exit1Click"));
    close();
}

bool TMWMainForm::LoadPhoto(const QString& path)
{
    // The photo is read through the opener's readNow, and its result is returned.
    return m_opener->readNow(path);
}

void TMWMainForm::OpenPhoto(const QString& path, std::function<void()> opened)
{
    m_opener->openReporting(path, std::move(opened));
}

void TMWMainForm::FileMenuHandlerOpen(const QString& path)
{
    // The path is remembered only once the photo has opened.
    OpenPhoto(path, [this, path] { m_openFileName = path; });
}

void TMWMainForm::AddRecentFile(const QString& path)
{
    m_fileMenuHandler->AddRecentFile(path);
}

void TMWMainForm::RecentFilesShow()
{
    // After FormShow: the list is read, then a photo named on the command line replaces the
    // last-opened one (first show only).
    m_fileMenuHandler->setParameters(QStringList{QCoreApplication::applicationFilePath()} + m_commandLine);
    m_fileMenuHandler->OwnerShowHook();
}

// ---------------------------------------------------------------------------------------------
// Edit menu

void TMWMainForm::Edit1Click()
{
    emit commandStarted(QStringLiteral("Edit1Click"));
    UpdateEditMenu();
}

void TMWMainForm::UpdateEditMenu()
{
    m_edit->updateStates();
}

void TMWMainForm::UndoMenuClick()
{
    emit commandStarted(QStringLiteral("UndoMenuClick"));
    m_edit->undo();
}

void TMWMainForm::CropMenuClick()
{
    emit commandStarted(QStringLiteral("CropMenuClick"));
    m_edit->crop();
}

void TMWMainForm::CopyMenuClick()
{
    emit commandStarted(QStringLiteral("CopyMenuClick"));
    m_output->copy();
}

void TMWMainForm::PasteMenuClick()
{
    emit commandStarted(QStringLiteral("PasteMenuClick"));
    m_edit->paste();
}

void TMWMainForm::IEVSelectionChanging()
{
    // The status bar shows the size of the current selection. IEVSelectionChange repeats this when
    // a drag ends or code changes the selection.
    m_hints->showSize(selectionSizeText(m_controls.iev->selection()));
}

void TMWMainForm::IEVSelectionChange()
{
    IEVSelectionChanging();
}

// ---------------------------------------------------------------------------------------------
// View menu and frame browser

void TMWMainForm::ViewOptions1Click()
{
    emit commandStarted(QStringLiteral("ViewOptions1Click"));
    placeOptionsWindow();
    m_optionsWindow->show();
    m_optionsWindow->raise();
}

void TMWMainForm::ActualPixels1Click()
{
    emit commandStarted(QStringLiteral("ActualPixels1Click"));
    // The zoom is 1.0, anchored at the view's centre. setZoom fits the image again at or below the
    // fitted scale, so an image that already fits, with a fitted scale of 1.0, stays fitted.
    m_controls.iev->setZoom(1.0);
}

void TMWMainForm::FitInWindow1Click()
{
    emit commandStarted(QStringLiteral("FitInWindow1Click"));
    m_controls.iev->fitToWindow();
}

void TMWMainForm::ViewMat1Click()
{
    emit commandStarted(QStringLiteral("ViewMat1Click"));
    m_optionsWindow->matWindow()->show();
    m_optionsWindow->matWindow()->raise();
    m_optionsWindow->matWindow()->activateWindow();
}

void TMWMainForm::PrintSize1Click()
{
    emit commandStarted(QStringLiteral("PrintSize1Click"));
    m_printSizeWindow->show();
    m_printSizeWindow->raise();
    m_printSizeWindow->activateWindow();
}

void TMWMainForm::InsetSettings1Click()
{
    emit commandStarted(QStringLiteral("InsetSettings1Click"));
    // The previews are told after the dialog closes, since the insets may have changed.
    runInsetSettings(this, *m_controls.browser);
    m_tryOn->insetsChanged();
}

void TMWMainForm::Frames150dpiClick()
{
    emit commandStarted(QStringLiteral("Frames150dpiClick"));
    // The action group has moved the check mark to the clicked item already.
    ListFrameGroups();
    // The previews are refreshed too, because the mat's millimetres become pixels of the DPI set.
    matToPreviews();
}

void TMWMainForm::ListFrameGroups()
{
    m_controls.browser->ListFrameGroups(m_controls.dpiFolderName());
}

void TMWMainForm::matToPreviews()
{
    // Try On shows the mat as it is chosen, its millimetres in the DPI set's pixels, and the
    // frame round the photo when it goes round it.
    if (m_optionsWindow)
        m_tryOn->setChoice(m_framing->currentChoice());
}

void TMWMainForm::SnapshotBtnClick()
{
    emit commandStarted(QStringLiteral("SnapshotBtnClick"));
    // The selection is dropped first; the framing then runs only if a thumbnail is selected.
    m_controls.iev->deselect();
    if (m_controls.browser->selectedIndex() >= 0)
        FrameThumbsDblClick();
}

void TMWMainForm::FrameThumbsDblClick()
{
    emit commandStarted(QStringLiteral("FrameThumbsDblClick"));
    m_framing->frameSelected();
}

void TMWMainForm::TryOnPhoto1Click()
{
    emit commandStarted(QStringLiteral("TryOnPhoto1Click"));
    // By the time this runs, the action has already toggled, so its check state is the new one.
    m_tryOn->setEnabled(m_controls.tryOnPhoto1->isChecked());
}

bool TMWMainForm::tryOnPhoto() const
{
    return m_controls.tryOnPhoto1->isChecked();
}

void TMWMainForm::setTryOnPhoto(bool on)
{
    // setChecked emits toggled, not triggered, so TryOnPhoto1Click is not run and the previews are
    // switched here directly.
    m_controls.tryOnPhoto1->setChecked(on);
    m_tryOn->setEnabled(on);
}

// ---------------------------------------------------------------------------------------------
// The view and the status bar follow the document

void TMWMainForm::showShownImage()
{
    ImageView* view = m_controls.iev;
    // The view gets the document's shared image and its screen colour transform, and any selection
    // is dropped.
    view->setImage(m_document.sharedShownImage());
    view->setDisplayColours(m_document.screenColours());
    view->deselect();
    showViewSize();
    // Try On gets the original photo, not the shown image.
    m_tryOn->setPhoto(m_document.sharedOriginalPhoto());  // a new photo or a crop
}

void TMWMainForm::showViewSize()
{
    // The size panel tells what the view shows now: a new photo, a paste, a crop, an undo, a
    // framing.
    const Image& shown = m_controls.iev->image();
    QString text = sizeText(shown.width(), shown.height());
    // A framed picture also gives its size on paper.
    if (m_printSizeWindow && m_document.printDotsPerInch() > 0.0 && !shown.isEmpty())
        text += QStringLiteral("  (") +
                printSizeText(shown.width(), shown.height(), m_document.printDotsPerInch(), m_printSizeWindow->units()) +
                QStringLiteral(")");
    m_hints->showSize(text);
}

void TMWMainForm::updateBusy()
{
    // The window still works meanwhile; the cursor only says that a result is coming.
    const bool busy = framingPending() || openPending();
    // The cursors are reset only when busy actually changes, so repeated pendingChanged signals do
    // nothing.
    if (busy == m_busyShown)
        return;
    m_busyShown = busy;
    // Both the thumbnails and the view show the busy cursor.
    const Qt::CursorShape shape = busy ? Qt::BusyCursor : Qt::ArrowCursor;
    m_controls.browser->thumbs()->setCursor(shape);
    m_controls.iev->setCursor(shape);
}

// ---------------------------------------------------------------------------------------------
// Help menu and hints

void TMWMainForm::HelpContents1Click()
{
    emit commandStarted(QStringLiteral("HelpContents1Click"));
    showHelpContents(*m_desktop, this, m_helpFile);
}

void TMWMainForm::HelpFlyoverHintsMenuClick()
{
    emit commandStarted(QStringLiteral("HelpFlyoverHintsMenuClick"));
    m_hints->toggleFlyover();
}

void TMWMainForm::About1Click()
{
    emit commandStarted(QStringLiteral("About1Click"));
    // The box is parented to the window, and its links open through OpenWebPage.
    auto* box = new TAboutBox(this, [this](const QString& address) { OpenWebPage(address); });
    box->exec();
}

void TMWMainForm::DisplayHint(const QString& hint)
{
    m_hints->display(hint);
}

void TMWMainForm::clearHintIf(const QString& hint)
{
    m_hints->clearIf(hint);
}

void TMWMainForm::OpenWebPage(const QString& address)
{
    openWebPage(*m_desktop, this, address);
}

} // namespace mw
