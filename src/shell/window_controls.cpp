/*
 * Builds the main window's controls in a fixed order: actions, menus, tool bar, client area,
 * status bar. Actions come first because the menus add them. Each object is parented to the window
 * or to one of its children, and the returned WindowControls holds pointers to them. Most controls
 * are given an object name. Checkable items start in a set state: 150 DPI checked, Try On Photo,
 * Frame Round the Photo and Flyover Hints unchecked. The status panel's starting width is the same
 * 100 as StatusHints::kSizePanelWidth.
 */
#include "shell/window_controls.h"

#include "framelib/ui/frame_browser.h"
#include "shell/icons.h"
#include "shell/image_view.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace mw {

bool WindowControls::use300dpi() const
{
    // The DPI group is exclusive and 150 DPI starts checked, so false means 150 DPI.
    return frames300dpi->isChecked();
}

QString WindowControls::dpiFolderName() const
{
    // The folder for the frame images follows the checked DPI item.
    return use300dpi() ? QStringLiteral("300dpi") : QStringLiteral("150dpi");
}

namespace {

// The action is owned by the window. A negative icon means no icon, and any other value indexes
// listIcon().
QAction* makeAction(QMainWindow& window, const char* name, const QString& caption, int icon = -1)
{
    auto* action = new QAction(caption, &window);
    action->setObjectName(QString::fromLatin1(name));
    if (icon >= 0)
        action->setIcon(listIcon(icon));
    return action;
}

void buildActions(QMainWindow& window, WindowControls& c)
{
    // Supplies the window so each call below gives only the name, caption and icon.
    auto make = [&window](const char* name, const QString& caption, int icon = -1) {
        return makeAction(window, name, caption, icon);
    };
    c.open1 = make("Open1", QStringLiteral("Open..."), IconOpen);
    c.open1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    c.saveAsMenu = make("SaveAsMenu", QStringLiteral("Save As..."), IconSave);
    c.saveAsMenu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    c.print1 = make("Print1", QStringLiteral("Print..."));
    c.print1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    // The status tip shows in the status bar while the item is highlighted.
    c.print1->setStatusTip(QStringLiteral("Print the picture at its true size"));
    c.exportPdf1 = make("ExportPdf1", QStringLiteral("Export PDF..."));
    c.exportPdf1->setStatusTip(QStringLiteral("Save the picture as a PDF page of its print size"));
    c.printPreview1 = make("PrintPreview1", QStringLiteral("Print Preview..."));
    c.revert1 = make("Revert1", QStringLiteral("Revert Image..."));
    c.framePhotos1 = make("FramePhotos1", QStringLiteral("Frame Photos..."));
    c.framePhotos1->setStatusTip(QStringLiteral("Frame many photos at once with the chosen frame and options"));
    c.newFrameFromPicture1 = make("NewFrameFromPicture1", QStringLiteral("New Frame from Picture..."));
    c.newFrameFromPicture1->setStatusTip(QStringLiteral("Make a frame of your own from a picture of a whole frame"));
    c.exit1 = make("Exit1", QStringLiteral("Exit"), IconExit);
    c.exit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));

    // The Edit items only show their keys; the keys themselves go through EditCommands, which
    // refreshes the Edit states first.
    c.undoMenu = make("UndoMenu", QStringLiteral("Undo"), IconUndo);
    c.undoMenu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    // WidgetShortcut makes the key fire only while a widget holding the action has focus. So the
    // menu shows Ctrl+Z without the key acting from the window at large.
    c.undoMenu->setShortcutContext(Qt::WidgetShortcut);
    // Undo stays in the Edit menu but hidden until something shows it.
    c.undoMenu->setVisible(false);
    c.cropMenu = make("CropMenu", QStringLiteral("Crop..."));
    c.copyMenu = make("CopyMenu", QStringLiteral("Copy"), IconCopy);
    c.copyMenu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    c.copyMenu->setShortcutContext(Qt::WidgetShortcut);
    c.pasteMenu = make("PasteMenu", QStringLiteral("Paste"), IconPaste);
    c.pasteMenu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    c.pasteMenu->setShortcutContext(Qt::WidgetShortcut);

    c.viewOptions1 = make("ViewOptions1", QStringLiteral("View Options..."));
    c.viewMat1 = make("ViewMat1", QStringLiteral("Mat..."));
    c.viewMat1->setStatusTip(QStringLiteral("Choose a mat between the frame and the photo"));
    c.insetSettings1 = make("InsetSettings1", QStringLiteral("Inset Settings..."));
    c.printSize1 = make("PrintSize1", QStringLiteral("Print Size..."));
    c.frameAround1 = make("FrameAround1", QStringLiteral("Frame Round the Photo"));
    c.frameAround1->setCheckable(true);
    c.frameAround1->setChecked(false);
    c.printSize1->setStatusTip(QStringLiteral("Choose the photo's size on paper and the framed picture's outer size"));
    c.frameAround1->setStatusTip(QStringLiteral("Lay the frame round the photo so that all of the photo stays in sight"));
    // Exclusive: checking one DPI item unchecks the other.
    c.dpiGroup = new QActionGroup(&window);
    c.dpiGroup->setExclusive(true);
    c.frames150dpi = make("Frames150dpi", QStringLiteral("150 DPI"));
    c.frames300dpi = make("Frames300dpi", QStringLiteral("300 DPI"));
    for (QAction* item : {c.frames150dpi, c.frames300dpi}) {
        item->setCheckable(true);
        c.dpiGroup->addAction(item);
    }
    // With 150 DPI checked here, dpiFolderName() gives "150dpi" until the user picks 300.
    c.frames150dpi->setChecked(true);
    c.refresh1 = make("Refresh1", QStringLiteral("Refresh"));
    c.refresh1->setShortcut(QKeySequence(Qt::Key_F5));
    c.actualPixels1 = make("ActualPixels1", QStringLiteral("Actual Pixels"));
    c.actualPixels1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
    c.actualPixels1->setStatusTip(QStringLiteral("Show the picture at 100 %; Ctrl+wheel zooms about the pointer"));
    c.fitInWindow1 = make("FitInWindow1", QStringLiteral("Fit in Window"));
    c.fitInWindow1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    c.fitInWindow1->setStatusTip(QStringLiteral("Shrink the picture to fit the view"));
    c.tryOnPhoto1 = make("TryOnPhoto1", QStringLiteral("Try On Photo"));
    c.tryOnPhoto1->setCheckable(true);
    c.tryOnPhoto1->setChecked(false);

    c.helpContents1 = make("HelpContents1", QStringLiteral("Help Contents"));
    c.helpContents1->setShortcut(QKeySequence(Qt::Key_F1));
    c.helpFlyoverHintsMenu = make("HelpFlyoverHintsMenu", QStringLiteral("Flyover Hints"));
    c.helpFlyoverHintsMenu->setCheckable(true);
    // Starts unchecked, in step with StatusHints, whose flyover flag also starts false.
    c.helpFlyoverHintsMenu->setChecked(false);
    c.about1 = make("About1", QStringLiteral("About..."));
}

