/*
 * Paints each grid cell as a kCellSize square: a kInner margin, a caption line at the top, a name
 * line at the bottom and the picture room between them. pictureBox computes that room from the
 * caption font alone, and FrameBrowser passes the same box to the loader, so pictures arrive at
 * the size paint gives them. A preview overrides the plain picture, an unreadable thumbnail gets a
 * grey crossed card, a frame with a problem gets a warning sign, and a selected cell gets a red
 * frame.
 */
#include "framelib/ui/frame_thumbnail_delegate.h"

#include "framelib/ui/frame_thumbnail_model.h"

#include <QFontMetrics>
#include <QPainter>

namespace mw {

namespace {

// With kSelectionWidth 3 this is 4: the 3-pixel red frame plus a 1-pixel gap.
constexpr int kInner = FrameThumbnailDelegate::kSelectionWidth + 1;  // selection frame + a gap

int captionHeight(const QFont& font)
{
    // Both caption lines, top and name, are one font line high.
    return QFontMetrics(font).height();
}

void drawPlaceholder(QPainter* p, const QRect& box)
{
    // A picture that could not be read: a grey card with a cross, as image viewers show.
    const QRect card = box.adjusted(box.width() / 5, box.height() / 6, -box.width() / 5, -box.height() / 6);
    p->fillRect(card, QColor(232, 232, 232));
    p->setPen(QPen(QColor(160, 160, 160), 1));
    // Shrinking by one pixel keeps the 1-pixel outline inside the filled card.
    p->drawRect(card.adjusted(0, 0, -1, -1));
    p->setPen(QPen(QColor(200, 40, 40), 2));
    const QRect cross = card.adjusted(card.width() / 4, card.height() / 4, -card.width() / 4, -card.height() / 4);
    p->drawLine(cross.topLeft(), cross.bottomRight());
    p->drawLine(cross.topRight(), cross.bottomLeft());
}

// A small warning sign in the picture's top-right corner: the frame has a problem, told by the
// cell's hint.
void drawWarningSign(QPainter* p, const QRect& room)
{
    const int side = 14;
    // The 14-pixel square sits flush with the room's top and right edges.
    const QRect box(room.right() - side + 1, room.top(), side, side);
    // The apex is at the top middle; the +1 puts the base corners on the far edges of the square's
    // last pixels.
    const QPolygonF triangle({QPointF(box.left() + side / 2.0, box.top()), QPointF(box.right() + 1, box.bottom() + 1),
                              QPointF(box.left(), box.bottom() + 1)});
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setPen(QPen(QColor(120, 80, 0), 1));
    p->setBrush(QColor(255, 200, 0));
    p->drawPolygon(triangle);
    p->setPen(QPen(Qt::black, 2));
    p->drawLine(QPointF(box.left() + side / 2.0, box.top() + 4.5), QPointF(box.left() + side / 2.0, box.bottom() - 3.5));
    p->drawPoint(QPointF(box.left() + side / 2.0, box.bottom() - 1));
    // Antialiasing and the brush are reset so the selection frame drawn later is a plain, unfilled
    // rectangle.
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setBrush(Qt::NoBrush);
}

} // namespace

FrameThumbnailDelegate::FrameThumbnailDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QFont FrameThumbnailDelegate::captionFont(const QFont& base)
{
    QFont font = base;
    // The caption font is 85 % of the view's font but never under 6.5 points: 9 pt gives 7.65 pt,
    // and 7 pt would give 5.95 pt, so it becomes 6.5 pt.
    font.setPointSizeF(std::max(6.5, base.pointSizeF() * 0.85));
    return font;
}

QSize FrameThumbnailDelegate::pictureBox(const QFont& font)
{
    const int captions = 2 * captionHeight(font);
    // The width depends only on the cell size, and the height never drops below 8. For example,
    // with a 13-pixel caption line: 85 - 8 - 2 = 75 wide and 85 - 8 - 26 - 2 = 49 high.
    return {kCellSize - 2 * kInner - 2, std::max(8, kCellSize - 2 * kInner - captions - 2)};
}

QSize FrameThumbnailDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The size is fixed and matches the grid size FrameBrowser sets, whatever the entry holds.
    return {kCellSize, kCellSize};
}

void FrameThumbnailDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    p->save();
    const QRect cell = option.rect;
    p->fillRect(cell, index.data(FrameThumbnailModel::BackgroundRole).value<QColor>());

    const QFont font = captionFont(option.font);
    const int ch = captionHeight(font);
    const QRect inner = cell.adjusted(kInner, kInner, -kInner, -kInner);
    const QRect top(inner.left(), inner.top(), inner.width(), ch);
    const QRect name(inner.left(), inner.bottom() - ch + 1, inner.width(), ch);
    const QSize box = pictureBox(font);
    // For a cell at (0,0) with a 13-pixel caption line: inner spans 4..80, the top caption ends at
    // 16 and the name starts at 68. The room is then 68 - 16 - 3 = 49 high and starts at x = 4 +
    // (77 - 75) / 2 = 5, matching pictureBox.
    const QRect pictureRoom(inner.left() + (inner.width() - box.width()) / 2, top.bottom() + 2, box.width(),
                            name.top() - top.bottom() - 3);

    p->setFont(font);
    p->setPen(Qt::black);
    const QFontMetrics fm(font);
    p->drawText(top, Qt::AlignHCenter | Qt::AlignTop,
                fm.elidedText(index.data(FrameThumbnailModel::TopCaptionRole).toString(), Qt::ElideLeft, top.width()));
    p->drawText(name, Qt::AlignHCenter | Qt::AlignBottom,
                fm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, name.width()));

    const auto state = FrameEntry::Picture(index.data(FrameThumbnailModel::PictureStateRole).toInt());
    const QImage preview = index.data(FrameThumbnailModel::PreviewRole).value<QImage>();
    // A preview is drawn even while the plain picture is still Pending.
    if (state == FrameEntry::Picture::Ready || !preview.isNull()) {
        const QImage picture =
            preview.isNull() ? index.data(FrameThumbnailModel::PictureRole).value<QImage>() : preview;
        // The size is taken in device-independent pixels and clamped to the room; a 150x98 image
        // at pixel ratio 2 is drawn as 75x49.
        const QSize size = (QSizeF(picture.size()) / picture.devicePixelRatio()).toSize().boundedTo(pictureRoom.size());
        const QRect at(pictureRoom.left() + (pictureRoom.width() - size.width()) / 2,
                       pictureRoom.top() + (pictureRoom.height() - size.height()) / 2, size.width(), size.height());
        p->drawImage(at, picture);
        p->setPen(QPen(Qt::black, 1));
        // Moving the top-left corner out by one pixel puts the 1-pixel border around the picture
        // instead of over its edge.
        p->drawRect(at.adjusted(-1, -1, 0, 0));
    } else if (state == FrameEntry::Picture::Unreadable) {
        // A Pending entry with no preview draws nothing here, which leaves the room blank.
        drawPlaceholder(p, pictureRoom);
    }

    // The warning sign is drawn over whatever the room shows whenever the entry has a problem.
    if (!index.data(FrameThumbnailModel::ProblemRole).toString().isEmpty())
        drawWarningSign(p, pictureRoom);

    if (option.state & QStyle::State_Selected) {
        p->setPen(QPen(Qt::red, kSelectionWidth));
        p->setBrush(Qt::NoBrush);
        const int half = kSelectionWidth / 2;
        // The pen straddles the rectangle's edge, so insetting by half the width plus one keeps
        // the whole 3-pixel frame inside the cell.
        p->drawRect(cell.adjusted(half + 1, half + 1, -half - 1, -half - 1));
    }
    p->restore();
}

} // namespace mw
