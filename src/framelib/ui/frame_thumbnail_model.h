#pragma once
// The entries of the frame browser's grid: one per thumbnail of the listed group, in the order
// the listing found them. The picture of an entry arrives later than the entry itself (it is
// decoded off the user-interface thread); until then the entry is Pending.
#include <QAbstractListModel>
#include <QColor>
#include <QImage>
#include <QString>

#include <vector>

namespace mw {

struct FrameEntry {
    enum class Picture { Pending, Ready, Unreadable };

    QString fileName;     // the thumbnail's full path
    QString topCaption;   // its folder relative to the library root, e.g. "150dpi/Wood/"
    QString nameCaption;  // the frame name
    QColor background = Qt::white;
    QImage picture;       // shrunk to the cell's picture box
    QImage preview;       // the photo tried on in this frame, shown instead of the picture when set
    Picture state = Picture::Pending;
    QString problem;      // what keeps the frame from being built right; empty when sound
};

class FrameThumbnailModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        TopCaptionRole = Qt::UserRole + 1,
        FileNameRole,
        PictureRole,       // QImage, null until Ready
        PictureStateRole,  // int(FrameEntry::Picture)
        BackgroundRole,
        PreviewRole,       // QImage, null when the cell shows its plain picture
        ProblemRole,       // QString, empty when the frame is sound
    };

    explicit FrameThumbnailModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Replaces every entry at once (one reset, however many entries).
    void setEntries(std::vector<FrameEntry> entries);
    void clear();

    // A decoded picture, or a null image for a thumbnail that could not be read, with what the
    // library check found wrong with the frame.
    void setPicture(int row, const QImage& picture, const QString& problem = {});

    // The photo framed in the row's frame; a null image brings the plain picture back.
    void setPreview(int row, const QImage& preview);
    void clearPreviews();

    const FrameEntry& entry(int row) const { return m_entries.at(size_t(row)); }
    // Entries whose picture is still being made.
    int pendingCount() const { return m_pending; }

private:
    std::vector<FrameEntry> m_entries;
    int m_pending = 0;
};

} // namespace mw