void buildMenus(QMainWindow& window, WindowControls& c)
{
    // menuBar() makes the bar if the window has none yet.
    QMenuBar* bar = window.menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    c.fileMenu = bar->addMenu(QStringLiteral("&File"));
    c.fileMenu->setObjectName(QStringLiteral("File1"));
    c.fileMenu->addAction(c.open1);
    c.fileMenu->addAction(c.saveAsMenu);
    c.fileMenu->addAction(c.print1);
    c.fileMenu->addAction(c.printPreview1);
    c.fileMenu->addAction(c.exportPdf1);
    c.fileMenu->addAction(c.framePhotos1);
    c.fileMenu->addSeparator();
    c.fileMenu->addAction(c.revert1);
    c.fileMenu->addSeparator();
    c.fileMenu->addAction(c.newFrameFromPicture1);
    c.fileMenu->addSeparator();
    c.fileMenu->addAction(c.exit1);

    c.editMenu = bar->addMenu(QStringLiteral("&Edit"));
    c.editMenu->setObjectName(QStringLiteral("Edit1"));
    c.editMenu->addAction(c.undoMenu);
    c.editMenu->addAction(c.cropMenu);
    c.editMenu->addSeparator();
    c.editMenu->addAction(c.copyMenu);
    c.editMenu->addAction(c.pasteMenu);

    c.viewMenu = bar->addMenu(QStringLiteral("&View"));
    c.viewMenu->setObjectName(QStringLiteral("View1"));
    c.viewMenu->addAction(c.viewOptions1);
    c.viewMenu->addAction(c.viewMat1);
    c.viewMenu->addAction(c.insetSettings1);
    c.viewMenu->addAction(c.printSize1);
    c.viewMenu->addAction(c.frameAround1);
    // addMenu() on the View menu makes the Frame Images submenu in place, between Frame Round the
    // Photo and Try On Photo.
    c.frameImagesMenu = c.viewMenu->addMenu(QStringLiteral("Frame Images"));
    c.frameImagesMenu->setObjectName(QStringLiteral("FrameImages1"));
    c.frameImagesMenu->addAction(c.frames150dpi);
    c.frameImagesMenu->addAction(c.frames300dpi);
    c.viewMenu->addAction(c.tryOnPhoto1);
    c.viewMenu->addSeparator();
    c.viewMenu->addAction(c.actualPixels1);
    c.viewMenu->addAction(c.fitInWindow1);
    c.viewMenu->addSeparator();
    c.viewMenu->addAction(c.refresh1);

    c.helpMenu = bar->addMenu(QStringLiteral("&Help"));
    c.helpMenu->setObjectName(QStringLiteral("Help1"));
    c.helpMenu->addAction(c.helpContents1);
    c.helpMenu->addAction(c.helpFlyoverHintsMenu);
    c.helpMenu->addSeparator();
    c.helpMenu->addAction(c.about1);

    // The menus show no pop-up hints of their items, the submenu included.
    for (QMenu* menu : {c.fileMenu, c.editMenu, c.viewMenu, c.frameImagesMenu, c.helpMenu})
        menu->setToolTipsVisible(false);
}

