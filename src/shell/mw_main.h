#pragma once
// TMWMainForm, the main window: the photo view and the frame browser side by side, the menus,
// toolbar and status bar, and the commands. Handlers stay thin: the photo workspace
// (workspace/) does the work, the window shows its results and its messages.
#include "imaging/image.h"
#include "shell/background_framing.h"
#include "shell/background_open.h"
#include "shell/background_work.h"
#include "settings/ui/desktop_services.h"
#include "shell/frame_photos.h"
#include "workspace/photo_document.h"
#include "workspace/photo_prefetch.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QListView;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;

namespace mw {

class FrameBrowser;
class ImageView;
class SettingsStore;
class TFileMenuHandler;
class TOptionsForm;
class TryOnPreviews;

class TMWMainForm : public QMainWindow {
    Q_OBJECT
public:
    // The file dialogs, replaceable so tests (and scripts) can drive Open and Save As.
    // Open returns the chosen name, empty on Cancel.
    using OpenDialog = std::function<QString(QWidget* parent, const QString& proposedName)>;
    struct SaveChoice {
        QString fileName;   // as the dialog returned it
        int typeIndex = 0;  // index into saveFileTypes()
    };
    // nullopt on Cancel. `preview` is the output image the dialog may show.
    using SaveDialog = std::function<std::optional<SaveChoice>(QWidget* parent, const QString& proposedName,
                                                               const Image& preview)>;

    // `desktop` answers the window's message boxes, opens its documents and addresses and names
    // the program's folder; null means the real desktop.
    explicit TMWMainForm(DesktopServicesPtr desktop, QWidget* parent = nullptr);
    ~TMWMainForm() override;

    void setOpenDialog(OpenDialog dialog);
    void setSaveDialog(SaveDialog dialog);
    // The program's arguments without the program name; the first may name a photo to open.
    void setCommandLine(const QStringList& arguments);

    // The program's folder, with a trailing "/": the frame library, sample.jpg and the help
    // file are looked for there.
    QString programFolder() const { return m_desktop->programFolder(); }
    const DesktopServices& desktop() const { return *m_desktop; }

    // --- State other parts of the program read ---
    const PhotoDocument& document() const { return m_document; }
    const Image& originalPhoto() const { return m_document.originalPhoto(); }
    bool frameApplied() const { return m_document.frameApplied(); }
    ImageView* mainView() const { return m_iev; }
    ImageView* finalView() const { return m_finalIev; }
    TOptionsForm* optionsWindow() const { return m_optionsWindow; }
    FrameBrowser* frameBrowser() const { return m_browser; }
    QListView* frameThumbs() const;
    QComboBox* foldersBox() const;
    QComboBox* frameSizeBox() const;
    QString dpiFolder() const;
    QString settingsFolder() const { return m_settingsFolder; }
    QString helpFile() const { return m_helpFile; }
    // The last photo opened (the open dialog's file name); Revert Image reloads it.
    QString openFileName() const { return m_openFileName; }
    void setOpenFileName(const QString& path) { m_openFileName = path; }
    // Undo's state: its menu item stays hidden, so the item cannot hold it.
    bool undoEnabled() const { return m_undoEnabled; }
    bool hintsShown() const { return m_hintsShown; }
    QString statusPanelText(int panel) const;
    // True from a show until its work (the photo at start, the options window, the recent
    // files, the first listing of the frames) has run, right after the window's first paint.
    bool startUpPending() const { return m_showWorkPending || openPending(); }
    // A photo being opened: its read has not reached the view yet.
    bool openPending() const { return m_opening->isRunning(); }
    // The first Undo after a framing: its picture is being rebuilt.
    bool undoPending() const { return m_undoRebuilding; }
    // A framing runs and its picture is still to come.
    bool framingPending() const { return m_framing->isRunning(); }
    // A save or a copy runs and has not ended yet.
    bool outputPending() const { return m_outputWork->pending() > 0; }
    // View, "Try On Photo": the browser's cells show the photo in each frame. Off at first run.
    bool tryOnPhoto() const;
    void setTryOnPhoto(bool on);
    TryOnPreviews* tryOnPreviews() const { return m_tryOn; }

signals:
    // A command handler has started (by its handler name, e.g. "Open1Click"); lets macro
    // recorders and tests follow what the user set off.
    void commandStarted(const QString& handler);

public slots:
    // Window events.
    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormClose();

