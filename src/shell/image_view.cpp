/*
 * Shows one shared Image in a widget, fitted (shrunk only) or zoomed with scroll bars, and lets
 * the user draw, move and resize a selection with marching ants and handles. When fitted, paint
 * uses scaledPixmap, cached per drawn size; when zoomed, it uses paintZoomed. Both draw from a
 * box-reduced copy when the picture is much bigger than what is shown, and convert only the shown
 * pixels through the display colours. A press picks a DragMode with hitTest, moves apply it
 * through applyDrag, and release settles it and emits selectionChanged. setImage resets the
 * caches, drag and selection but keeps the zoom.
 */
#include "shell/image_view.h"

#include "imaging/parallel.h"
#include "workspace/qimage_convert.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace mw {

namespace {

constexpr int kHandleSize = 6;       // widget pixels
constexpr int kHandleGrab = 5;       // distance from an edge that still grabs it
// The ants advance every 120 ms; the offset cycles 0..7, one period of the 4-on, 4-off dash
// pattern.
constexpr int kAntsIntervalMs = 120;
// setZoom never goes above 8 widget pixels per image pixel.
constexpr double kMaxZoom = 8.0;

// A copy shrunk by `factor` in each direction by averaging factor x factor boxes, in one pass
// over the picture (a 24 MP photo is read once, whatever the factor). Colour is averaged
// premultiplied, so transparent pixels do not bleed their hidden colour into an edge. Partial
// boxes at the right and bottom are dropped. The rows are split between the workers; each
// writes only its own rows of `out`, whose buffer is detached once, before they start.
QImage reduceByBox(const Image& image, int factor)
{
    // Clamping the factor to the image size keeps a narrow picture from dividing to zero: a 3x100
    // image reduced by 8 uses fx = 3 and gives one column.
    const int fx = std::min(factor, image.width());
    const int fy = std::min(factor, image.height());
    const int ow = std::max(1, image.width() / fx);
    const int oh = std::max(1, image.height() / fy);
    const bool alpha = image.hasAlpha();
    QImage out(ow, oh, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    uchar* const outBits = out.bits();
    const qsizetype outStride = out.bytesPerLine();
    // Every output pixel averages this many source pixels; factor 4 sums 16.
    const unsigned count = unsigned(fx * fy);
    parallelFor(0, oh, [&](int y0, int y1) {
        // Each worker has its own sums, four per output column, reset for every output row, so the
        // workers share only the image they read.
        std::vector<uint32_t> sums(size_t(ow) * 4);
        for (int y = y0; y < y1; ++y) {
            std::fill(sums.begin(), sums.end(), 0u);
            for (int r = 0; r < fy; ++r) {
                const uint8_t* p = image.row(y * fy + r);
                uint32_t* acc = sums.data();
                for (int x = 0; x < ow; ++x, acc += 4) {
                    // p walks the source row without a break; the pixels past ow * fx are never
                    // reached, which is how the partial box on the right is dropped.
                    for (int i = 0; i < fx; ++i, p += 4) {
                        if (alpha) {
                            acc[0] += uint32_t(p[0]) * p[3];
                            acc[1] += uint32_t(p[1]) * p[3];
                            acc[2] += uint32_t(p[2]) * p[3];
                            acc[3] += p[3];
                        } else {
                            acc[0] += p[0];
                            acc[1] += p[1];
                            acc[2] += p[2];
                        }
                    }
                }
            }
            auto* dst = reinterpret_cast<QRgb*>(outBits + qsizetype(y) * outStride);
            const uint32_t* acc = sums.data();
            if (alpha) {
                // The colour sums were value times alpha, so dividing by count * 255, rounded,
                // gives the premultiplied average. Two pixels, one with first channel 200 and
                // alpha 255 and one fully transparent, give (51000 + 255) / 510 = 100 and alpha
                // (255 + 1) / 2 = 128.
                const uint32_t colour = count * 255;
                for (int x = 0; x < ow; ++x, acc += 4)
                    dst[x] = qRgba(int((acc[0] + colour / 2) / colour), int((acc[1] + colour / 2) / colour),
                                   int((acc[2] + colour / 2) / colour), int((acc[3] + count / 2) / count));
            } else {
                for (int x = 0; x < ow; ++x, acc += 4)
                    dst[x] = qRgb(int((acc[0] + count / 2) / count), int((acc[1] + count / 2) / count),
                                  int((acc[2] + count / 2) / count));
            }
        }
    }, 8);
    return out;
}

} // namespace

// m_image is never null, empty at first, so the members below dereference it without a check.
ImageView::ImageView(QWidget* parent) : QWidget(parent), m_image(std::make_shared<const Image>())
{
    // The opaque attribute holds because paintEvent fills its whole rectangle with the background
    // before it draws.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::ArrowCursor);
    m_antsTimer.setInterval(kAntsIntervalMs);
    connect(&m_antsTimer, &QTimer::timeout, this, [this] {
        // Each tick repaints only the selection's outline, with a handle's width around it.
        m_antsOffset = (m_antsOffset + 1) % 8;
        update(selectionRectInWidget().adjusted(-kHandleSize, -kHandleSize, kHandleSize, kHandleSize));
    });
    m_hbar = new QScrollBar(Qt::Horizontal, this);
    m_hbar->setObjectName(QStringLiteral("ViewHScroll"));
    m_vbar = new QScrollBar(Qt::Vertical, this);
    m_vbar->setObjectName(QStringLiteral("ViewVScroll"));
    for (QScrollBar* bar : {m_hbar, m_vbar}) {
        bar->hide();
        bar->setCursor(Qt::ArrowCursor);
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            // Scroll values are ignored while the picture is fitted. placeImage blocks these
            // signals while it sets the bars, so only the user's scrolling moves m_origin.
            if (!zoomed())
                return;
            m_origin = QPoint(-m_hbar->value(), -m_vbar->value());
            update();
        });
    }
}