void buildToolBar(QMainWindow& window, WindowControls& c)
{
    // The outer bar, which holds the inner tool bar as a widget. It cannot be moved or floated.
    c.coolBar = new QToolBar(QStringLiteral("CoolBar1"), &window);
    c.coolBar->setObjectName(QStringLiteral("CoolBar1"));
    c.coolBar->setMovable(false);
    c.coolBar->setFloatable(false);
    c.coolBar->setMinimumHeight(26);
    // Hiding the toggle action removes the bar from the window's context menu, so the user cannot
    // hide it.
    c.coolBar->toggleViewAction()->setVisible(false);
    window.addToolBar(Qt::TopToolBarArea, c.coolBar);

    // The inner bar is a child of the outer one and lives inside it as a widget.
    c.toolBar = new QToolBar(QStringLiteral("ToolBar1"), c.coolBar);
    c.toolBar->setObjectName(QStringLiteral("ToolBar1"));
    c.toolBar->setMovable(false);
    c.toolBar->setFloatable(false);
    c.toolBar->setIconSize(QSize(16, 16));
    c.toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // No border or background of its own, so only the outer bar shows.
    c.toolBar->setStyleSheet(QStringLiteral("QToolBar#ToolBar1 { border: none; background: transparent; }"));
    c.coolBar->addWidget(c.toolBar);

    QToolBar* bar = c.toolBar;
    // The buttons are plain QToolButtons, not actions, so their clicks are connected elsewhere.
    // The tooltip and status tip carry the same text. NoFocus leaves keyboard focus where it was.
    auto button = [bar](const char* name, int icon, const QString& hint) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(listIcon(icon));
        b->setIconSize(QSize(16, 16));
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setToolTip(hint);
        b->setStatusTip(hint);
        bar->addWidget(b);
        return b;
    };
    // A fixed 8-pixel blank widget is used as the gap in place of a separator line.
    auto separator = [bar] {
        auto* gap = new QWidget(bar);
        gap->setFixedWidth(8);
        bar->addWidget(gap);
    };
    c.openBtn = button("OpenBtn", IconOpen, QStringLiteral("Open an image to process"));
    c.saveBtn = button("SaveBtn", IconSave, QStringLiteral("Save the new image."));
    separator();
    c.copyBtn = button("CopyBtn", IconCopy, QStringLiteral("Copy result to clipboard"));
    c.pasteBtn = button("PasteBtn", IconPaste, QStringLiteral("Paste a new image from the clipboard"));
    separator();
    c.snapshotBtn = button("SnapshotBtn", IconSnapshot, QStringLiteral("Take a snapshot of the current result"));
}