    // File menu.
    void Open1Click();
    void SaveAsMenuClick();
    void Revert1Click();
    void FramePhotos1Click();
    void NewFrameFromPicture1Click();
    void Exit1Click();
    // Edit menu.
    void Edit1Click();
    void UndoMenuClick();
    void CropMenuClick();
    void CopyMenuClick();
    void PasteMenuClick();
    // View menu.
    void ViewOptions1Click();
    void InsetSettings1Click();
    void Frames150dpiClick();
    void SnapshotBtnClick();
    void TryOnPhoto1Click();
    // Help menu.
    void HelpContents1Click();
    void HelpFlyoverHintsMenuClick();
    void About1Click();

    // Frame browser and views.
    void FrameThumbsDblClick();
    void IEVSelectionChanging();
    void IEVSelectionChange();

    // Puts the current hint into status panel 1.
    void DisplayHint(const QString& hint);
    // Empties status panel 1 if it still says `hint` (work under way that has ended).
    void clearHintIf(const QString& hint);
    void OpenWebPage(const QString& address);

    // Photo workspace.
    // True when the photo was read; a file that does not open or decode is told in a box.
    // Reads on this thread: tests and benchmarks, and paths that need the answer at once.
    bool LoadPhoto(const QString& path);
    // How the commands open a photo: read on another thread while the window goes on, shown
    // when it arrives, then `opened` runs. A newer open replaces one under way. A file that
    // cannot be opened throws now; one that does not decode is told in a box when read.
    void OpenPhoto(const QString& path, std::function<void()> opened = {});
    // The photo remembered from the last run, or the sample when it no longer opens: a note in
    // the hint panel instead of a box, so one bad file does not spoil every start.
    void openRememberedPhoto();
    // The document reads the photo, or takes it from the start-up read-ahead.
    Status readPhoto(const QString& path);
    // Lists the frame groups once, at the first show or activation, whichever comes first.
    void listFramesOnce();
    void showViewSize();
    // A framing's result, on the user-interface thread.
    void framingDone(const std::shared_ptr<const Image>& source, BackgroundFraming::Outcome outcome,
                     double dotsPerInch);
    void matToPreviews();
    // The busy cursor over the view and the grid while a framing or an open runs.
    void updateBusy();
    void UpdateEditMenu();
    void PrepareFinalImage();

    // Opening a photo from outside the open dialog (command line, recent files, a drop).
    void FileMenuHandlerOpen(const QString& path);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildActions();
    void buildMenus();
    void buildToolBar();
    void buildClientArea();
    void buildStatusBar();
    void bindEditShortcut(const QKeySequence& keys, QAction* item, void (TMWMainForm::*handler)());
    // The Edit items' keys, by the item that shows them (see bindEditShortcut()).
    std::map<QObject*, std::function<void()>> m_editShortcuts;
    BackgroundFraming* m_framing = nullptr;
    BackgroundOpen* m_opening = nullptr;
    BackgroundWork* m_undoWork = nullptr;  // the first Undo's rebuild
    bool m_undoRebuilding = false;
    void showUndone();
    bool m_frameWhenOpened = false;  // F5 came while a photo was being read: it frames that photo
    // Reads `path` on another thread; once the photo (if any) is the document's and shown,
    // `arrived` gets the read's outcome, on this thread.
    void readInBackground(const QString& path, std::function<void(const Status&)> arrived);
    bool showLoaded(const Status& outcome);
    void frameSelected();
    // A photo came another way (a paste, an open read here): the one being read is dropped.
    void supersedeOpen();
    BackgroundWork* m_outputWork = nullptr;  // Save As and Copy
    FramePhotos* m_framePhotos = nullptr;     // File, Frame Photos...
    bool m_busyShown = false;
    void run(void (TMWMainForm::*handler)());
    void showShownImage();
    void placeOptionsWindow();
    void runShowWork();