ImageView::~ImageView() = default;

const Image& ImageView::image() const
{
    return *m_image;
}

void ImageView::setImage(Image image)
{
    setImage(std::make_shared<const Image>(std::move(image)));
}

void ImageView::setImage(std::shared_ptr<const Image> image)
{
    // A null pointer becomes an empty image, which keeps m_image non-null.
    m_image = image ? std::move(image) : std::make_shared<const Image>();
    // The reduced copy and the pixmap cache hold the old picture's pixels. Left in place, they
    // would show it again whenever the new picture is drawn at the same size or factor.
    m_reduced = QImage();
    m_reducedFactor = 0;
    m_scaledCache = QPixmap();
    m_scaledCacheSize = QSize();
    // A zoom stays; the new picture is shown from its top-left corner.
    m_origin = QPoint();
    placeImage();
    m_drag = DragMode::None;
    // The signal goes out only when a selection existed, so it marks a real change.
    if (m_hasSelection) {
        m_hasSelection = false;
        m_selection = QRect();
        m_antsTimer.stop();
        emit selectionChanged();
    }
    update();
}

void ImageView::clearImage()
{
    setImage(Image());
}

void ImageView::setBackgroundColor(const QColor& color)
{
    if (color == m_background)
        return;
    m_background = color;
    update();
}

void ImageView::setMouseInteraction(MouseInteraction mode)
{
    m_interaction = mode;
    // Switching to None ends any drag under way, so later moves no longer change the selection.
    if (mode == MouseInteraction::None) {
        m_drag = DragMode::None;
        unsetCursor();
        setCursor(Qt::ArrowCursor);
    }
}

SelectionRect ImageView::selection() const
{
    if (!m_hasSelection)
        return {};
    return SelectionRect{m_selection.left(), m_selection.top(), m_selection.right(), m_selection.bottom()};
}

