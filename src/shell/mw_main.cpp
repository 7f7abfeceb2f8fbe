#include "shell/mw_main.h"

#include "compose/framing.h"
#include "compose/preview_maker.h"
#include "framelib/frame_library.h"
#include "framelib/layered_library.h"
#include "framelib/ui/frame_browser.h"
#include "framelib/ui/inset_form.h"
#include "shell/about.h"
#include "shell/app.h"
#include "shell/help.h"
#include "shell/new_frame_form.h"
#include "shell/icons.h"
#include "shell/image_view.h"
#include "shell/mat_choice.h"
#include "settings/settings_folder.h"
#include "settings/settings_store.h"
#include "settings/ui/file_menu_handler.h"
#include "shell/tryon_previews.h"
#include "workspace/clipboard_formats.h"
#include "workspace/file_types.h"
#include "workspace/output.h"
#include "workspace/selection_status.h"
#include "workspace/ui/image_file_dialogs.h"
#include "workspace/ui/mat_options_panel.h"
#include "workspace/ui/options_form.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QScopeGuard>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QWindow>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace mw {

namespace {

Color toColor(const QColor& c)
{
    return Color{uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue())};
}

QColor toQColor(Color c)
{
    return QColor(c.r, c.g, c.b);
}

QString runOpenDialog(QWidget* parent, const QString& proposedName)
{
    OpenImageDialog dialog(parent);
    dialog.proposeFileName(proposedName);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.chosenPath();
}

std::optional<TMWMainForm::SaveChoice> runSaveDialog(QWidget* parent, const QString& proposedName,
                                                     const Image& previewImage)
{
    SaveImageDialog dialog(parent);
    dialog.setPreviewImage(previewImage);
    dialog.proposeFileName(proposedName);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return TMWMainForm::SaveChoice{dialog.chosenPath(), dialog.selectedTypeIndex()};
}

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

TMWMainForm::TMWMainForm(DesktopServicesPtr desktop, QWidget* parent)
    : QMainWindow(parent), m_desktop(desktop ? std::move(desktop) : systemDesktop()),
      m_openDialog(runOpenDialog), m_saveDialog(runSaveDialog)
{
    setObjectName(QStringLiteral("MWMainForm"));
    setWindowTitle(applicationTitle());
    setWindowIcon(listIcon(IconFramedPicture));
    resize(677, 484);
    setAcceptDrops(true);

    m_framing = new BackgroundFraming(this);
    m_opening = new BackgroundOpen(this);
    m_undoWork = new BackgroundWork(this);
    m_outputWork = new BackgroundWork(this);
    m_framePhotos = new FramePhotos(this, m_desktop);
    buildActions();
    buildMenus();
    buildToolBar();
    buildClientArea();
    buildStatusBar();

    // Pop-up hints are the window's to switch; tool tips of our controls pass through here.
    qApp->installEventFilter(this);

    guarded(*m_desktop, this, [this] { FormCreate(); });
}

TMWMainForm::~TMWMainForm()
{
    qApp->removeEventFilter(this);
}

void TMWMainForm::setOpenDialog(OpenDialog dialog)
{
    m_openDialog = dialog ? std::move(dialog) : OpenDialog(runOpenDialog);
}

void TMWMainForm::setSaveDialog(SaveDialog dialog)
{
    m_saveDialog = dialog ? std::move(dialog) : SaveDialog(runSaveDialog);
}

void TMWMainForm::setCommandLine(const QStringList& arguments)
{
    m_commandLine = arguments;
}

QListView* TMWMainForm::frameThumbs() const
{
    return m_browser->thumbs();
}

QComboBox* TMWMainForm::foldersBox() const
{
    return m_browser->foldersBox();
}

QComboBox* TMWMainForm::frameSizeBox() const
{
    return m_browser->frameSizeBox();
}

QString TMWMainForm::dpiFolder() const
{
    return m_browser->dpiFolder();
}

QString TMWMainForm::statusPanelText(int panel) const
{
    return panel == 0 ? m_statusPanel0->text() : m_statusPanel1->text();
}

// ---------------------------------------------------------------------------------------------
// Building the window

