/*
 * Builds the browser pane: a strip with the group drop-down, the arrows and the scale list sits
 * over a thumbnail grid that FrameThumbnailModel feeds and FrameThumbnailDelegate paints.
 * ListFrameGroups refills the group list for a DPI set and lists one group. FoldersCBxChange and
 * UpDown1Click both end in ListFrames, which takes a new m_frameListing number and hands the
 * group's thumbnail paths to FillFrameThumbnails. That method replaces the model's entries,
 * selects a row and starts the ThumbnailLoader under that number. pictureArrived drops pictures
 * from any older number and emits picturesFilled once no entry is pending. m_wantedGroup and
 * m_wantedFrame steer the next listing and are cleared once it has used them.
 */
#include "framelib/ui/frame_browser.h"

#include "framelib/frame_library.h"
#include "framelib/ui/frame_thumbnail_delegate.h"
#include "framelib/ui/frame_thumbnail_model.h"
#include "framelib/ui/thumbnail_loader.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace mw {

FrameBrowser::FrameBrowser(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildStrip();
    buildGrid();
    // The strip has a fixed height; the grid gets stretch 1, so it takes all the height left under
    // the 25-pixel strip.
    layout->addWidget(m_panel1);
    layout->addWidget(m_thumbsContainer, 1);

    m_loader = new ThumbnailLoader(this);
    // Each picture comes back with the listing number it was started under, so pictureArrived can
    // drop pictures from a listing that has been replaced.
    connect(m_loader, &ThumbnailLoader::pictureReady, this, &FrameBrowser::pictureArrived);
}

FrameBrowser::~FrameBrowser() = default;

void FrameBrowser::buildStrip()
{
    m_panel1 = new QWidget(this);
    m_panel1->setObjectName(QStringLiteral("Panel1"));
    m_panel1->setFixedHeight(25);
    auto* strip = new QHBoxLayout(m_panel1);
    strip->setContentsMargins(0, 1, 3, 0);
    strip->setSpacing(0);

    m_foldersCbx = new QComboBox(m_panel1);
    m_foldersCbx->setObjectName(QStringLiteral("FoldersCBx"));
    m_foldersCbx->setEditable(false);
    m_foldersCbx->setMinimumWidth(40);
    m_foldersCbx->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_foldersCbx->setFixedHeight(23);
    strip->addWidget(m_foldersCbx, 1);
    // Only the user's choice lists a group; filling the list from code does not.
    connect(m_foldersCbx, &QComboBox::activated, this, [this] { FoldersCBxChange(); });

    m_upDown1 = new UpDownArrows(m_panel1);
    m_upDown1->setObjectName(QStringLiteral("UpDown1"));
    // This wide range lasts only until the first ListFrameGroups narrows it to the list's indexes.
    m_upDown1->setRange(-500, 500);
    m_upDown1->setPosition(1);
    m_upDown1->setWrap(false);
    m_upDown1->setFixedSize(15, 23);
    strip->addWidget(m_upDown1);
    connect(m_upDown1, &UpDownArrows::clicked, this, &FrameBrowser::UpDown1Click);
    strip->addSpacing(6);

    m_label1 = new QLabel(QStringLiteral("Scale By:"), m_panel1);
    m_label1->setObjectName(QStringLiteral("Label1"));
    strip->addWidget(m_label1);
    strip->addSpacing(4);

    m_frameSizeCbx = new QComboBox(m_panel1);
    m_frameSizeCbx->setObjectName(QStringLiteral("FrameSizeCBx"));
    m_frameSizeCbx->setEditable(false);
    // The order matters: scaleIndex returns this index, so 0 is 100 % and 3 is 25 %.
    m_frameSizeCbx->addItems({QStringLiteral("100%"), QStringLiteral("75%"), QStringLiteral("50%"), QStringLiteral("25%")});
    m_frameSizeCbx->setCurrentIndex(0);
    m_frameSizeCbx->setToolTip(QStringLiteral("Resize frame objects down by this much"));
    m_frameSizeCbx->setStatusTip(m_frameSizeCbx->toolTip());
    m_frameSizeCbx->setFixedHeight(23);
    strip->addWidget(m_frameSizeCbx);
}