QRect ImageView::clampToImage(QRect r) const
{
    if (m_image->isEmpty())
        return {};
    // normalized() first, so a rectangle given right to left still clips; the result is empty when
    // it lies outside the image.
    return r.normalized().intersected(QRect(0, 0, m_image->width(), m_image->height()));
}

void ImageView::setSelectionInternal(QRect imageRect)
{
    const QRect r = clampToImage(imageRect);
    const bool has = r.isValid() && !r.isEmpty();
    // Nothing changes and nothing repaints when there is no selection before or after, or when it
    // is the same rectangle.
    if (has == m_hasSelection && (!has || r == m_selection))
        return;
    // The old area is read before the fields change, so both the old and the new outline, with
    // room for the handles, are repainted.
    const QRect oldArea = selectionRectInWidget();
    m_hasSelection = has;
    m_selection = has ? r : QRect();
    if (m_hasSelection)
        m_antsTimer.start();
    else
        m_antsTimer.stop();
    const int pad = kHandleSize + 2;
    update(oldArea.adjusted(-pad, -pad, pad, pad));
    update(selectionRectInWidget().adjusted(-pad, -pad, pad, pad));
}

void ImageView::setSelection(const SelectionRect& rect)
{
    const bool had = m_hasSelection;
    const QRect before = m_selection;
    if (rect.isEmpty())
        setSelectionInternal(QRect());
    else
        setSelectionInternal(QRect(QPoint(rect.firstColumn, rect.firstRow), QPoint(rect.lastColumn, rect.lastRow)));
    // This public path, unlike setSelectionInternal, emits selectionChanged, and only when the
    // clipped result differs from before.
    if (had != m_hasSelection || before != m_selection)
        emit selectionChanged();
}

void ImageView::deselect()
{
    setSelection(SelectionRect{});
}


double ImageView::fitScale() const
{
    // An empty image or an unsized widget gives 1.0, so callers always get a nonzero scale.
    if (m_image->isEmpty() || width() <= 0 || height() <= 0)
        return 1.0;
    // Shrink to fit, never enlarge.
    return std::min({1.0, double(width()) / m_image->width(), double(height()) / m_image->height()});
}

double ImageView::displayScale() const
{
    return zoomed() ? m_zoom : fitScale();
}

QRect ImageView::imageRectInWidget() const
{
    if (m_image->isEmpty())
        return {};
    const double s = displayScale();
    // Each side is at least one pixel, so a huge image in a tiny widget still has a rectangle to
    // map positions through. The origin applies only while zoomed.
    return QRect(zoomed() ? m_origin : QPoint(), QSize(std::max(1, int(std::lround(m_image->width() * s))),
                                                       std::max(1, int(std::lround(m_image->height() * s)))));
}

void ImageView::setZoom(double scale, QPoint anchor)
{
    if (m_image->isEmpty())
        return;
    const double fit = fitScale();
    scale = std::min(scale, kMaxZoom);
    // At or below the fit scale, fitToWindow sets m_zoom to 0, so the picture refits whenever the
    // widget is resized.
    if (scale <= fit + 1e-9) {
        fitToWindow();
        return;
    }
    // The image point under the anchor stays under it.
    const QRect before = imageRectInWidget();
    const double oldScale = displayScale();
    // ix and iy are the image coordinates under the anchor. At scale 1, with origin (0,0) and
    // anchor (100,50), zooming to 2 gives origin (-100,-50), which keeps image point (100,50)
    // under the pointer.
    const double ix = (anchor.x() - before.left()) / oldScale, iy = (anchor.y() - before.top()) / oldScale;
    m_zoom = scale;
    m_origin = QPoint(int(std::lround(anchor.x() - ix * scale)), int(std::lround(anchor.y() - iy * scale)));
    // Dropping the reduced copy frees it; reducedBy builds whatever factor the next paint needs.
    m_reduced = QImage();
    m_reducedFactor = 0;
    // placeImage then clamps the origin, so zooming near an edge does not leave empty space inside
    // the view.
    placeImage();
    update();
}