    // Seams for the settings store, the recent-files list and the frame browser.
    void LoadSettings();
    void SaveSettings();
    void ListFrameGroups();
    void AddRecentFile(const QString& path);
    void RecentFilesShow();

    // Fields, in the order the window's description gives them (the DPI set is the browser's).
    PhotoDocument m_document;  // OriginalPhoto, the shown picture and Undo's step
    bool m_framesListed = false;
    QString m_settingsFolder;
    TOptionsForm* m_optionsWindow = nullptr;

    QString m_helpFile;
    QString m_openFileName;
    QString m_lastSaveName;
    QStringList m_commandLine;
    bool m_undoEnabled = false;
    bool m_hintsShown = false;
    bool m_optionsPlaced = false;
    bool m_closed = false;
    bool m_showWorkPending = false;    // the show handler's work waits for the first paint
    bool m_activationPending = false;  // an activation that came before that work ran
    DesktopServicesPtr m_desktop;  // first: everything after may ask it
    PhotoPrefetch m_prefetch;      // the photos the start-up work opens, read meanwhile
    bool m_shownBefore = false;
    OpenDialog m_openDialog;
    SaveDialog m_saveDialog;

    // Controls.
    QToolBar* m_coolBar = nullptr;
    QToolBar* m_toolBar = nullptr;
    QSplitter* m_splitter = nullptr;
    ImageView* m_iev = nullptr;
    ImageView* m_finalIev = nullptr;
    FrameBrowser* m_browser = nullptr;
    QLabel* m_statusPanel0 = nullptr;
    QLabel* m_statusPanel1 = nullptr;

    // Menus and commands.
    QMenu* m_fileMenu = nullptr;
    QMenu* m_editMenu = nullptr;
    QMenu* m_viewMenu = nullptr;
    QMenu* m_frameImagesMenu = nullptr;
    QMenu* m_helpMenu = nullptr;
    QAction* m_open1 = nullptr;
    QAction* m_saveAsMenu = nullptr;
    QAction* m_revert1 = nullptr;
    QAction* m_exit1 = nullptr;
    QAction* m_undoMenu = nullptr;
    QAction* m_cropMenu = nullptr;
    QAction* m_copyMenu = nullptr;
    QAction* m_pasteMenu = nullptr;
    QAction* m_viewOptions1 = nullptr;
    QAction* m_insetSettings1 = nullptr;
    QAction* m_framePhotos1 = nullptr;
    QAction* m_newFrameFromPicture1 = nullptr;
    QActionGroup* m_dpiGroup = nullptr;
    QAction* m_frames150dpi = nullptr;
    QAction* m_frames300dpi = nullptr;
    QAction* m_refresh1 = nullptr;
    QAction* m_tryOnPhoto1 = nullptr;
    TryOnPreviews* m_tryOn = nullptr;
    QAction* m_helpContents1 = nullptr;
    QAction* m_helpFlyoverHintsMenu = nullptr;
    QAction* m_about1 = nullptr;
    QToolButton* m_openBtn = nullptr;
    QToolButton* m_saveBtn = nullptr;
    QToolButton* m_copyBtn = nullptr;
    QToolButton* m_pasteBtn = nullptr;
    QToolButton* m_snapshotBtn = nullptr;

    // Settings store and recent-files list.
    void LoadFormGeometry(QWidget* form);
    void SaveFormGeometry(QWidget* form);
    void applySplitterPosition(int position);
    std::unique_ptr<SettingsStore> m_settings;  // SettingsDoc: from FormCreate to FormClose
    TFileMenuHandler* m_fileMenuHandler = nullptr;
    int m_storedSplitterPosition = -1;  // applied once the window has its size on screen
public:
    TFileMenuHandler* fileMenuHandler() const { return m_fileMenuHandler; }
};

} // namespace mw