void TMWMainForm::buildActions()
{
    auto make = [this](const char* name, const QString& caption, int icon = -1) {
        auto* action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        if (icon >= 0)
            action->setIcon(listIcon(icon));
        return action;
    };
    auto bind = [this](QAction* action, void (TMWMainForm::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { run(handler); });
    };

    m_open1 = make("Open1", QStringLiteral("Open..."), IconOpen);
    m_open1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    bind(m_open1, &TMWMainForm::Open1Click);
    m_saveAsMenu = make("SaveAsMenu", QStringLiteral("Save As..."), IconSave);
    m_saveAsMenu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    bind(m_saveAsMenu, &TMWMainForm::SaveAsMenuClick);
    m_revert1 = make("Revert1", QStringLiteral("Revert Image..."));
    bind(m_revert1, &TMWMainForm::Revert1Click);
    m_framePhotos1 = make("FramePhotos1", QStringLiteral("Frame Photos..."));
    m_framePhotos1->setStatusTip(QStringLiteral("Frame many photos at once with the chosen frame and options"));
    bind(m_framePhotos1, &TMWMainForm::FramePhotos1Click);
    m_newFrameFromPicture1 = make("NewFrameFromPicture1", QStringLiteral("New Frame from Picture..."));
    m_newFrameFromPicture1->setStatusTip(QStringLiteral("Make a frame of your own from a picture of a whole frame"));
    bind(m_newFrameFromPicture1, &TMWMainForm::NewFrameFromPicture1Click);
    m_exit1 = make("Exit1", QStringLiteral("Exit"), IconExit);
    m_exit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    bind(m_exit1, &TMWMainForm::Exit1Click);

    // The Edit items' shortcuts go through bindEditShortcut(), which refreshes the Edit states
    // first; the items themselves only show the keys.
    m_undoMenu = make("UndoMenu", QStringLiteral("Undo"), IconUndo);
    m_undoMenu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    m_undoMenu->setShortcutContext(Qt::WidgetShortcut);
    m_undoMenu->setVisible(false);
    bind(m_undoMenu, &TMWMainForm::UndoMenuClick);
    m_cropMenu = make("CropMenu", QStringLiteral("Crop..."));
    bind(m_cropMenu, &TMWMainForm::CropMenuClick);
    m_copyMenu = make("CopyMenu", QStringLiteral("Copy"), IconCopy);
    m_copyMenu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    m_copyMenu->setShortcutContext(Qt::WidgetShortcut);
    bind(m_copyMenu, &TMWMainForm::CopyMenuClick);
    m_pasteMenu = make("PasteMenu", QStringLiteral("Paste"), IconPaste);
    m_pasteMenu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    m_pasteMenu->setShortcutContext(Qt::WidgetShortcut);
    bind(m_pasteMenu, &TMWMainForm::PasteMenuClick);
    bindEditShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), m_undoMenu, &TMWMainForm::UndoMenuClick);
    bindEditShortcut(QKeySequence(Qt::CTRL | Qt::Key_C), m_copyMenu, &TMWMainForm::CopyMenuClick);
    bindEditShortcut(QKeySequence(Qt::CTRL | Qt::Key_V), m_pasteMenu, &TMWMainForm::PasteMenuClick);

    m_viewOptions1 = make("ViewOptions1", QStringLiteral("View Options..."));
    bind(m_viewOptions1, &TMWMainForm::ViewOptions1Click);
    m_insetSettings1 = make("InsetSettings1", QStringLiteral("Inset Settings..."));
    bind(m_insetSettings1, &TMWMainForm::InsetSettings1Click);
    m_dpiGroup = new QActionGroup(this);
    m_dpiGroup->setExclusive(true);
    m_frames150dpi = make("Frames150dpi", QStringLiteral("150 DPI"));
    m_frames300dpi = make("Frames300dpi", QStringLiteral("300 DPI"));
    for (QAction* item : {m_frames150dpi, m_frames300dpi}) {
        item->setCheckable(true);
        m_dpiGroup->addAction(item);
        bind(item, &TMWMainForm::Frames150dpiClick);
    }
    m_frames150dpi->setChecked(true);
    m_refresh1 = make("Refresh1", QStringLiteral("Refresh"));
    m_refresh1->setShortcut(QKeySequence(Qt::Key_F5));
    bind(m_refresh1, &TMWMainForm::SnapshotBtnClick);
    m_tryOnPhoto1 = make("TryOnPhoto1", QStringLiteral("Try On Photo"));
    m_tryOnPhoto1->setCheckable(true);
    m_tryOnPhoto1->setChecked(false);
    bind(m_tryOnPhoto1, &TMWMainForm::TryOnPhoto1Click);

    m_helpContents1 = make("HelpContents1", QStringLiteral("Help Contents"));
    m_helpContents1->setShortcut(QKeySequence(Qt::Key_F1));
    bind(m_helpContents1, &TMWMainForm::HelpContents1Click);
    m_helpFlyoverHintsMenu = make("HelpFlyoverHintsMenu", QStringLiteral("Flyover Hints"));
    m_helpFlyoverHintsMenu->setCheckable(true);
    m_helpFlyoverHintsMenu->setChecked(false);
    // The handler inverts the check mark itself; keep Qt from doing it first.
    connect(m_helpFlyoverHintsMenu, &QAction::triggered, this, [this] {
        m_helpFlyoverHintsMenu->setChecked(!m_helpFlyoverHintsMenu->isChecked());
    });
    bind(m_helpFlyoverHintsMenu, &TMWMainForm::HelpFlyoverHintsMenuClick);
    m_about1 = make("About1", QStringLiteral("About..."));
    bind(m_about1, &TMWMainForm::About1Click);
}

void TMWMainForm::bindEditShortcut(const QKeySequence& keys, QAction* item, void (TMWMainForm::*handler)())
{
    // As in the Edit menu itself: the menu's own click refreshes the states, then the item
    // acts only when enabled. Undo is never visible, so its state is kept apart from the item.
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WindowShortcut);
    const auto act = [this, item, handler] {
        guarded(*m_desktop, this, [&] {
            Edit1Click();
            const bool enabled = item == m_undoMenu ? m_undoEnabled : item->isEnabled();
            if (enabled)
                (this->*handler)();
        });
    };
    connect(shortcut, &QShortcut::activated, this, act);
    // While the menu bar holds the keyboard (a menu opened and closed with the keys), the item's
    // own shortcut matches too. Qt then hands the key to one of the two, flagged as ambiguous:
    // whichever gets it acts, so the key works exactly once whatever the menus did.
    connect(shortcut, &QShortcut::activatedAmbiguously, this, act);
    m_editShortcuts[item] = act;
    item->installEventFilter(this);
}

void TMWMainForm::run(void (TMWMainForm::*handler)())
{
    guarded(*m_desktop, this, [&] { (this->*handler)(); });
}