void ImageView::fitToWindow()
{
    m_zoom = 0.0;
    m_origin = QPoint();
    placeImage();
    update();
}

void ImageView::placeImage()
{
    const bool on = zoomed() && !m_image->isEmpty();
    if (!on) {
        m_hbar->hide();
        m_vbar->hide();
        return;
    }
    const QSize drawn = imageRectInWidget().size();
    // Each axis: the image covers the view and stays over it, or it is narrower and sits at 0.
    auto place = [](int origin, int drawnLength, int viewLength) {
        return drawnLength <= viewLength ? 0 : std::clamp(origin, viewLength - drawnLength, 0);
    };
    m_origin = QPoint(place(m_origin.x(), drawn.width(), width()), place(m_origin.y(), drawn.height(), height()));
    const int thickness = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const bool across = drawn.width() > width(), down = drawn.height() > height();
    // Blocking the signals stops the values set here from coming back into m_origin through the
    // valueChanged handler.
    const QSignalBlocker bh(m_hbar), bv(m_vbar);
    m_hbar->setVisible(across);
    m_vbar->setVisible(down);
    // When both bars show, each leaves room for the other, so they do not overlap in the corner.
    m_hbar->setGeometry(0, height() - thickness, width() - (down ? thickness : 0), thickness);
    m_vbar->setGeometry(width() - thickness, 0, thickness, height() - (across ? thickness : 0));
    m_hbar->setRange(0, std::max(0, drawn.width() - width()));
    m_hbar->setPageStep(width());
    m_hbar->setSingleStep(std::max(1, width() / 20));
    m_hbar->setValue(-m_origin.x());
    m_vbar->setRange(0, std::max(0, drawn.height() - height()));
    m_vbar->setPageStep(height());
    m_vbar->setSingleStep(std::max(1, height() / 20));
    m_vbar->setValue(-m_origin.y());
}

void ImageView::wheelEvent(QWheelEvent* event)
{
    if (m_image->isEmpty()) {
        QWidget::wheelEvent(event);
        return;
    }
    const QPoint delta = event->angleDelta();
    if (event->modifiers() & Qt::ControlModifier) {
        // One notch: a quarter more or less, about the pointer.
        setZoom(displayScale() * std::pow(1.25, delta.y() / 120.0), event->position().toPoint());
        event->accept();
        return;
    }
    if (!zoomed()) {
        QWidget::wheelEvent(event);
        return;
    }
    // Shift swaps the axes, so a vertical wheel scrolls sideways. The angle delta is used directly
    // as pixels, and placeImage clamps the result.
    QPoint move = (event->modifiers() & Qt::ShiftModifier) ? QPoint(delta.y(), delta.x()) : delta;
    m_origin += move;
    placeImage();
    update();
    event->accept();
}

// Continuous mapping: widget position p lies on image position (p - drawn origin) * (image size / drawn size).
static double toImageX(const QRect& drawn, int imageWidth, double x) { return (x - drawn.left()) * imageWidth / drawn.width(); }
static double toImageY(const QRect& drawn, int imageHeight, double y) { return (y - drawn.top()) * imageHeight / drawn.height(); }

QRect ImageView::selectionRectInWidget() const
{
    if (!m_hasSelection)
        return {};
    const QRect drawn = imageRectInWidget();
    const double sx = double(drawn.width()) / m_image->width();
    const double sy = double(drawn.height()) / m_image->height();
    // Rounding outward, floor on the left and ceiling past the right, keeps even a one-pixel
    // selection at a small scale at least one widget pixel wide.
    const int left = drawn.left() + int(std::floor(m_selection.left() * sx));
    const int top = drawn.top() + int(std::floor(m_selection.top() * sy));
    const int right = drawn.left() + int(std::ceil((m_selection.right() + 1) * sx)) - 1;
    const int bottom = drawn.top() + int(std::ceil((m_selection.bottom() + 1) * sy)) - 1;
    return QRect(QPoint(left, top), QPoint(std::max(left, right), std::max(top, bottom)));
}

