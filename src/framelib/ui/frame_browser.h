#pragma once
// The frame browser, the right-hand pane of the main window: the strip with the group list,
// the arrows that step through the groups and the "Scale By:" list, over the grid of the
// group's frame thumbnails.
//
// A listing replaces the grid in one step and selects entry 0; the pictures are decoded off the
// user-interface thread and fill in, top cells first, while the window keeps painting and
// taking input. Every listing has a number: a listing started while an older one is still
// under way (another group, another DPI set) makes the older one stop where it is, and
// pictures that the older one still delivers are dropped.
#include "framelib/layered_library.h"
#include "framelib/ui/up_down.h"

#include <QString>
#include <QWidget>

class QComboBox;
class QMenu;
class QLabel;
class QListView;

namespace mw {

class FrameThumbnailModel;
class ThumbnailLoader;

class FrameBrowser : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kGroupNotFound = "Frame group not found.";

    explicit FrameBrowser(QWidget* parent = nullptr);
    ~FrameBrowser() override;

    // The library to browse: one root (ending in "/") under which the DPI set folders lie, or
    // the user's library over the shared one.
    void setLibraryRoot(const QString& root);
    void setLibrary(const FrameLibrary& library);
    const FrameLibrary& library() const { return m_library; }
    // The root that holds the shared frames (the one library when there is one).
    QString libraryRoot() const { return m_library.mainRoot(); }
    // The DPI set of the latest group listing: "150dpi" or "300dpi".
    QString dpiFolder() const { return m_dpiFolder; }

    // The grid's selected entry, -1 when none, and what the frame commands read of it.
    int selectedIndex() const;
    void setSelectedIndex(int row);
    QString selectedFileName() const;
    QString selectedNameCaption() const;
    // Index of the "Scale By:" choice (0 = 100 % ... 3 = 25 %).
    int scaleIndex() const;
    // The folder of the group the list shows (no trailing "/"): where it lies in the library,
    // else where the user's copy of it would go.
    QString shownGroupFolder() const;

    // The context menu of a cell: "Delete My Frame..." for a frame of the user's own library laid
    // over an installed one; null when the cell has no menu. The caller owns it.
    QMenu* frameMenuFor(int row);

    // True until every picture of the current listing has arrived.
    bool isFilling() const;

    QComboBox* foldersBox() const { return m_foldersCbx; }
    UpDownArrows* upDown() const { return m_upDown1; }
    QComboBox* frameSizeBox() const { return m_frameSizeCbx; }
    QListView* thumbs() const { return m_frameThumbs; }
    FrameThumbnailModel* model() const { return m_model; }
    // The area under the strip; the main window parks its hidden output view in it.
    QWidget* thumbsContainer() const { return m_thumbsContainer; }

public slots:
    // Refills the group list from the DPI set folder and lists the first group.
    void ListFrameGroups(const QString& dpiFolder);
    // Lists the group the drop-down list shows.
    void FoldersCBxChange();
    // Shows the group at the arrows' position (the arrows keep a position of their own).
    void UpDown1Click(mw::UpDownArrows::Button button);
    // Lists the thumbnails of a group folder (with the frames of its other layers).
    void ListFrames(const QString& groupFolder);
    // Lists the groups again, then the group given, and selects its frame `name` (a frame just
    // added to the library).
    void showFrame(const QString& group, const QString& name);
    // The next group listing shows `group` (when it is there) instead of the first one, and
    // selects its frame `name` (when it is there) instead of the first: the choice of the last
    // run, restored at start. Used once.
    void setWantedFrame(const QString& group, const QString& name);

protected:
    // Keeps the selection when a click lands on the grid's blank space.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // A handler of the browser has started (its name), for the window's command log.
    void handlerStarted(const QString& handler);
    // A cell was double-clicked.
    void frameActivated();
    // "Delete My Frame..." was chosen for the frame at `row`.
    void deleteFrameRequested(int row);
    // Every picture of the current listing has arrived (also right after an empty listing).
    void picturesFilled();

private:
    void FillFrameThumbnails(int listing, const QStringList& thumbnails);
    void pictureArrived(int listing, int row, const QImage& picture, const QString& problem);
    void buildStrip();
    void buildGrid();

    FrameLibrary m_library;
    QString m_dpiFolder = QStringLiteral("150dpi");
    QString m_wantedGroup, m_wantedFrame;
    int m_frameListing = 0;

    QWidget* m_panel1 = nullptr;
    QComboBox* m_foldersCbx = nullptr;
    UpDownArrows* m_upDown1 = nullptr;
    QLabel* m_label1 = nullptr;
    QComboBox* m_frameSizeCbx = nullptr;
    QWidget* m_thumbsContainer = nullptr;
    QListView* m_frameThumbs = nullptr;
    FrameThumbnailModel* m_model = nullptr;
    ThumbnailLoader* m_loader = nullptr;
};

} // namespace mw