void TMWMainForm::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    m_fileMenu = bar->addMenu(QStringLiteral("&File"));
    m_fileMenu->setObjectName(QStringLiteral("File1"));
    m_fileMenu->addAction(m_open1);
    m_fileMenu->addAction(m_saveAsMenu);
    m_fileMenu->addAction(m_framePhotos1);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_revert1);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_newFrameFromPicture1);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_exit1);

    m_editMenu = bar->addMenu(QStringLiteral("&Edit"));
    m_editMenu->setObjectName(QStringLiteral("Edit1"));
    m_editMenu->addAction(m_undoMenu);
    m_editMenu->addAction(m_cropMenu);
    m_editMenu->addSeparator();
    m_editMenu->addAction(m_copyMenu);
    m_editMenu->addAction(m_pasteMenu);
    connect(m_editMenu, &QMenu::aboutToShow, this, [this] { run(&TMWMainForm::Edit1Click); });

    m_viewMenu = bar->addMenu(QStringLiteral("&View"));
    m_viewMenu->setObjectName(QStringLiteral("View1"));
    m_viewMenu->addAction(m_viewOptions1);
    m_viewMenu->addAction(m_insetSettings1);
    m_frameImagesMenu = m_viewMenu->addMenu(QStringLiteral("Frame Images"));
    m_frameImagesMenu->setObjectName(QStringLiteral("FrameImages1"));
    m_frameImagesMenu->addAction(m_frames150dpi);
    m_frameImagesMenu->addAction(m_frames300dpi);
    m_viewMenu->addAction(m_tryOnPhoto1);
    m_viewMenu->addSeparator();
    m_viewMenu->addAction(m_refresh1);

    m_helpMenu = bar->addMenu(QStringLiteral("&Help"));
    m_helpMenu->setObjectName(QStringLiteral("Help1"));
    m_helpMenu->addAction(m_helpContents1);
    m_helpMenu->addAction(m_helpFlyoverHintsMenu);
    m_helpMenu->addSeparator();
    m_helpMenu->addAction(m_about1);

    for (QMenu* menu : {m_fileMenu, m_editMenu, m_viewMenu, m_frameImagesMenu, m_helpMenu})
        menu->setToolTipsVisible(false);
}

void TMWMainForm::buildToolBar()
{
    m_coolBar = new QToolBar(QStringLiteral("CoolBar1"), this);
    m_coolBar->setObjectName(QStringLiteral("CoolBar1"));
    m_coolBar->setMovable(false);
    m_coolBar->setFloatable(false);
    m_coolBar->setMinimumHeight(26);
    m_coolBar->toggleViewAction()->setVisible(false);
    addToolBar(Qt::TopToolBarArea, m_coolBar);

    m_toolBar = new QToolBar(QStringLiteral("ToolBar1"), m_coolBar);
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_toolBar->setStyleSheet(QStringLiteral("QToolBar#ToolBar1 { border: none; background: transparent; }"));
    m_coolBar->addWidget(m_toolBar);

    auto button = [this](const char* name, int icon, const QString& hint, void (TMWMainForm::*handler)()) {
        auto* b = new QToolButton(m_toolBar);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(listIcon(icon));
        b->setIconSize(QSize(16, 16));
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setToolTip(hint);
        b->setStatusTip(hint);
        connect(b, &QToolButton::clicked, this, [this, handler] { run(handler); });
        m_toolBar->addWidget(b);
        return b;
    };
    auto separator = [this] {
        auto* gap = new QWidget(m_toolBar);
        gap->setFixedWidth(8);
        m_toolBar->addWidget(gap);
    };
    m_openBtn = button("OpenBtn", IconOpen, QStringLiteral("Open an image to process"), &TMWMainForm::Open1Click);
    m_saveBtn = button("SaveBtn", IconSave, QStringLiteral("Save the new image."), &TMWMainForm::SaveAsMenuClick);
    separator();
    m_copyBtn = button("CopyBtn", IconCopy, QStringLiteral("Copy result to clipboard"), &TMWMainForm::CopyMenuClick);
    m_pasteBtn = button("PasteBtn", IconPaste, QStringLiteral("Paste a new image from the clipboard"),
                        &TMWMainForm::PasteMenuClick);
    separator();
    m_snapshotBtn = button("SnapshotBtn", IconSnapshot, QStringLiteral("Take a snapshot of the current result"),
                           &TMWMainForm::SnapshotBtnClick);
}

void TMWMainForm::buildClientArea()
{
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("PTSplitter1"));
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(5);
    setCentralWidget(m_splitter);

    // Left pane: the photo.
    auto* pane1 = new QWidget(m_splitter);
    pane1->setObjectName(QStringLiteral("PTSplitter1_pane1"));
    pane1->setMinimumWidth(200);
    auto* pane1Layout = new QVBoxLayout(pane1);
    pane1Layout->setContentsMargins(0, 0, 0, 0);
    m_iev = new ImageView(pane1);
    m_iev->setObjectName(QStringLiteral("IEV"));
    m_iev->setBackgroundColor(Qt::white);
    m_iev->setMouseInteraction(ImageView::MouseInteraction::Select);
    m_iev->setCursor(Qt::ArrowCursor);
    pane1Layout->addWidget(m_iev);
    connect(m_iev, &ImageView::selectionChanging, this, [this] { run(&TMWMainForm::IEVSelectionChanging); });
    connect(m_iev, &ImageView::selectionChanged, this, [this] { run(&TMWMainForm::IEVSelectionChange); });

    // Right pane: the frame browser.
    m_browser = new FrameBrowser(m_splitter);
    m_browser->setObjectName(QStringLiteral("PTSplitter1_pane2"));
    m_browser->setMinimumWidth(160);
    // The builder, the previews and the inset dialog find a group's settings through it too.
    const FrameLibrary library = FrameLibrary::forProgram(m_desktop->programFolder());
    setActiveFrameLibrary(library);
    m_browser->setLibrary(library);
    connect(m_browser, &FrameBrowser::handlerStarted, this, &TMWMainForm::commandStarted);
    connect(m_browser, &FrameBrowser::frameActivated, this, [this] { run(&TMWMainForm::FrameThumbsDblClick); });
    m_tryOn = new TryOnPreviews(m_browser, this);

    // The output view sits under the thumbnails and is never seen; it only holds the picture
    // that Save As and Copy hand out.
    m_finalIev = new ImageView(m_browser->thumbsContainer());
    m_finalIev->setObjectName(QStringLiteral("FinalIEV"));
    m_finalIev->setGeometry(128, 32, 325, 201);
    m_finalIev->setBackgroundColor(Qt::white);
    m_finalIev->setMouseInteraction(ImageView::MouseInteraction::Select);
    m_finalIev->hide();
    m_finalIev->lower();

    m_splitter->addWidget(pane1);
    m_splitter->addWidget(m_browser);
    // The photo gets what the window gains; the browser keeps its width.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    m_splitter->setSizes({293, std::max(160, width() - 293 - m_splitter->handleWidth())});
}

