#pragma once
// TMWMainForm, the main window: the photo view and the frame browser side by side, the menus,
// toolbar and status bar. The window places its parts and wires them; each part owns one job:
//   WindowControls   the controls themselves (window_controls.h)
//   PhotoOpener      every way a photo arrives (photo_opener.h)
//   FramingCommand   F5, double-click, the camera button and Frame Photos (framing_command.h)
//   EditCommands     Undo, Crop, Paste and the Edit menu's states (edit_commands.h)
//   OutputCommands   Save As and Copy (output_commands.h)
//   PrintCommand     Print and Print Preview (print_command.h)
//   WindowSettings   what settings.xml keeps (window_settings.h)
//   StatusHints      the status bar and the pop-up hints (status_hints.h)
//   StartUpSequence  the order of the window's start (start_up.h)
// The handlers keep the names the program has always had and hand the work to those parts.
#include "imaging/image.h"
#include "settings/ui/desktop_services.h"
#include "shell/output_commands.h"
#include "shell/window_controls.h"
#include "workspace/photo_document.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QListView;

namespace mw {

class EditCommands;
class FrameBrowser;
class FramingCommand;
class ImageView;
class PhotoOpener;
class PrintCommand;
class StartUpSequence;
class StatusHints;
class TFileMenuHandler;
class PrintSizeForm;
class TOptionsForm;
class TryOnPreviews;
class WindowSettings;

class TMWMainForm : public QMainWindow {
    Q_OBJECT
public:
    // The file dialogs, replaceable so tests (and scripts) can drive Open and Save As.
    // Open returns the chosen name, empty on Cancel.
    using OpenDialog = std::function<QString(QWidget* parent, const QString& proposedName)>;
    using SaveChoice = OutputCommands::SaveChoice;
    using SaveDialog = OutputCommands::SaveDialog;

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
    ImageView* mainView() const { return m_controls.iev; }
    TOptionsForm* optionsWindow() const { return m_optionsWindow; }
    PrintSizeForm* printSizeWindow() const { return m_printSizeWindow; }
    FrameBrowser* frameBrowser() const { return m_controls.browser; }
    QListView* frameThumbs() const;
    QComboBox* foldersBox() const;
    QComboBox* frameSizeBox() const;
    QString dpiFolder() const;
    QString settingsFolder() const { return m_settingsFolder; }
    QString helpFile() const { return m_helpFile; }
    // The last photo opened (the open dialog's file name); Revert Image reloads it.
    QString openFileName() const { return m_openFileName; }
    bool undoEnabled() const;
    bool hintsShown() const;
    QString statusPanelText(int panel) const;
    // True from a show until its work (the photo at start, the options window, the recent
    // files, the first listing of the frames) has run, right after the window's first paint.
    bool startUpPending() const;
    // A photo being opened: its read has not reached the view yet.
    bool openPending() const;
    // The first Undo after a framing: its picture is being rebuilt.
    bool undoPending() const;
    // A framing runs and its picture is still to come.
    bool framingPending() const;
    // A save or a copy runs and has not ended yet.
    bool outputPending() const;
    // View, "Try On Photo": the browser's cells show the photo in each frame. Off at first run.
    bool tryOnPhoto() const;
    void setTryOnPhoto(bool on);
    TryOnPreviews* tryOnPreviews() const { return m_tryOn; }
    TFileMenuHandler* fileMenuHandler() const { return m_fileMenuHandler; }
    PrintCommand* printCommand() const { return m_print; }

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
    void Print1Click();
    void PrintPreview1Click();
    void ExportPdf1Click();
    void Revert1Click();
    void FramePhotos1Click();
    void NewFrameFromPicture1Click();
    // The frame browser's "Delete My Frame..." on the cell at `row`.
    void DeleteMyFrameClick(int row);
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
    void PrintSize1Click();
    void ViewMat1Click();
    void ActualPixels1Click();
    void FitInWindow1Click();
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

    // True when the photo was read; a file that does not open or decode is told in a box.
    // Reads on this thread: tests and benchmarks, and paths that need the answer at once.
    bool LoadPhoto(const QString& path);
    // How the commands open a photo: read on another thread while the window goes on, shown
    // when it arrives, then `opened` runs. A newer open replaces one under way. A file that
    // cannot be opened throws now; one that does not decode is told in a box when read.
    void OpenPhoto(const QString& path, std::function<void()> opened = {});
    void UpdateEditMenu();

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
    void wireCommands();
    void run(void (TMWMainForm::*handler)());
    // The photo remembered from the last run, or the sample when it no longer opens: a note in
    // the hint panel instead of a box, so one bad file does not spoil every start.
    void openRememberedPhoto();
    // Lists the frame groups once, at the first show or activation, whichever comes first.
    void listFramesOnce();
    void ListFrameGroups();
    void AddRecentFile(const QString& path);
    void RecentFilesShow();
    void placeOptionsWindow();
    void matToPreviews();
    // The view follows the document: a new photo (or a paste or crop), any other picture.
    void showShownImage();
    void showViewSize();
    // The busy cursor over the view and the grid while a framing or an open runs.
    void updateBusy();

    DesktopServicesPtr m_desktop;  // first: everything after may ask it
    PhotoDocument m_document;      // OriginalPhoto, the shown picture and Undo's step
    WindowControls m_controls;
    std::unique_ptr<StatusHints> m_hints;
    PhotoOpener* m_opener = nullptr;
    FramingCommand* m_framing = nullptr;
    EditCommands* m_edit = nullptr;
    OutputCommands* m_output = nullptr;
    PrintCommand* m_print = nullptr;
    StartUpSequence* m_startUp = nullptr;
    std::unique_ptr<WindowSettings> m_settings;  // SettingsDoc: from FormCreate to FormClose
    TOptionsForm* m_optionsWindow = nullptr;
    PrintSizeForm* m_printSizeWindow = nullptr;
    TFileMenuHandler* m_fileMenuHandler = nullptr;
    TryOnPreviews* m_tryOn = nullptr;
    OpenDialog m_openDialog;

    QString m_settingsFolder;
    QString m_helpFile;
    QString m_openFileName;
    QStringList m_commandLine;
    bool m_framesListed = false;
    bool m_optionsPlaced = false;
    bool m_closed = false;
    bool m_shownBefore = false;
    bool m_busyShown = false;
};

} // namespace mw