void FrameBrowser::buildGrid()
{
    m_thumbsContainer = new QWidget(this);
    m_thumbsContainer->setObjectName(QStringLiteral("ImageEnMView1"));
    auto* layout = new QVBoxLayout(m_thumbsContainer);
    layout->setContentsMargins(0, 0, 0, 0);

    m_model = new FrameThumbnailModel(this);
    m_frameThumbs = new QListView(m_thumbsContainer);
    m_frameThumbs->setObjectName(QStringLiteral("FrameThumbs"));
    m_frameThumbs->setModel(m_model);
    m_frameThumbs->setItemDelegate(new FrameThumbnailDelegate(m_frameThumbs));
    m_frameThumbs->setViewMode(QListView::IconMode);
    m_frameThumbs->setMovement(QListView::Static);
    m_frameThumbs->setResizeMode(QListView::Adjust);
    m_frameThumbs->setWrapping(true);
    m_frameThumbs->setFlow(QListView::LeftToRight);
    m_frameThumbs->setUniformItemSizes(true);
    // The grid cell matches the delegate's fixed sizeHint, so every cell is a kCellSize square.
    m_frameThumbs->setGridSize(QSize(FrameThumbnailDelegate::kCellSize, FrameThumbnailDelegate::kCellSize));
    m_frameThumbs->setSpacing(0);
    m_frameThumbs->setSelectionMode(QAbstractItemView::SingleSelection);
    m_frameThumbs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_frameThumbs->setDragEnabled(false);
    m_frameThumbs->setAcceptDrops(false);
    m_frameThumbs->viewport()->setAcceptDrops(false);
    m_frameThumbs->setCursor(Qt::ArrowCursor);
    m_frameThumbs->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A cell's hint (what is wrong with its frame) follows the pointer in the status bar.
    m_frameThumbs->setMouseTracking(true);
    // Mouse presses go to the viewport, not to the view, so the filter for blank-space clicks has
    // to be installed on the viewport.
    m_frameThumbs->viewport()->installEventFilter(this);
    m_frameThumbs->installEventFilter(this);  // Return on a selected frame
    m_frameThumbs->setStyleSheet(QStringLiteral("QListView#FrameThumbs { background: white; }"));
    layout->addWidget(m_frameThumbs);
    connect(m_frameThumbs, &QListView::doubleClicked, this, [this] { emit frameActivated(); });
    m_frameThumbs->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_frameThumbs, &QListView::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = m_frameThumbs->indexAt(at);
        if (!index.isValid())
            return;
        // A null menu means this cell has no commands, so nothing pops up.
        if (QMenu* menu = frameMenuFor(index.row())) {
            // popup does not block, so the menu deletes itself when it closes instead of being
            // deleted here.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(m_frameThumbs->viewport()->mapToGlobal(at));
        }
    });
}