void TMWMainForm::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    m_statusPanel0 = new QLabel(bar);
    m_statusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    m_statusPanel0->setFixedWidth(100);
    m_statusPanel0->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_statusPanel1 = new QLabel(bar);
    m_statusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    m_statusPanel1->setMinimumWidth(50);
    m_statusPanel1->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    bar->addWidget(m_statusPanel0);
    bar->addWidget(m_statusPanel1, 1);
}

// ---------------------------------------------------------------------------------------------
// Window events

void TMWMainForm::FormCreate()
{
    emit commandStarted(QStringLiteral("FormCreate"));
    m_helpFile = m_desktop->programFolder() + QStringLiteral("mountwell.chm");

    // The recent files at the end of the File menu; they are read at the first show.
    m_fileMenuHandler = new TFileMenuHandler(this, m_desktop);
    m_fileMenuHandler->setFileMenu(m_fileMenu);
    m_fileMenuHandler->setMaxList(10);
    m_fileMenuHandler->setAddShortcut(false);
    m_fileMenuHandler->setOnOpen([this](const QString& path) {
        bool opened = false;
        guarded(*m_desktop, this, [&] {
            FileMenuHandlerOpen(path);
            opened = true;
        });
        return opened;
    });

    m_settingsFolder = makeSettingsFolder();
    m_fileMenuHandler->setIniFolder(m_settingsFolder);
    m_fileMenuHandler->setIniFileName(QStringLiteral("options.ini"));
    // Never throws: a file that cannot be read leaves the defaults and a note for the user.
    m_settings = std::make_unique<SettingsStore>(m_settingsFolder);

    m_finalIev->setSelectionVisible(false);

    // Whatever a stored value sets off, the options window below must still be made.
    guarded(*m_desktop, this, [this] { LoadSettings(); });

    m_optionsWindow = new TOptionsForm(this);
    m_optionsWindow->setGlyphProvider(listIcon);
    LoadFormGeometry(m_optionsWindow);
    m_optionsWindow->setShadowDepth(m_settings->shadowDepth(m_optionsWindow->shadowDepth()));
    m_optionsWindow->setShadowPosition(m_settings->shadowDirection(m_optionsWindow->shadowPosition()));
    m_optionsWindow->setShadowGlyphIndex(m_settings->shadowButtonImage(m_optionsWindow->shadowGlyphIndex()));
    m_optionsWindow->setShadowColor(toQColor(m_settings->shadowColor(toColor(m_optionsWindow->shadowColor()))));
    m_optionsWindow->setBackgroundColor(
        toQColor(m_settings->backgroundColor(toColor(m_optionsWindow->backgroundColor()))));
    applyMatValues(*m_optionsWindow->matPanel(), m_settings->matValues(matValuesOf(*m_optionsWindow->matPanel())));
    connect(m_optionsWindow->matPanel(), &MatOptionsPanel::matChanged, this, &TMWMainForm::matToPreviews);
    matToPreviews();
    connect(m_optionsWindow, &TOptionsForm::backgroundColorChanged, this, [this](const QColor& color) {
        m_iev->setBackgroundColor(color);
        m_finalIev->setBackgroundColor(color);
    });

    // Both views start on the options' background colour: the output view too, so the saved
    // picture matches what the screen shows from the first save on.
    m_iev->setBackgroundColor(m_optionsWindow->backgroundColor());
    m_finalIev->setBackgroundColor(m_optionsWindow->backgroundColor());

    // Everything the stored file could not give, told once.
    const QStringList problems = m_settings->takeProblems();
    if (!problems.isEmpty())
        m_desktop->showMessage(this, QMessageBox::Warning, problems.join(u'\n'));
}

void TMWMainForm::FormShow()
{
    emit commandStarted(QStringLiteral("FormShow"));
    openRememberedPhoto();
    placeOptionsWindow();
    m_optionsWindow->show();
    // A window that never gets the focus (no window manager, focus-stealing prevention) still
    // shows its frames.
    listFramesOnce();
}

void TMWMainForm::openRememberedPhoto()
{
    if (m_openFileName.isEmpty())
        return;
    const QString remembered = m_openFileName;
    readInBackground(remembered, [this, remembered](const Status& outcome) {
        if (outcome)
            return;
        const QString sample = samplePhotoPath(m_desktop->programFolder());
        if (remembered == sample)
            return;  // no sample either: the view stays empty, as with no photo at all
        DisplayHint(QStringLiteral("The last photo, %1, could not be opened; the sample photo is shown.")
                        .arg(QFileInfo(remembered).fileName()));
        m_openFileName = sample;
        readInBackground(sample, {});
    });
}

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
    m_document.releasePhoto();
    // Nothing to write when creation never got as far as the store and the options window.
    if (!m_settings || !m_optionsWindow)
        return;
    // The window closes whatever happens here; a file that cannot be written is reported.
    guarded(*m_desktop, this, [this] {
        SaveSettings();
        m_settings->save();
    });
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
        const bool handled = QMainWindow::event(event);
        // The first activation follows the show handler's work, even when that work waits
        // for the first paint.
        if (m_showWorkPending)
            m_activationPending = true;
        else
            run(&TMWMainForm::FormActivate);
        return handled;
    }
    default:
        return QMainWindow::event(event);
    }
}

