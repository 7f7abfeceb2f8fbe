/*
 * Holds the grid's FrameEntry list and a running count of Pending entries. setEntries recounts it,
 * and setPicture lowers it once per entry leaving Pending; FrameBrowser reads the count to learn
 * when every picture has arrived. The roles expose the entries to the delegate, and setPicture and
 * setPreview emit dataChanged for just the one row and the roles they touched.
 */
#include "framelib/ui/frame_thumbnail_model.h"

namespace mw {

FrameThumbnailModel::FrameThumbnailModel(QObject* parent) : QAbstractListModel(parent) {}

int FrameThumbnailModel::rowCount(const QModelIndex& parent) const
{
    // This is a flat list, so a valid parent has no children.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant FrameThumbnailModel::data(const QModelIndex& index, int role) const
{
    // A row outside the list yields an empty QVariant instead of reading past the vector.
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const FrameEntry& e = m_entries[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return e.nameCaption;
    case Qt::ToolTipRole:
    case Qt::StatusTipRole:
        // For example, "Oak" with the problem "missing mask" gives "Oak: missing mask"; a sound
        // frame shows just its name.
        return e.problem.isEmpty() ? e.nameCaption : e.nameCaption + QStringLiteral(": ") + e.problem;
    case ProblemRole:
        return e.problem;
    case TopCaptionRole:
        return e.topCaption;
    case FileNameRole:
        return e.fileName;
    case PictureRole:
        return e.picture;
    case PictureStateRole:
        return int(e.state);
    case BackgroundRole:
        return e.background;
    case PreviewRole:
        return e.preview;
    default:
        return {};
    }
}

void FrameThumbnailModel::setEntries(std::vector<FrameEntry> entries)
{
    beginResetModel();
    m_entries = std::move(entries);
    // The count is taken from the entries themselves, because entries handed in need not all be
    // Pending.
    m_pending = 0;
    for (const FrameEntry& e : m_entries)
        m_pending += e.state == FrameEntry::Picture::Pending;
    endResetModel();
}

void FrameThumbnailModel::clear()
{
    // An empty list also resets the pending count to zero.
    setEntries({});
}

void FrameThumbnailModel::setPicture(int row, const QImage& picture, const QString& problem)
{
    if (row < 0 || row >= rowCount())
        return;
    FrameEntry& e = m_entries[size_t(row)];
    // The count drops only on leaving Pending, so setting the same row twice cannot push it below
    // the true number.
    if (e.state == FrameEntry::Picture::Pending)
        --m_pending;
    e.picture = picture;
    // A null image marks the entry Unreadable, which the delegate shows as a placeholder card.
    e.state = picture.isNull() ? FrameEntry::Picture::Unreadable : FrameEntry::Picture::Ready;
    e.problem = problem;
    const QModelIndex at = index(row);
    emit dataChanged(at, at, {PictureRole, PictureStateRole, ProblemRole});
}

void FrameThumbnailModel::setPreview(int row, const QImage& preview)
{
    if (row < 0 || row >= rowCount())
        return;
    FrameEntry& e = m_entries[size_t(row)];
    // Clearing a row that has no preview does nothing, so clearPreviews signals only the rows it
    // changes.
    if (e.preview.isNull() && preview.isNull())
        return;
    e.preview = preview;
    const QModelIndex at = index(row);
    emit dataChanged(at, at, {PreviewRole});
}

void FrameThumbnailModel::clearPreviews()
{
    for (int row = 0; row < rowCount(); ++row)
        setPreview(row, QImage());
}

} // namespace mw
