/*
 * Keeps the preview maker in step with the frame browser. The constructor connects the model's
 * reset, the size box, scrolling and viewport resizes. These re-send the frame paths, the scale
 * and the rows in view to the maker. Previews the maker delivers go into the model as copied
 * QImages. m_browser is a QPointer checked before each use, since the browser may be deleted
 * first.
 */
#include "shell/tryon_previews.h"

#include "compose/framing.h"
#include "compose/preview_maker.h"
#include "framelib/frame_library.h"
#include "framelib/ui/frame_browser.h"
#include "framelib/ui/frame_thumbnail_delegate.h"
#include "framelib/ui/frame_thumbnail_model.h"

#include <QComboBox>
#include <QEvent>
#include <QListView>
#include <QScrollBar>

namespace mw {

TryOnPreviews::TryOnPreviews(FrameBrowser* browser, QObject* parent)
    : QObject(parent), m_browser(browser), m_maker(new PreviewMaker(this))
{
    FrameThumbnailModel* model = browser->model();
    connect(model, &QAbstractItemModel::modelReset, this, &TryOnPreviews::listingChanged);
    connect(browser->frameSizeBox(), &QComboBox::currentIndexChanged, this,
            [this](int index) { setScale(scaleForIndex(index)); });
    // Scrolling changes which rows are in view.
    connect(browser->thumbs()->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updatePriority(false); });
    connect(m_maker, &PreviewMaker::previewReady, this, &TryOnPreviews::previewReady);
    // A wider or taller grid shows other cells: those come first then.
    browser->thumbs()->viewport()->installEventFilter(this);
    m_maker->setLibrary(browser->library());
    // Starts from the browser's current size choice and library, before any listing change
    // arrives.
    setScale(scaleForIndex(browser->scaleIndex()));
}

TryOnPreviews::~TryOnPreviews() = default;

bool TryOnPreviews::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize)
        updatePriority(false);
    return QObject::eventFilter(watched, event);
}

bool TryOnPreviews::isEnabled() const
{
    return m_maker->isEnabled();
}

void TryOnPreviews::setEnabled(bool on)
{
    // Repeating the current state returns early, so previews are neither cleared nor restarted.
    if (on == isEnabled())
        return;
    if (on) {
        // Box, frames and the cells in view are set before the work starts, so the first
        // previews made are of the cells in view.
        updateBox();
        listingChanged();
        // Passes true because the maker is still off at this point.
        updatePriority(true);
    }
    m_maker->setEnabled(on);
    // Previews are taken away only when turning off, and only if the browser still exists.
    if (!on && m_browser)
        m_browser->model()->clearPreviews();
}

void TryOnPreviews::setPhoto(std::shared_ptr<const Image> photo)
{
    m_maker->setPhoto(std::move(photo));
}

void TryOnPreviews::insetsChanged()
{
    m_maker->refresh();
}

void TryOnPreviews::setChoice(const FramingChoice& choice)
{
    m_maker->setChoice(choice);
}

void TryOnPreviews::setScale(double scale)
{
    // Only the scale is swapped, so a size-box change keeps the mat and DPI set of the current
    // choice.
    FramingChoice choice = m_maker->choice();
    choice.scale = scale;
    m_maker->setChoice(choice);
}

QImage TryOnPreviews::toQImage(const Image& preview, qreal devicePixelRatio)
{
    // The QImage only wraps the preview's pixels. copy() detaches it, so the cell's image stays
    // valid after the preview is freed.
    const QImage wrapped(preview.data(), preview.width(), preview.height(), qsizetype(preview.stride()),
                         QImage::Format_RGBA8888);
    QImage image = wrapped.copy();
    // The ratio lets the cell draw at its logical size. At 2.0, a 100×80 box becomes 200×160
    // pixels and shows as 100×80.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

void TryOnPreviews::listingChanged()
{
    if (!m_browser)
        return;
    const FrameThumbnailModel* model = m_browser->model();
    QStringList frames;
    frames.reserve(model->rowCount());
    // The paths are in row order, so the maker's row numbers match the model's rows.
    for (int row = 0; row < model->rowCount(); ++row)
        frames << frameFilePath(model->entry(row).fileName);
    // The box is only measured while on, since setEnabled(true) measures it itself.
    if (isEnabled())
        updateBox();
    m_maker->setLibrary(m_browser->library());
    m_maker->setFrames(frames);
    updatePriority(false);
}

void TryOnPreviews::updateBox()
{
    if (!m_browser)
        return;
    QListView* view = m_browser->thumbs();
    // Never below 1.0, so the box is never made smaller than its logical size.
    m_devicePixelRatio = std::max<qreal>(1.0, view->devicePixelRatioF());
    const QSize box = FrameThumbnailDelegate::pictureBox(FrameThumbnailDelegate::captionFont(view->font()));
    m_maker->setBox((QSizeF(box) * m_devicePixelRatio).toSize());
}

void TryOnPreviews::updatePriority(bool evenWhenOff)
{
    // With evenWhenOff false, nothing is sent while previews are off.
    if ((!isEnabled() && !evenWhenOff) || !m_browser)
        return;
    QListView* view = m_browser->thumbs();
    const QRect shown = view->viewport()->rect();
    std::vector<int> rows;
    for (int row = 0; row < m_browser->model()->rowCount(); ++row)
        if (view->visualRect(m_browser->model()->index(row)).intersects(shown))
            rows.push_back(row);
    m_maker->setPriority(rows);
}

void TryOnPreviews::previewReady(int row, const PreviewPicture& preview)
{
    if (!m_browser)
        return;
    // A null preview clears the cell's picture.
    m_browser->model()->setPreview(row, preview ? toQImage(*preview, m_devicePixelRatio) : QImage());
}

} // namespace mw