bool TMWMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Shortcut) {
        if (const auto it = m_editShortcuts.find(watched); it != m_editShortcuts.end()) {
            it->second();
            return true;
        }
    }
    if (event->type() == QEvent::Expose && m_showWorkPending && watched == static_cast<QObject*>(windowHandle()) && windowHandle()->isExposed())
        QTimer::singleShot(0, this, &TMWMainForm::runShowWork);
    if (event->type() == QEvent::ToolTip && !m_hintsShown) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == this)
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMWMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (event->spontaneous())
        return;
    // The splitter shares out its width only once the window has its size on screen.
    if (m_storedSplitterPosition >= 0) {
        applySplitterPosition(m_storedSplitterPosition);
        m_storedSplitterPosition = -1;
    }
    // The window is painted first; the photo to show (perhaps 24 MP) is decoded right after,
    // when the window system has exposed it, or shortly anyway if it never does.
    m_showWorkPending = true;
    QTimer::singleShot(200, this, &TMWMainForm::runShowWork);
    // Meanwhile the photos that work opens are read on other threads: the one named on the
    // command line (opened at the first show only), the one remembered from last time.
    if (!m_shownBefore && !m_commandLine.value(0).isEmpty())
        m_prefetch.start(QFileInfo(m_commandLine.value(0)).absoluteFilePath());  // as the open names it
    m_prefetch.start(m_openFileName);
    m_shownBefore = true;
}

void TMWMainForm::runShowWork()
{
    if (!m_showWorkPending)
        return;
    m_showWorkPending = false;
    run(&TMWMainForm::FormShow);
    run(&TMWMainForm::RecentFilesShow);
    m_prefetch.clear();
    if (m_activationPending) {
        m_activationPending = false;
        run(&TMWMainForm::FormActivate);
    }
}

void TMWMainForm::closeEvent(QCloseEvent* event)
{
    if (!m_closed) {
        m_closed = true;
        run(&TMWMainForm::FormClose);
    }
    if (m_optionsWindow)
        m_optionsWindow->hide();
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
    const QString path = files.first();
    guarded(*m_desktop, this, [&] {
        emit commandStarted(QStringLiteral("FormDragDrop"));
        FileMenuHandlerOpen(path);
        AddRecentFile(path);
    });
}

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
    const QString chosen = m_openDialog(this, m_openFileName);
    if (chosen.isEmpty())
        return;
    // Only a photo that opened is the one remembered for the next start.
    OpenPhoto(chosen, [this, chosen] { m_openFileName = chosen; });
    AddRecentFile(chosen);
}

void TMWMainForm::SaveAsMenuClick()
{
    emit commandStarted(QStringLiteral("SaveAsMenuClick"));
    PrepareFinalImage();
    // The flattened picture is as large as the photo: it lives only while it is needed.
    const auto release = qScopeGuard([this] { m_finalIev->clearImage(); });
    const std::optional<SaveChoice> choice = m_saveDialog(this, m_lastSaveName, m_finalIev->image());
    if (!choice || choice->fileName.isEmpty())
        return;
    const QString path = completeSavePath(choice->fileName, choice->typeIndex);
    m_lastSaveName = path;
    // Written off the user-interface thread (a 24 MP PNG takes a while); the status bar says so
    // meanwhile. The picture lives as long as the save needs it, the view lets it go now. A save
    // under way when the window closes still finishes before the program ends.
    const QString name = QFileInfo(path).fileName();
    DisplayHint(QStringLiteral("Saving %1...").arg(name));
    m_outputWork->start([this, path, name, picture = m_finalIev->sharedImage(), metadata = m_document.photoMetadata(),
                         dpi = m_document.printDotsPerInch()]() {
        const Status outcome = saveResult(path, *picture, metadata, dpi);
        return [this, outcome, name] {
            if (statusPanelText(1) == QStringLiteral("Saving %1...").arg(name))
                DisplayHint(outcome ? QStringLiteral("Saved %1").arg(name) : QString());
            if (!outcome)
                m_desktop->showMessage(this, QMessageBox::Warning, QString::fromStdString(outcome.reason()));
        };
    }, [this, name] { clearHintIf(QStringLiteral("Saving %1...").arg(name)); });
}

void TMWMainForm::Revert1Click()
{
    emit commandStarted(QStringLiteral("Revert1Click"));
    if (!m_openFileName.isEmpty() && QFileInfo(m_openFileName).isFile())
        OpenPhoto(m_openFileName);
}

void TMWMainForm::Exit1Click()
{
    emit commandStarted(QStringLiteral("Exit1Click"));
    close();
}

// ---------------------------------------------------------------------------------------------
// Photo workspace

bool TMWMainForm::LoadPhoto(const QString& path)
{
    supersedeOpen();
    Status outcome = Status::ok();
    {
        WaitCursor wait;
        outcome = readPhoto(path);
    }
    return showLoaded(outcome);
}

void TMWMainForm::OpenPhoto(const QString& path, std::function<void()> opened)
{
    readInBackground(path, [this, opened = std::move(opened)](const Status& outcome) {
        if (!outcome)
            showLoaded(outcome);  // told in a box; the previous photo stays
        else if (opened)
            opened();
    });
}

void TMWMainForm::readInBackground(const QString& path, std::function<void(const Status&)> arrived)
{
    // A file that cannot be opened is told now, to the command that asked, as before.
    PhotoDocument::checkReadable(path);
    // The start-up read-ahead may have the photo under way already.
    std::shared_ptr<std::future<DecodedPhoto>> readAhead;
    if (std::optional<std::future<DecodedPhoto>> claimed = m_prefetch.claim(path))
        readAhead = std::make_shared<std::future<DecodedPhoto>>(std::move(*claimed));
    m_opening->start(
        [path, readAhead] { return readAhead ? readAhead->get() : PhotoDocument::decodePhoto(path); },
        [this, arrived = std::move(arrived)](BackgroundOpen::Outcome read) {
            updateBusy();
            guarded(*m_desktop, this, [&] {
                if (read.error)
                    std::rethrow_exception(read.error);
                const Status outcome = m_document.adoptPhoto(std::move(*read.photo));
                if (outcome) {
                    showShownImage();
                    m_iev->setMouseInteraction(ImageView::MouseInteraction::Select);
                }
                if (arrived)
                    arrived(outcome);
            });
            // F5 pressed while the photo was read frames what came of it.
            if (m_frameWhenOpened && !openPending()) {
                m_frameWhenOpened = false;
                guarded(*m_desktop, this, [this] { frameSelected(); });
            }
        });
    updateBusy();
}

