#pragma once
// The image view behind IEV (the photo or framed result) and FinalIEV (the never-shown output).
//
// Shows one image over the view's background colour, honouring its alpha channel. By default
// ("Fit in Window") an image larger than the view is shrunk to fit (aspect kept, smooth
// filtering, the scaled pixmap cached per size so repaints of a 24 MP photo stay cheap); it is
// never enlarged and is drawn from the top-left corner. Zoomed (setZoom(), "Actual Pixels",
// Ctrl+wheel about the pointer) only the part on screen is drawn, and scroll bars or the wheel
// move it. With MouseInteraction::Select the user draws a rectangle in image
// pixels, resizes it by its handles and moves it by dragging inside; the outline is animated.
#include "imaging/colour_transform.h"
#include "imaging/image.h"
#include "imaging/selection.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <QWidget>

class QPainter;
class QScrollBar;

#include <memory>
#include <vector>

namespace mw {

class ImageView : public QWidget {
    Q_OBJECT
public:
    enum class MouseInteraction { None, Select };

    explicit ImageView(QWidget* parent = nullptr);
    ~ImageView() override;

    void setImage(Image image);
    // Shows a picture shared with its owner (the photo document): no copy of a large photo.
    void setImage(std::shared_ptr<const Image> image);
    const Image& image() const;
    // The picture itself, shared, for work that outlives what the view shows.
    std::shared_ptr<const Image> sharedImage() const { return m_image; }
    bool hasImage() const { return !image().isEmpty(); }
    // Drops the image (and the selection); the view shows only its background.
    void clearImage();

    // The picture's colours to sRGB for the screen (null: shown as they are, sRGB).
    void setDisplayColours(ColourTransformPtr toScreen);

    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const { return m_background; }

    void setMouseInteraction(MouseInteraction mode);
    MouseInteraction mouseInteraction() const { return m_interaction; }

    bool hasSelection() const { return m_hasSelection; }
    // Inclusive columns and rows in image pixels; empty rect when there is no selection.
    SelectionRect selection() const;
    // Clipped to the image; an empty or fully outside rectangle drops the selection.
    // Emits selectionChanged() when the selection actually changes.
    void setSelection(const SelectionRect& rect);
    void deselect();

    // Widget pixels per image pixel (fitted: 1.0 when the image fits, smaller when shrunk).
    double displayScale() const;
    // Shows the image at `scale` widget pixels per image pixel (at least the fitted scale, at
    // most 8), keeping the image point under `anchor` (widget coordinates) where it is; a scale
    // at or below the fitted one fits the image again.
    void setZoom(double scale, QPoint anchor);
    void setZoom(double scale) { setZoom(scale, rect().center()); }
    // Back to the default: shrunk to fit, from the top-left corner.
    void fitToWindow();
    bool zoomed() const { return m_zoom > 0.0; }
    QScrollBar* horizontalScrollBar() const { return m_hbar; }
    QScrollBar* verticalScrollBar() const { return m_vbar; }
    // Where the image is drawn inside the widget.
    QRect imageRectInWidget() const;

    QSize sizeHint() const override;

signals:
    // While the user drags the selection.
    void selectionChanging();
    // When a drag ended or the selection was set or dropped from code.
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    enum class DragMode { None, Create, Move, ResizeLeft, ResizeRight, ResizeTop, ResizeBottom,
                          ResizeTopLeft, ResizeTopRight, ResizeBottomLeft, ResizeBottomRight };

    const QPixmap& scaledPixmap() const;
    double fitScale() const;
    void paintZoomed(QPainter& p, const QRect& area);
    const QImage& reducedBy(int factor) const;
    // Keeps the zoomed image over the view (no blank beyond its edges) and the bars in step.
    void placeImage();
    QRect selectionRectInWidget() const;
    DragMode hitTest(const QPoint& widgetPos) const;
    void updateCursor(const QPoint& widgetPos);
    void applyDrag(const QPoint& widgetPos);
    void setSelectionInternal(QRect imageRect);
    QRect clampToImage(QRect imageRect) const;

    std::shared_ptr<const Image> m_image;  // never null
    QColor m_background = Qt::white;
    ColourTransformPtr m_displayColours;
    MouseInteraction m_interaction = MouseInteraction::Select;

    // Selection in image pixels, inclusive (QRect's right()/bottom() are inclusive too).
    bool m_hasSelection = false;
    QRect m_selection;

    DragMode m_drag = DragMode::None;
    QPoint m_dragStartWidget;
    QRect m_dragStartSelection;
    bool m_dragStartHadSelection = false;
    bool m_dragMoved = false;

    QTimer m_antsTimer;
    int m_antsOffset = 0;

    // The image box-reduced by m_reducedFactor for the display, kept while the image stays.
    mutable QImage m_reduced;
    mutable int m_reducedFactor = 0;
    mutable QPixmap m_scaledCache;
    mutable QSize m_scaledCacheSize;

    double m_zoom = 0.0;  // 0: fitted
    QPoint m_origin;      // where the image's top-left corner lies in the widget (zoomed)
    QScrollBar* m_hbar = nullptr;
    QScrollBar* m_vbar = nullptr;
};

} // namespace mw
