#pragma once
// Decodes the pictures of a listing off the user-interface thread, in listing order (the cells
// at the top of the grid first), each shrunk to fit the cell's picture box. Results are
// delivered on the thread that owns the loader, tagged with the listing they belong to, so a
// newer listing simply ignores what an older one still delivers; starting a new listing also
// stops the older one's remaining work.
#include <QImage>
#include <QObject>
#include <QSize>
#include <QStringList>
#include <QThreadPool>

#include <memory>

namespace mw {

class ThumbnailLoader : public QObject {
    Q_OBJECT
public:
    explicit ThumbnailLoader(QObject* parent = nullptr);
    // Stops the work and waits for the pictures being decoded right now (a few milliseconds).
    ~ThumbnailLoader() override;

    // `box` is in device-independent pixels; pictures are made at box * devicePixelRatio and
    // carry that ratio, so they are sharp on high-density screens.
    void start(int listing, const QStringList& paths, QSize box, qreal devicePixelRatio);
    void cancel();

    // Shrinks a decoded picture to fit the box, keeping its aspect ratio; never enlarges.
    static QImage fitToBox(const QImage& picture, QSize pixelBox);

signals:
    // `picture` is null when the file could not be read as a picture; `problem` says what is
    // wrong with the frame's files (empty when nothing is).
    void pictureReady(int listing, int row, const QImage& picture, const QString& problem);

private:
    struct Batch;
    std::shared_ptr<Batch> m_batch;
    QThreadPool m_pool;
};

} // namespace mw
