#pragma once
// Paints one cell of the frame browser's grid: the folder caption at the top, the picture (or,
// when one is set, the preview of the photo in that frame) in a
// thin black border, the frame's name under it, and a red three-pixel frame round the selected
// cell. An unreadable thumbnail gets a placeholder picture; a picture still being decoded an
// empty box.
#include <QSize>
#include <QStyledItemDelegate>

namespace mw {

class FrameThumbnailDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kCellSize = 85;
    static constexpr int kSelectionWidth = 3;

    explicit FrameThumbnailDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The picture's room inside a cell, for captions drawn in `captionFont`.
    static QSize pictureBox(const QFont& captionFont);
    static QFont captionFont(const QFont& base);
};

} // namespace mw