bool FrameBrowser::eventFilter(QObject* watched, QEvent* event)
{
    // Return (or Enter) on the selected frame frames with it, as a double-click does.
    if (watched == m_frameThumbs && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_frameThumbs->currentIndex().isValid()) {
            emit frameActivated();
            return true;
        }
    }
    // A press on blank space would clear the single selection, after which the frame commands
    // have nothing to act on; the selected frame stays selected instead.
    if (watched == m_frameThumbs->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Returning true swallows the press, so the view never clears the selection; a
        // double-click on blank space is swallowed the same way and so emits no frameActivated.
        if (!m_frameThumbs->indexAt(mouse->position().toPoint()).isValid())
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void FrameBrowser::setLibraryRoot(const QString& root)
{
    // The root is wrapped in a library with a single layer, so frameMenuFor offers no menu for it.
    setLibrary(FrameLibrary::single(root));
}

void FrameBrowser::setLibrary(const FrameLibrary& library)
{
    // Nothing is listed again here; the grid keeps its entries until the next ListFrameGroups.
    m_library = library;
}

int FrameBrowser::selectedIndex() const
{
    // The selection mode is single, so at most one index is selected.
    const QModelIndexList selected = m_frameThumbs->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void FrameBrowser::setSelectedIndex(int row)
{
    // Any row outside 0..rowCount-1, -1 included, leaves the grid with nothing selected.
    if (row < 0 || row >= m_model->rowCount()) {
        m_frameThumbs->clearSelection();
        return;
    }
    // The current index is set as well as the selection, because the Return key handler checks
    // currentIndex and arrow keys start from it.
    m_frameThumbs->setCurrentIndex(m_model->index(row));
    m_frameThumbs->selectionModel()->select(m_model->index(row), QItemSelectionModel::ClearAndSelect);
}

QString FrameBrowser::selectedFileName() const
{
    const int row = selectedIndex();
    return row < 0 ? QString() : m_model->entry(row).fileName;
}

QString FrameBrowser::selectedNameCaption() const
{
    const int row = selectedIndex();
    return row < 0 ? QString() : m_model->entry(row).nameCaption;
}

int FrameBrowser::scaleIndex() const
{
    return m_frameSizeCbx->currentIndex();
}

QString FrameBrowser::shownGroupFolder() const
{
    // chopped(1) drops the last character, the trailing '/', so the result has none.
    return m_library.groupFolder(m_dpiFolder, m_foldersCbx->currentText()).chopped(1);
}

bool FrameBrowser::isFilling() const
{
    // This is false for an empty listing, because it has no pending entries.
    return m_model->pendingCount() > 0;
}

void FrameBrowser::ListFrameGroups(const QString& dpiFolder)
{
    ++m_frameListing;  // whatever group was being listed stops
    m_dpiFolder = dpiFolder;
    m_foldersCbx->clear();
    // The loader is stopped and the grid emptied before the list is rebuilt, so nothing from the
    // old DPI set stays on screen.
    m_loader->cancel();
    m_model->clear();

    if (m_library.hasDpiSet(m_dpiFolder)) {
        const QStringList groups = m_library.groups(m_dpiFolder);
        m_foldersCbx->addItems(groups);
        if (!groups.isEmpty()) {
            // For example, with groups {"Wood", "Metal"}: a wanted "Metal" gives 1, while a wanted
            // "Gold" or no wanted group gives -1, and std::max below turns that into 0, the first
            // group.
            const int wanted = m_wantedGroup.isEmpty() ? -1 : int(groups.indexOf(m_wantedGroup));
            m_wantedGroup.clear();
            if (wanted < 0)
                m_wantedFrame.clear();  // that frame was in a group that is gone
            m_foldersCbx->setCurrentIndex(std::max(0, wanted));
            // This call is needed because setCurrentIndex does not emit activated, the only signal
            // connected to FoldersCBxChange.
            FoldersCBxChange();
        } else {
            // A DPI set with no groups has no pictures to wait for, so listeners hear
            // picturesFilled at once.
            emit picturesFilled();
        }
    } else {
        // A missing DPI set shows the not-found text as the only item, and the grid stays empty.
        m_foldersCbx->addItem(QString::fromLatin1(kGroupNotFound));
        m_foldersCbx->setCurrentIndex(0);
        emit picturesFilled();
    }
    // The range follows the list as it stands now; the position stays the arrows' own.
    m_upDown1->setRange(0, m_foldersCbx->count() - 1);
    // The box keeps its narrow place in the strip; its open list is as wide as the longest name.
    QAbstractItemView* list = m_foldersCbx->view();
    list->setMinimumWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth() + 24);
}

void FrameBrowser::FoldersCBxChange()
{
    // The handler's name is reported before the listing starts, so the command log shows it first.
    emit handlerStarted(QStringLiteral("FoldersCBxChange"));
    ListFrames(shownGroupFolder());
}

void FrameBrowser::UpDown1Click(UpDownArrows::Button)
{
    emit handlerStarted(QStringLiteral("UpDown1Click"));
    const int position = m_upDown1->position();
    // A position outside the list's indexes, for example 5 with three groups, sets index -1
    // instead of a row that does not exist.
    m_foldersCbx->setCurrentIndex(position >= 0 && position < m_foldersCbx->count() ? position : -1);
    FoldersCBxChange();
}

void FrameBrowser::ListFrames(const QString& groupFolder)
{
    // Taking a new number here means pictures still coming from the previous listing are ignored
    // in pictureArrived.
    const int listing = ++m_frameListing;
    FillFrameThumbnails(listing, m_library.framesOfFolder(groupFolder));
}

void FrameBrowser::showFrame(const QString& group, const QString& name)
{
    // The groups are listed again first so that a group just created shows up in the box; this
    // also lists the first or wanted group once.
    ListFrameGroups(m_dpiFolder);
    // MatchFixedString compares case-insensitively, so "wood" finds "Wood".
    const int at = m_foldersCbx->findText(group, Qt::MatchFixedString);
    // When the group is not found, the grid keeps what ListFrameGroups just listed.
    if (at < 0)
        return;
    m_foldersCbx->setCurrentIndex(at);
    ListFrames(shownGroupFolder());
    for (int row = 0; row < m_model->rowCount(); ++row) {
        // The first frame whose name matches case-insensitively is selected; with no match, the
        // selection FillFrameThumbnails made stays.
        if (m_model->entry(row).nameCaption.compare(name, Qt::CaseInsensitive) == 0) {
            setSelectedIndex(row);
            m_frameThumbs->scrollTo(m_model->index(row));
            return;
        }
    }
}

QMenu* FrameBrowser::frameMenuFor(int row)
{
    // Only a layered library has a user layer, so a single-root library gives no menu.
    if (row < 0 || row >= m_model->rowCount() || !m_library.isLayered())
        return nullptr;
    // Only the user's own frames can be deleted; the installed library is never written.
    if (!m_model->entry(row).fileName.startsWith(m_library.writableRoot()))
        return nullptr;
    auto* menu = new QMenu(m_frameThumbs);
    menu->setObjectName(QStringLiteral("FrameMenu"));
    QAction* remove = menu->addAction(QStringLiteral("Delete My Frame..."));
    remove->setObjectName(QStringLiteral("DeleteMyFrame"));
    // Only the row index is sent; whoever receives the signal does the deleting.
    connect(remove, &QAction::triggered, this, [this, row] { emit deleteFrameRequested(row); });
    return menu;
}

void FrameBrowser::setWantedFrame(const QString& group, const QString& name)
{
    m_wantedGroup = group;
    m_wantedFrame = name;
}

void FrameBrowser::FillFrameThumbnails(int listing, const QStringList& thumbnails)
{
    // Stopping the loader first keeps an earlier run from working on paths that are no longer
    // listed.
    m_loader->cancel();
    std::vector<FrameEntry> entries;
    entries.reserve(size_t(thumbnails.size()) + 1);
    for (const QString& path : thumbnails) {
        FrameEntry entry;
        entry.fileName = path;
        // The top caption is the folder relative to the library, so frames from different layers
        // of one group can be told apart.
        entry.topCaption = m_library.relativeFolder(path);
        entry.nameCaption = frameName(path);
        entries.push_back(std::move(entry));
    }
    // New entries start Pending, so the model's pending count now equals the number of thumbnails.
    m_model->setEntries(std::move(entries));
    if (m_model->rowCount() > 0) {
        int row = 0;
        // The match is exact and case-sensitive, and the loop runs over every row, so with two
        // entries named "Oak" the later one is selected; with no match, row 0 stays selected.
        for (int r = 0; r < m_model->rowCount() && !m_wantedFrame.isEmpty(); ++r)
            if (m_model->entry(r).nameCaption == m_wantedFrame)
                row = r;
        setSelectedIndex(row);
        if (row == 0)
            m_frameThumbs->scrollToTop();
        else
            m_frameThumbs->scrollTo(m_model->index(row));
    }
    // The wanted frame is used once: it is cleared whether or not it was found.
    m_wantedFrame.clear();
    // The loader decodes each picture to the delegate's picture box at the screen's pixel ratio,
    // so paint draws it without scaling it again.
    const QSize box = FrameThumbnailDelegate::pictureBox(FrameThumbnailDelegate::captionFont(m_frameThumbs->font()));
    m_loader->start(listing, thumbnails, box, m_frameThumbs->devicePixelRatioF());
    // An empty listing never calls pictureArrived, so picturesFilled has to be emitted here.
    if (thumbnails.isEmpty())
        emit picturesFilled();
}

void FrameBrowser::pictureArrived(int listing, int row, const QImage& picture, const QString& problem)
{
    if (listing != m_frameListing)
        return;  // from a listing that has been replaced
    // setPicture lowers the pending count only for a row still Pending, so a second delivery for
    // the same row cannot emit picturesFilled early.
    m_model->setPicture(row, picture, problem);
    if (m_model->pendingCount() == 0)
        emit picturesFilled();
}

} // namespace mw
