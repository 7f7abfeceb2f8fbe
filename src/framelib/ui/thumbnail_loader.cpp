#include "framelib/ui/thumbnail_loader.h"

#include "framelib/library_check.h"
#include "imaging/status.h"
#include "imaging/thumbnail.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <exception>

namespace mw {

struct ThumbnailLoader::Batch {
    int listing = 0;
    QStringList paths;
    QSize pixelBox;
    qreal devicePixelRatio = 1.0;
    std::atomic<int> next{0};
    std::atomic<bool> cancelled{false};
};

namespace {

QImage decodeThumbnail(const QString& path, QSize pixelBox)
{
    Image decoded;
    try {
        if (!readThumbnail(QFile::encodeName(path).toStdString(), pixelBox.width(), pixelBox.height(), decoded))
            return {};
    } catch (const FileError&) {
        return {};  // a thumbnail that cannot be opened shows the placeholder, as one that does not decode
    }
    // Wrapped, not copied: fitToBox makes the one copy the cell keeps.
    const QImage wrapped(decoded.data(), decoded.width(), decoded.height(), qsizetype(decoded.stride()),
                         decoded.hasAlpha() ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
    QImage fitted = ThumbnailLoader::fitToBox(wrapped, pixelBox);
    if (fitted.constBits() == wrapped.constBits())
        fitted = wrapped.copy();  // already small enough: detach from the decoder's buffer
    return fitted;
}

} // namespace

ThumbnailLoader::ThumbnailLoader(QObject* parent) : QObject(parent)
{
    // Two decoders keep the grid filling quickly without taking every core from the program.
    m_pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, 2));
    m_pool.setExpiryTimeout(5000);
}

ThumbnailLoader::~ThumbnailLoader()
{
    cancel();
    m_pool.waitForDone();
}

QImage ThumbnailLoader::fitToBox(const QImage& picture, QSize pixelBox)
{
    if (picture.isNull() || pixelBox.isEmpty())
        return picture;
    if (picture.width() <= pixelBox.width() && picture.height() <= pixelBox.height())
        return picture;
    return picture.scaled(pixelBox, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void ThumbnailLoader::cancel()
{
    if (m_batch)
        m_batch->cancelled = true;
    m_batch.reset();
}

void ThumbnailLoader::start(int listing, const QStringList& paths, QSize box, qreal devicePixelRatio)
{
    cancel();
    if (paths.isEmpty())
        return;
    auto batch = std::make_shared<Batch>();
    batch->listing = listing;
    batch->paths = paths;
    batch->devicePixelRatio = std::max<qreal>(devicePixelRatio, 1.0);
    batch->pixelBox = box * batch->devicePixelRatio;
    m_batch = batch;

    const int workers = std::min<int>(m_pool.maxThreadCount(), int(paths.size()));
    for (int i = 0; i < workers; ++i) {
        m_pool.start([this, batch] {
            // Each worker takes the next row not yet taken, so pictures arrive nearly in order.
            for (int row = batch->next++; row < batch->paths.size() && !batch->cancelled; row = batch->next++) {
                QImage picture;
                QString problem;
                std::exception_ptr fault;
                try {
                    picture = decodeThumbnail(batch->paths[row], batch->pixelBox);
                    if (!picture.isNull())
                        picture.setDevicePixelRatio(batch->devicePixelRatio);
                    if (batch->cancelled)
                        return;
                    // The cell warns of a frame that would not build, before the user picks it:
                    // its missing pieces, found without reading any (the framing and
                    // --check-library read them).
                    QStringList problems = missingFramePieces(batch->paths[row]);
                    if (picture.isNull())
                        problems.prepend(QStringLiteral("the thumbnail does not decode"));
                    problem = problems.join(QStringLiteral("; "));
                } catch (...) {
                    // Thread hand-off: nothing may escape a pool task (the program would end), so
                    // a fault (out of memory, a bug) is rethrown on the loader's thread below.
                    picture = QImage();
                    fault = std::current_exception();
                }
                if (batch->cancelled)
                    return;
                // Queued to the loader's thread; the destructor waits for this worker first. The
                // cell of a fault keeps its placeholder and the listing still fills.
                emit pictureReady(batch->listing, row, picture, problem);
                if (fault)
                    QMetaObject::invokeMethod(this, [fault] { std::rethrow_exception(fault); }, Qt::QueuedConnection);
            }
        });
    }
}

} // namespace mw