void TMWMainForm::supersedeOpen()
{
    m_opening->supersede();
    m_frameWhenOpened = false;
    updateBusy();
}

bool TMWMainForm::showLoaded(const Status& outcome)
{
    if (!outcome) {
        // Not there, or no readable picture: the previous photo and view stay as they were.
        m_desktop->showMessage(this, QMessageBox::Warning, QString::fromStdString(outcome.reason()));
        return false;
    }
    showShownImage();
    m_iev->setMouseInteraction(ImageView::MouseInteraction::Select);
    return true;
}

Status TMWMainForm::readPhoto(const QString& path)
{
    if (std::optional<DecodedPhoto> read = m_prefetch.take(path))
        return m_document.adoptPhoto(std::move(*read));
    return m_document.loadPhoto(path);
}

void TMWMainForm::showShownImage()
{
    m_iev->setImage(m_document.sharedShownImage());
    m_iev->setDisplayColours(m_document.screenColours());
    m_iev->deselect();
    showViewSize();
    m_tryOn->setPhoto(m_document.sharedOriginalPhoto());  // a new photo or a crop
}

void TMWMainForm::showViewSize()
{
    // The size panel tells what the view shows now: a new photo, a paste, a crop, an undo, a
    // framing.
    m_statusPanel0->setText(sizeText(m_iev->image().width(), m_iev->image().height()));
}

void TMWMainForm::Edit1Click()
{
    emit commandStarted(QStringLiteral("Edit1Click"));
    UpdateEditMenu();
}

void TMWMainForm::UpdateEditMenu()
{
    const EditMenuState state =
        m_document.editMenuState(mimeOffersImage(QGuiApplication::clipboard()->mimeData()), m_iev->hasSelection());
    m_pasteMenu->setEnabled(state.pasteEnabled);
    m_pasteBtn->setEnabled(state.pasteEnabled);
    m_undoEnabled = state.undoEnabled;
    m_undoMenu->setEnabled(state.undoEnabled);
    m_cropMenu->setEnabled(state.cropEnabled);
    m_copyMenu->setEnabled(state.copyEnabled);
    m_iev->setMouseInteraction(state.selectionAllowed ? ImageView::MouseInteraction::Select
                                                      : ImageView::MouseInteraction::None);
}

void TMWMainForm::UndoMenuClick()
{
    emit commandStarted(QStringLiteral("UndoMenuClick"));
    if (m_undoRebuilding)
        return;  // the Undo under way shows the same picture
    if (std::optional<PhotoDocument::UndoRebuild> job = m_document.pendingUndoRebuild()) {
        // The picture before the shadow is as large as the framed one: rebuilt on another
        // thread, and shown unless something else was shown meanwhile.
        m_undoRebuilding = true;
        m_undoWork->start([this, job = *job]() -> BackgroundWork::Finish {
            std::shared_ptr<Image> step;
            std::exception_ptr error;  // out of memory, told as any command's failure
            try {
                step = std::make_shared<Image>(job());
            } catch (...) {
                error = std::current_exception();
            }
            return [this, job, step, error] {
                m_undoRebuilding = false;
                guarded(*m_desktop, this, [&] {
                    if (error)
                        std::rethrow_exception(error);
                    if (m_document.adoptUndoStep(job, std::move(*step)))
                        showUndone();
                });
            };
        });
        return;
    }
    showUndone();
}

void TMWMainForm::showUndone()
{
    if (m_document.undo()) {
        m_iev->setImage(m_document.sharedShownImage());
        showViewSize();
    }
}

void TMWMainForm::CropMenuClick()
{
    emit commandStarted(QStringLiteral("CropMenuClick"));
    const auto answer = m_desktop->showMessage(this, QMessageBox::Warning, PhotoDocument::cropConfirmationText(),
                                    QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    if (answer != QMessageBox::Ok)
        return;
    if (!m_iev->hasSelection())
        return;
    if (m_document.crop(m_iev->selection(), toColor(m_iev->backgroundColor())))
        showShownImage();
}

void TMWMainForm::PasteMenuClick()
{
    emit commandStarted(QStringLiteral("PasteMenuClick"));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!mimeOffersImage(data))
        return;
    std::optional<Image> picture = imageFromMimeData(data);
    supersedeOpen();
    m_document.pastePhoto(picture ? std::move(*picture) : Image());
    showShownImage();
    m_iev->setMouseInteraction(ImageView::MouseInteraction::Select);
}

void TMWMainForm::PrepareFinalImage()
{
    // An opaque 24-bit picture flattens to itself: share it rather than copy it.
    const std::shared_ptr<const Image> shown = m_document.sharedShownImage();
    if (shown && !shown->isEmpty() && !shown->hasAlpha() && shown->bitsPerPixel() == 24)
        m_finalIev->setImage(shown);
    else
        m_finalIev->setImage(prepareFinalImage(m_iev->image(), inPhotoSpace(toColor(m_finalIev->backgroundColor()),
                                                                     m_document.frameColours())));
}