QSize ImageView::sizeHint() const
{
    return QSize(320, 240);
}

void ImageView::setDisplayColours(ColourTransformPtr toScreen)
{
    if (toScreen == m_displayColours)
        return;
    m_displayColours = std::move(toScreen);
    m_scaledCache = QPixmap();
    update();
}

const QPixmap& ImageView::scaledPixmap() const
{
    const QRect drawn = imageRectInWidget();
    // The cache is reused only at the same drawn size; setImage and setDisplayColours clear it
    // when the content or the colours change.
    if (!m_scaledCache.isNull() && m_scaledCacheSize == drawn.size())
        return m_scaledCache;

    const qreal dpr = devicePixelRatioF();
    // The target is in device pixels so HiDPI screens stay sharp, but never larger than the image,
    // so a fitted view never enlarges.
    const QSize target(std::min(m_image->width(), int(std::lround(drawn.width() * dpr))),
                       std::min(m_image->height(), int(std::lround(drawn.height() * dpr))));
    const QImage full = wrapAsQImage(*m_image);
    QImage scaled;
    if (target == full.size()) {
        scaled = full.convertToFormat(m_image->hasAlpha() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    } else {
        // A box average takes the picture down to less than twice the target in one cheap pass;
        // the smooth step then works on a small picture, so a 24 MP photo shows quickly and
        // rescales quickly while the pane is resized. The reduced copy is kept for the next size.
        int factor = 1;
        // The factor doubles while half the image still covers the target. A 6000x4000 photo for a
        // 700x466 target stops at 8, giving 750x500, because 16 would give only 375 columns.
        while (factor < 64 && m_image->width() / (factor * 2) >= target.width() &&
               m_image->height() / (factor * 2) >= target.height())
            factor *= 2;
        if (factor == 1) {
            scaled = full.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        } else {
            scaled = reducedBy(factor).scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
    }
    if (m_displayColours) {
        // Only the few pixels on screen are converted, once per size.
        scaled = scaled.convertToFormat(m_image->hasAlpha() ? QImage::Format_RGBA8888_Premultiplied
                                                            : QImage::Format_RGBX8888);
        for (int y = 0; y < scaled.height(); ++y)
            m_displayColours->apply(scaled.scanLine(y), size_t(scaled.width()));
    }
    m_scaledCache = QPixmap::fromImage(std::move(scaled));
    // A device pixel ratio of pixmap width over drawn width gives the pixmap the drawn rectangle's
    // logical size.
    m_scaledCache.setDevicePixelRatio(double(m_scaledCache.width()) / std::max(1, drawn.width()));
    m_scaledCacheSize = drawn.size();
    return m_scaledCache;
}

const QImage& ImageView::reducedBy(int factor) const
{
    // Only one reduced copy is kept; a different factor replaces it.
    if (m_reducedFactor != factor) {
        m_reduced = reduceByBox(*m_image, factor);
        m_reducedFactor = factor;
    }
    return m_reduced;
}

void ImageView::paintZoomed(QPainter& p, const QRect& area)
{
    const QRect drawn = imageRectInWidget();
    const QRect visible = area.intersected(drawn);
    if (visible.isEmpty())
        return;
    const double s = m_zoom;
    // The image pixels under the visible part, whole pixels.
    const int x0 = std::max(0, int(std::floor((visible.left() - drawn.left()) / s)));
    const int y0 = std::max(0, int(std::floor((visible.top() - drawn.top()) / s)));
    const int x1 = std::min(m_image->width(), int(std::ceil((visible.right() + 1 - drawn.left()) / s)));
    const int y1 = std::min(m_image->height(), int(std::ceil((visible.bottom() + 1 - drawn.top()) / s)));
    if (x1 <= x0 || y1 <= y0)
        return;
    // Below actual size, a box-reduced copy is the source, so a paint never reads more than
    // about twice the pixels it shows.
    int factor = 1;
    // The factor doubles while each reduced pixel still covers at most one widget pixel. At zoom
    // 0.3, 0.5 >= 0.3 gives 2, and 0.25 < 0.3 stops there.
    while (factor < 64 && 1.0 / (factor * 2) >= s && m_image->width() / (factor * 2) > 0 &&
           m_image->height() / (factor * 2) > 0)
        factor *= 2;
    const QImage source = factor == 1 ? wrapAsQImage(*m_image) : reducedBy(factor);
    // Image coordinates are divided by the factor to index the reduced copy; the intersection
    // drops the columns and rows the reduction left out as partial boxes.
    const QRect from = QRect(QPoint(x0 / factor, y0 / factor), QPoint((x1 - 1) / factor, (y1 - 1) / factor))
                           .intersected(source.rect());
    QImage part = source.copy(from).convertToFormat(m_image->hasAlpha() ? QImage::Format_RGBA8888_Premultiplied
                                                                         : QImage::Format_RGBX8888);
    if (m_displayColours)
        for (int y = 0; y < part.height(); ++y)
            m_displayColours->apply(part.scanLine(y), size_t(part.width()));
    // The copied block goes back to its image position times factor times zoom, so it lines up
    // with the drawn rectangle.
    const QRectF target(drawn.left() + from.left() * factor * s, drawn.top() + from.top() * factor * s,
                        from.width() * factor * s, from.height() * factor * s);
    // Enlarged pixels stay sharp squares, as a photographer checks them; reduced ones are smoothed.
    p.setRenderHint(QPainter::SmoothPixmapTransform, s * factor < 1.0);
    p.drawImage(target, part);
}

void ImageView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    // The whole damaged area is filled first, which is what the opaque-paint attribute relies on.
    p.fillRect(event->rect(), m_background);
    if (m_image->isEmpty())
        return;
    const QRect drawn = imageRectInWidget();
    if (zoomed())
        paintZoomed(p, event->rect());
    else
        p.drawPixmap(drawn, scaledPixmap());

    if (!m_hasSelection)
        return;
    const QRect sel = selectionRectInWidget();
    // The half-pixel inset puts a one-pixel pen on the centres of the selection's edge pixels.
    const QRectF outline = QRectF(sel).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 1));
    p.drawRect(outline);
    // Black dashes over the white line make the marching ants; the timer's offset moves them.
    QPen ants(Qt::black, 1, Qt::CustomDashLine);
    ants.setDashPattern({4, 4});
    ants.setDashOffset(m_antsOffset);
    p.setPen(ants);
    p.drawRect(outline);

    // Handles are drawn only while the mouse mode is Select.
    if (m_interaction != MouseInteraction::Select)
        return;
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    const QPoint c = sel.center();
    const int h = kHandleSize / 2;
    for (const QPoint& at : {sel.topLeft(), QPoint(c.x(), sel.top()), sel.topRight(), QPoint(sel.right(), c.y()),
                             sel.bottomRight(), QPoint(c.x(), sel.bottom()), sel.bottomLeft(), QPoint(sel.left(), c.y())})
        p.drawRect(QRect(at.x() - h, at.y() - h, kHandleSize, kHandleSize));
}