void buildClientArea(QMainWindow& window, WindowControls& c)
{
    c.splitter = new QSplitter(Qt::Horizontal, &window);
    c.splitter->setObjectName(QStringLiteral("PTSplitter1"));
    // Neither pane can be collapsed, so the 200 and 160 pixel minimum widths always hold.
    c.splitter->setChildrenCollapsible(false);
    c.splitter->setHandleWidth(5);
    window.setCentralWidget(c.splitter);

    // Left pane: the photo.
    auto* pane1 = new QWidget(c.splitter);
    pane1->setObjectName(QStringLiteral("PTSplitter1_pane1"));
    pane1->setMinimumWidth(200);
    auto* pane1Layout = new QVBoxLayout(pane1);
    pane1Layout->setContentsMargins(0, 0, 0, 0);
    // The zero-margin layout lets the view fill the left pane.
    c.iev = new ImageView(pane1);
    c.iev->setObjectName(QStringLiteral("IEV"));
    c.iev->setBackgroundColor(Qt::white);
    c.iev->setMouseInteraction(ImageView::MouseInteraction::Select);
    c.iev->setCursor(Qt::ArrowCursor);
    pane1Layout->addWidget(c.iev);

    // Right pane: the frame browser.
    c.browser = new FrameBrowser(c.splitter);
    c.browser->setObjectName(QStringLiteral("PTSplitter1_pane2"));
    c.browser->setMinimumWidth(160);

    c.splitter->addWidget(pane1);
    c.splitter->addWidget(c.browser);
    // The photo gets what the window gains; the browser keeps its width.
    c.splitter->setStretchFactor(0, 1);
    // Factor 0 keeps the browser's width as the window resizes.
    c.splitter->setStretchFactor(1, 0);
    // The photo gets 293 pixels and the browser the rest, at least 160. A window 800 wide with a
    // 5-pixel handle gives 293 and 502.
    c.splitter->setSizes({293, std::max(160, window.width() - 293 - c.splitter->handleWidth())});
}

void buildStatusBar(QMainWindow& window, WindowControls& c)
{
    QStatusBar* bar = window.statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    c.statusPanel0 = new QLabel(bar);
    c.statusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    // Fixed at StatusHints' 100-pixel minimum, which showSize() later widens as the text needs.
    c.statusPanel0->setFixedWidth(100);
    c.statusPanel0->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    c.statusPanel1 = new QLabel(bar);
    c.statusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    c.statusPanel1->setMinimumWidth(50);
    c.statusPanel1->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    bar->addWidget(c.statusPanel0);
    // Stretch 1 lets the hint panel take the status bar's remaining width.
    bar->addWidget(c.statusPanel1, 1);
}

} // namespace

// Called once for the window. The struct of pointers is returned by value, and the window keeps
// ownership of the objects.
WindowControls buildWindowControls(QMainWindow& window)
{
    WindowControls controls;
    buildActions(window, controls);
    buildMenus(window, controls);
    buildToolBar(window, controls);
    buildClientArea(window, controls);
    buildStatusBar(window, controls);
    return controls;
}

} // namespace mw