void TMWMainForm::CopyMenuClick()
{
    emit commandStarted(QStringLiteral("CopyMenuClick"));
    PrepareFinalImage();
    // The clipboard's formats (a PNG among them) are made off the user-interface thread and
    // handed to the clipboard when they are ready.
    DisplayHint(QStringLiteral("Copying..."));
    m_outputWork->start([this, picture = m_finalIev->sharedImage(), metadata = m_document.photoMetadata()]() {
        // Owned by the clipboard once handed over; deleted with the hand-over if that never comes.
        auto data = std::make_shared<std::unique_ptr<QMimeData>>(mimeDataForImage(*picture, metadata));
        (*data)->moveToThread(QCoreApplication::instance()->thread());
        return [this, data] {
            clearHintIf(QStringLiteral("Copying..."));
            QGuiApplication::clipboard()->setMimeData(data->release());
        };
    }, [this] { clearHintIf(QStringLiteral("Copying...")); });
    m_finalIev->clearImage();
}

void TMWMainForm::IEVSelectionChanging()
{
    m_statusPanel0->setText(selectionSizeText(m_iev->selection()));
}

void TMWMainForm::IEVSelectionChange()
{
    IEVSelectionChanging();
}

void TMWMainForm::FileMenuHandlerOpen(const QString& path)
{
    OpenPhoto(path, [this, path] { m_openFileName = path; });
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

void TMWMainForm::InsetSettings1Click()
{
    emit commandStarted(QStringLiteral("InsetSettings1Click"));
    runInsetSettings(this, *m_browser);
    m_tryOn->insetsChanged();
}

void TMWMainForm::FramePhotos1Click()
{
    emit commandStarted(QStringLiteral("FramePhotos1Click"));
    if (m_browser->selectedIndex() < 0) {
        m_desktop->showMessage(this, QMessageBox::Information, QStringLiteral("Choose a frame first."));
        return;
    }
    FramePhotosChoice choice;
    choice.framePath = frameFilePath(m_browser->selectedFileName());
    choice.scale = scaleForIndex(m_browser->scaleIndex());
    choice.shadow.position = m_optionsWindow->shadowPosition();
    choice.shadow.depth = m_optionsWindow->shadowDepth();
    choice.shadow.color = toColor(m_optionsWindow->shadowColor());
    choice.background = toColor(m_optionsWindow->backgroundColor());
    choice.setDpi = m_frames150dpi->isChecked() ? 150 : 300;
    choice.mat = m_optionsWindow->matPanel()->matSpec();
    choice.keepProportions = m_optionsWindow->matPanel()->keepProportions();
    m_framePhotos->run(choice);
}

void TMWMainForm::NewFrameFromPicture1Click()
{
    emit commandStarted(QStringLiteral("NewFrameFromPicture1Click"));
    const FrameLibrary& library = m_browser->library();
    const std::optional<NewFrameWritten> made = runNewFrameFromPicture(*m_desktop,
        this, library.writableRoot(), library.groups(m_browser->dpiFolder()), m_document.originalPhoto());
    if (made)
        m_browser->showFrame(made->group, made->name);
}

void TMWMainForm::Frames150dpiClick()
{
    emit commandStarted(QStringLiteral("Frames150dpiClick"));
    // The action group has moved the check mark to the clicked item already.
    ListFrameGroups();
    matToPreviews();
}

void TMWMainForm::matToPreviews()
{
    // Try On shows the mat as it is chosen, its millimetres in the DPI set's pixels.
    if (m_optionsWindow)
        m_tryOn->maker()->setMat(m_optionsWindow->matPanel()->matSpec(), m_frames150dpi->isChecked() ? 150 : 300);
}

void TMWMainForm::SnapshotBtnClick()
{
    emit commandStarted(QStringLiteral("SnapshotBtnClick"));
    m_iev->deselect();
    if (m_browser->selectedIndex() >= 0)
        FrameThumbsDblClick();
}

void TMWMainForm::TryOnPhoto1Click()
{
    emit commandStarted(QStringLiteral("TryOnPhoto1Click"));
    m_tryOn->setEnabled(m_tryOnPhoto1->isChecked());
}

bool TMWMainForm::tryOnPhoto() const
{
    return m_tryOnPhoto1->isChecked();
}

void TMWMainForm::setTryOnPhoto(bool on)
{
    m_tryOnPhoto1->setChecked(on);
    m_tryOn->setEnabled(on);
}

void TMWMainForm::FrameThumbsDblClick()
{
    emit commandStarted(QStringLiteral("FrameThumbsDblClick"));
    frameSelected();
}

void TMWMainForm::frameSelected()
{
    if (m_browser->selectedIndex() < 0)
        return;
    if (openPending()) {
        m_frameWhenOpened = true;  // the photo being read is the one meant
        return;
    }
    m_iev->deselect();
    FramingRequest request;
    request.framePath = frameFilePath(m_browser->selectedFileName());
    request.scale = scaleForIndex(m_browser->scaleIndex());
    request.frameColours = m_document.frameColours();
    request.shadow.position = m_optionsWindow->shadowPosition();
    request.shadow.depth = m_optionsWindow->shadowDepth();
    request.shadow.color = toColor(m_optionsWindow->shadowColor());
    request.setDpi = m_frames150dpi->isChecked() ? 150 : 300;
    request.mat = m_optionsWindow->matPanel()->matSpec();
    request.keepProportions = m_optionsWindow->matPanel()->keepProportions();
    const double dpi = printDotsPerInch(request.setDpi, request.scale);
    // Framed on a thread of its own: the window keeps painting and taking input, a second F5
    // starts over with the newest choice, and Exit does not wait for it.
    const std::shared_ptr<const Image> source = m_document.sharedOriginalPhoto();
    // No photo frames an empty one, which fails with its reason as any framing does.
    std::shared_ptr<const Image> photo = source ? source : std::make_shared<const Image>();
    m_framing->start(std::move(photo), std::move(request), [this, source, dpi](BackgroundFraming::Outcome outcome) {
        guarded(*m_desktop, this, [&] { framingDone(source, std::move(outcome), dpi); });
    });
    updateBusy();
}

void TMWMainForm::framingDone(const std::shared_ptr<const Image>& source, BackgroundFraming::Outcome outcome,
                              double dotsPerInch)
{
    updateBusy();
    // Whatever happened to the framing, the view stops selecting, the window counts the frame
    // as applied and shows the size of what the view holds; a failure keeps the old picture.
    const auto cleanUp = qScopeGuard([this] {
        m_iev->setMouseInteraction(ImageView::MouseInteraction::None);
        m_document.markFrameApplied();
        showViewSize();
    });
    if (source != m_document.sharedOriginalPhoto())
        return;  // another photo was opened meanwhile: this framing is of no use
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    Result<FramingResult>& framed = *outcome.framed;
    if (!framed) {
        reportFailure(*m_desktop, this, framed.status());
        return;
    }
    m_document.setFramedResult(std::move(framed->image), std::move(framed->beforeShadow));
    m_document.setPrintDotsPerInch(dotsPerInch);
    m_iev->setImage(m_document.sharedShownImage());
}

void TMWMainForm::updateBusy()
{
    // The window still works meanwhile; the cursor only says that a result is coming.
    const bool busy = framingPending() || openPending();
    if (busy == m_busyShown)
        return;
    m_busyShown = busy;
    const Qt::CursorShape shape = busy ? Qt::BusyCursor : Qt::ArrowCursor;
    m_browser->thumbs()->setCursor(shape);
    m_iev->setCursor(shape);
}

// ---------------------------------------------------------------------------------------------
// Help menu

void TMWMainForm::HelpContents1Click()
{
    emit commandStarted(QStringLiteral("HelpContents1Click"));
    // When nothing can show the help file or the user guide, the user is told where the guide is.
    if (!openHelpContents(*m_desktop, m_helpFile)) {
        const QString guide = userGuidePath(m_desktop->programFolder());
        m_desktop->showMessage(this, QMessageBox::Information,
                    guide.isEmpty() ? QStringLiteral("No program could show the help, and the user guide is not installed.")
                                    : QStringLiteral("No program could show the help. The user guide is here:\n%1").arg(guide));
    }
}

void TMWMainForm::HelpFlyoverHintsMenuClick()
{
    emit commandStarted(QStringLiteral("HelpFlyoverHintsMenuClick"));
    m_helpFlyoverHintsMenu->setChecked(!m_helpFlyoverHintsMenu->isChecked());
    m_hintsShown = m_helpFlyoverHintsMenu->isChecked();
}

void TMWMainForm::About1Click()
{
    emit commandStarted(QStringLiteral("About1Click"));
    auto* box = new TAboutBox(this, [this](const QString& address) { OpenWebPage(address); });
    box->exec();
}

void TMWMainForm::DisplayHint(const QString& hint)
{
    m_statusPanel1->setText(hint);
}

void TMWMainForm::clearHintIf(const QString& hint)
{
    if (m_statusPanel1->text() == hint)
        DisplayHint(QString());
}

void TMWMainForm::OpenWebPage(const QString& address)
{
    if (!m_desktop->openUrl(QUrl(address)))
        m_desktop->showMessage(this, QMessageBox::Information,
                    QStringLiteral("No program could open the web page. Its address is:\n%1").arg(address));
}

// ---------------------------------------------------------------------------------------------
// Seams: the settings store, the recent-files list and the frame browser fill these in.

void TMWMainForm::LoadSettings()
{
    m_openFileName = m_settings->lastOpened(samplePhotoPath(m_desktop->programFolder()));
    if (m_settings->showHints())
        HelpFlyoverHintsMenuClick();
    if (m_settings->use300dpi())
        m_frames300dpi->trigger();
    if (m_settings->tryOnPhoto())
        setTryOnPhoto(true);
    LoadFormGeometry(this);
    m_storedSplitterPosition = m_settings->splitterPosition(width());
    applySplitterPosition(m_storedSplitterPosition);
}

void TMWMainForm::LoadFormGeometry(QWidget* form)
{
    const QRect stored = m_settings->formGeometry(form->objectName(), QRect(form->pos(), form->size()));
    // Without a stored place (a first run) the desktop places the window.
    if (m_settings->hasFormPosition(form->objectName())) {
        form->move(stored.topLeft());
        if (form == m_optionsWindow)
            m_optionsPlaced = true;
    }
    form->resize(stored.size());
}

void TMWMainForm::SaveFormGeometry(QWidget* form)
{
    m_settings->writeFormGeometry(form->objectName(), QRect(form->pos(), form->size()));
}

void TMWMainForm::applySplitterPosition(int position)
{
    const int total = m_splitter->width() - m_splitter->handleWidth();
    m_splitter->setSizes({position, std::max(0, total - position)});
}

void TMWMainForm::SaveSettings()
{
    SettingsStore::Values values;
    values.lastOpened = m_openFileName;
    values.showHints = m_helpFlyoverHintsMenu->isChecked();
    values.splitterPosition = m_splitter->sizes().value(0);
    values.shadowDepth = m_optionsWindow->shadowDepth();
    values.shadowDirection = m_optionsWindow->shadowPosition();
    values.shadowButtonImage = m_optionsWindow->shadowGlyphIndex();
    values.shadowColor = toColor(m_optionsWindow->shadowColor());
    values.backgroundColor = toColor(m_optionsWindow->backgroundColor());
    values.use150dpi = m_frames150dpi->isChecked();
    values.tryOnPhoto = tryOnPhoto();
    m_settings->store(values);
    m_settings->storeMat(matValuesOf(*m_optionsWindow->matPanel()), m_optionsWindow->matPanel()->anySet());
    SaveFormGeometry(this);
    SaveFormGeometry(m_optionsWindow);
}

void TMWMainForm::ListFrameGroups()
{
    m_browser->ListFrameGroups(m_frames300dpi->isChecked() ? QStringLiteral("300dpi") : QStringLiteral("150dpi"));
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

} // namespace mw