void ImageView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeImage();
    update();
}

ImageView::DragMode ImageView::hitTest(const QPoint& pos) const
{
    if (!m_hasSelection)
        return DragMode::Create;
    const QRect sel = selectionRectInWidget();
    // A press farther than the grab distance from the selection starts a new one.
    if (!sel.adjusted(-kHandleGrab, -kHandleGrab, kHandleGrab, kHandleGrab).contains(pos))
        return DragMode::Create;
    const bool nearLeft = std::abs(pos.x() - sel.left()) <= kHandleGrab;
    const bool nearRight = std::abs(pos.x() - sel.right()) <= kHandleGrab;
    const bool nearTop = std::abs(pos.y() - sel.top()) <= kHandleGrab;
    const bool nearBottom = std::abs(pos.y() - sel.bottom()) <= kHandleGrab;
    // A tiny selection: prefer the nearer edge so it can still be grown.
    const bool left = nearLeft && (!nearRight || std::abs(pos.x() - sel.left()) < std::abs(pos.x() - sel.right()));
    const bool right = nearRight && !left;
    const bool top = nearTop && (!nearBottom || std::abs(pos.y() - sel.top()) < std::abs(pos.y() - sel.bottom()));
    const bool bottom = nearBottom && !top;
    if (top && left) return DragMode::ResizeTopLeft;
    if (top && right) return DragMode::ResizeTopRight;
    if (bottom && left) return DragMode::ResizeBottomLeft;
    if (bottom && right) return DragMode::ResizeBottomRight;
    if (left) return DragMode::ResizeLeft;
    if (right) return DragMode::ResizeRight;
    if (top) return DragMode::ResizeTop;
    if (bottom) return DragMode::ResizeBottom;
    return sel.contains(pos) ? DragMode::Move : DragMode::Create;
}

