#pragma once
// The main window's controls: its actions, menus, toolbar, the two panes and the status bar,
// made with their object names, captions, keys and hints. Nothing here acts: the window wires
// each action and button to its command (see TMWMainForm's constructor).
#include <QString>

class QAction;
class QActionGroup;
class QLabel;
class QMainWindow;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;

namespace mw {

class FrameBrowser;
class ImageView;

struct WindowControls {
    // Menus.
    QMenu* fileMenu = nullptr;
    QMenu* editMenu = nullptr;
    QMenu* viewMenu = nullptr;
    QMenu* frameImagesMenu = nullptr;
    QMenu* helpMenu = nullptr;
    // File.
    QAction* open1 = nullptr;
    QAction* saveAsMenu = nullptr;
    QAction* print1 = nullptr;
    QAction* printPreview1 = nullptr;
    QAction* exportPdf1 = nullptr;
    QAction* framePhotos1 = nullptr;
    QAction* revert1 = nullptr;
    QAction* newFrameFromPicture1 = nullptr;
    QAction* exit1 = nullptr;
    // Edit. Undo stays hidden: its keys still work (see EditCommands).
    QAction* undoMenu = nullptr;
    QAction* cropMenu = nullptr;
    QAction* copyMenu = nullptr;
    QAction* pasteMenu = nullptr;
    // View.
    QAction* viewOptions1 = nullptr;
    QAction* viewMat1 = nullptr;      // the mat's window
    QAction* insetSettings1 = nullptr;
    QAction* printSize1 = nullptr;    // the Print Size window
    QAction* frameAround1 = nullptr;  // checked: the frame goes round the photo, not over its edges
    QActionGroup* dpiGroup = nullptr;
    QAction* frames150dpi = nullptr;
    QAction* frames300dpi = nullptr;
    QAction* tryOnPhoto1 = nullptr;
    QAction* refresh1 = nullptr;
    QAction* actualPixels1 = nullptr;  // Ctrl+1: the picture at 100 %
    QAction* fitInWindow1 = nullptr;   // Ctrl+0: shrunk to fit, the default
    // Help.
    QAction* helpContents1 = nullptr;
    QAction* helpFlyoverHintsMenu = nullptr;
    QAction* about1 = nullptr;
    // Toolbar.
    QToolBar* coolBar = nullptr;
    QToolBar* toolBar = nullptr;
    QToolButton* openBtn = nullptr;
    QToolButton* saveBtn = nullptr;
    QToolButton* copyBtn = nullptr;
    QToolButton* pasteBtn = nullptr;
    QToolButton* snapshotBtn = nullptr;
    // Client area: the photo on the left, the frame browser on the right.
    QSplitter* splitter = nullptr;
    ImageView* iev = nullptr;
    FrameBrowser* browser = nullptr;
    // Status bar: 0 the picture's size, 1 the hints.
    QLabel* statusPanel0 = nullptr;
    QLabel* statusPanel1 = nullptr;

    // The frame set the View menu has chosen.
    bool use300dpi() const;
    int setDpi() const { return use300dpi() ? 300 : 150; }
    QString dpiFolderName() const;
};

// Makes every control of `window` (menu bar, toolbar, central splitter, status bar).
WindowControls buildWindowControls(QMainWindow& window);

} // namespace mw