void ImageView::updateCursor(const QPoint& pos)
{
    if (m_interaction != MouseInteraction::Select || m_image->isEmpty()) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    // During a drag, the cursor keeps the drag's shape even after the pointer moves off the
    // handle.
    switch (m_drag != DragMode::None ? m_drag : hitTest(pos)) {
    case DragMode::Move: setCursor(Qt::SizeAllCursor); break;
    case DragMode::ResizeLeft:
    case DragMode::ResizeRight: setCursor(Qt::SizeHorCursor); break;
    case DragMode::ResizeTop:
    case DragMode::ResizeBottom: setCursor(Qt::SizeVerCursor); break;
    case DragMode::ResizeTopLeft:
    case DragMode::ResizeBottomRight: setCursor(Qt::SizeFDiagCursor); break;
    case DragMode::ResizeTopRight:
    case DragMode::ResizeBottomLeft: setCursor(Qt::SizeBDiagCursor); break;
    default: setCursor(Qt::CrossCursor); break;
    }
}

void ImageView::mousePressEvent(QMouseEvent* event)
{
    if (m_interaction != MouseInteraction::Select || m_image->isEmpty() || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    // The mode and the starting state are recorded here. applyDrag always works from this start
    // rather than from the previous move, so rounding does not pile up.
    m_drag = hitTest(pos);
    m_dragStartWidget = pos;
    m_dragStartSelection = m_selection;
    m_dragStartHadSelection = m_hasSelection;
    m_dragMoved = false;
    event->accept();
}

void ImageView::applyDrag(const QPoint& pos)
{
    const QRect drawn = imageRectInWidget();
    const int iw = m_image->width();
    const int ih = m_image->height();
    // These are continuous image coordinates on the pixel grid's lines, not pixel indices; each
    // mode clamps them below.
    const double ax = toImageX(drawn, iw, m_dragStartWidget.x());
    const double ay = toImageY(drawn, ih, m_dragStartWidget.y());
    const double bx = toImageX(drawn, iw, pos.x());
    const double by = toImageY(drawn, ih, pos.y());
    // Positions are on the pixel grid's lines: a drag from line a to line b covers the
    // pixels floor(min) .. ceil(max) - 1.
    auto lowEdge = [](double v) { return int(std::floor(v)); };
    auto highEdge = [](double v) { return int(std::ceil(v)) - 1; };

    QRect r = m_dragStartSelection;
    switch (m_drag) {
    case DragMode::Create: {
        const double x0 = std::clamp(std::min(ax, bx), 0.0, double(iw));
        const double x1 = std::clamp(std::max(ax, bx), 0.0, double(iw));
        const double y0 = std::clamp(std::min(ay, by), 0.0, double(ih));
        const double y1 = std::clamp(std::max(ay, by), 0.0, double(ih));
        // A drag from x 2.3 to 2.7 gives low edge 2 and high edge 2, one pixel wide. A drag from
        // 3.0 to 3.0 gives high 2 below low 3, so no selection.
        if (highEdge(x1) < lowEdge(x0) || highEdge(y1) < lowEdge(y0)) {
            setSelectionInternal(QRect());
            return;
        }
        r = QRect(QPoint(lowEdge(x0), lowEdge(y0)), QPoint(highEdge(x1), highEdge(y1)));
        break;
    }
    case DragMode::Move: {
        const int dx = int(std::lround(bx - ax));
        const int dy = int(std::lround(by - ay));
        // The shift is clamped so the rectangle keeps its size and stays inside the image.
        r.translate(std::clamp(dx, -r.left(), iw - 1 - r.right()), std::clamp(dy, -r.top(), ih - 1 - r.bottom()));
        break;
    }
    default: {
        const double cx = std::clamp(bx, 0.0, double(iw));
        const double cy = std::clamp(by, 0.0, double(ih));
        const bool left = m_drag == DragMode::ResizeLeft || m_drag == DragMode::ResizeTopLeft || m_drag == DragMode::ResizeBottomLeft;
        const bool right = m_drag == DragMode::ResizeRight || m_drag == DragMode::ResizeTopRight || m_drag == DragMode::ResizeBottomRight;
        const bool top = m_drag == DragMode::ResizeTop || m_drag == DragMode::ResizeTopLeft || m_drag == DragMode::ResizeTopRight;
        const bool bottom = m_drag == DragMode::ResizeBottom || m_drag == DragMode::ResizeBottomLeft || m_drag == DragMode::ResizeBottomRight;
        // The dragged edge follows the pointer; it may cross the opposite edge (the rectangle
        // then flips), but never leaves less than one pixel.
        double x0 = r.left(), x1 = r.right() + 1.0, y0 = r.top(), y1 = r.bottom() + 1.0;
        if (left) x0 = cx;
        if (right) x1 = cx;
        if (top) y0 = cy;
        if (bottom) y1 = cy;
        if (x0 > x1) std::swap(x0, x1);
        if (y0 > y1) std::swap(y0, y1);
        const int l = lowEdge(x0), t = lowEdge(y0);
        // The left edge of columns 10..19 dragged to 25.4 makes x0 25.4 and x1 20. They swap to
        // 20..25.4, giving columns 20..25.
        r = QRect(QPoint(l, t), QPoint(std::max(l, highEdge(x1)), std::max(t, highEdge(y1))));
        break;
    }
    }
    setSelectionInternal(r);
}

void ImageView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_drag == DragMode::None) {
        updateCursor(pos);
        QWidget::mouseMoveEvent(event);
        return;
    }
    m_dragMoved = m_dragMoved || pos != m_dragStartWidget;
    // Until the pointer leaves the press point, nothing changes, and release decides what a plain
    // click means.
    if (!m_dragMoved)
        return;
    applyDrag(pos);
    emit selectionChanging();
    event->accept();
}

void ImageView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_drag == DragMode::None || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    const bool hadSelection = m_dragStartHadSelection;
    const QRect before = m_dragStartSelection;
    // A click that did not move drops the selection only when it was a Create press; a click on a
    // handle or inside the selection keeps it.
    if (m_dragMoved || pos != m_dragStartWidget)
        applyDrag(pos);
    else if (m_drag == DragMode::Create)
        setSelectionInternal(QRect());  // a click beside the selection drops it
    m_drag = DragMode::None;
    updateCursor(pos);
    // selectionChanged goes out once, at release, for the whole drag; selectionChanging was sent
    // along the way.
    if (m_dragMoved || hadSelection != m_hasSelection || before != m_selection)
        emit selectionChanged();
    event->accept();
}

void ImageView::leaveEvent(QEvent* event)
{
    // During a drag, the drag cursor stays while the pointer is outside the widget.
    if (m_drag == DragMode::None)
        setCursor(Qt::ArrowCursor);
    QWidget::leaveEvent(event);
}

} // namespace mw
