#pragma once
// Makes the previews of a listing of frames for one photo off the user-interface thread.
//
// Every change (photo, listing, scale, box, the frames' inset offsets) starts the work over:
// previews the cache holds for the new state are delivered at once, every other row first gets
// a null preview (its cell shows the plain thumbnail again) and is queued; rows asked for with
// setPriority() (the visible cells) are made first. Results of work that was started over are
// dropped, so nothing of an older listing or photo reaches the new one.
//
// Each frame's pieces are read once per listing and kept shrunk (to half their stored size in
// a small group, a quarter in a large one, finer when a small photo needs it; only a later,
// smaller photo that needs finer pieces than those kept has them read again); the photo is
// shrunk once per photo and cell size. Results arrive on the thread that owns the maker.
#include "compose/framing_choice.h"
#include "compose/preview_cache.h"
#include "framelib/layered_library.h"
#include "imaging/image.h"

#include <QObject>
#include <QSize>
#include <QStringList>
#include <QThreadPool>

#include <memory>
#include <vector>

namespace mw {

class PreviewMaker : public QObject {
    Q_OBJECT
public:
    // Memory kept for previews already made.
    static constexpr size_t kCacheBudget = size_t(32) << 20;

    explicit PreviewMaker(QObject* parent = nullptr);
    // Stops the work and waits for the previews being made right now.
    ~PreviewMaker() override;

    // Off: no work at all (the setters only remember); on: starts over.
    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }
    // The unframed photo; null for none. The same pointer again changes nothing.
    void setPhoto(std::shared_ptr<const Image> photo);
    // A new listing: frame files (thumbnail paths with ".png"), row by row.
    void setFrames(const QStringList& framePaths);
    // The library whose group settings give the frames' inset offsets; taken at the next
    // listing.
    void setLibrary(const FrameLibrary& library) { m_library = library; }
    // What the previews show of the user's framing choice: the scale, the mat (none: width 0)
    // and the DPI set its millimetres are measured in.
    void setChoice(const FramingChoice& choice);
    const FramingChoice& choice() const { return m_choice; }
    // The cell's picture box in device pixels.
    void setBox(QSize devicePixels);
    // Reads the frames' inset offsets again (after the inset dialog) and remakes the previews
    // whose offsets changed.
    void refresh();
    // Rows to make first, in this order (the visible cells).
    void setPriority(const std::vector<int>& rows);

    QSize box() const { return m_box; }
    double scale() const { return m_choice.scale; }
    // How much of the pieces' stored detail is kept for the current photo and box.
    double pieceShare() const;

    // Blocks until no preview is being made, then delivers what was made (tests, benchmarks).
    void waitForWorkers();

    // Rows still waiting for their preview.
    int pendingCount() const { return int(m_waiting.size()); }
    // Frames whose pieces were read since the listing began (a frame read twice counts twice).
    int pieceReads() const;
    // Bytes held: previews made, pieces kept and the photo's small copies.
    size_t memoryBytes() const;
    const PreviewCache& cache() const { return m_cache; }

signals:
    // A null preview: show the plain thumbnail (not made yet, or the frame cannot be tried on).
    // Emitted on the maker's thread only.
    void previewReady(int row, const mw::PreviewPicture& preview);
    // Every row of the listing has its preview (or is known not to get one).
    void allMade();

private:
    struct Batch;
    struct PhotoSlot;
    struct PieceStore;
    struct Job {
        int row = 0;
        PreviewKey key;
    };

    void restart(bool rereadPieces);
    void made(int batch, const Job& job, const PreviewPicture& preview);
    // One pool worker: takes jobs of the batch until none is left or the batch is cancelled.
    void runJobs(const std::shared_ptr<Batch>& batch);

    bool m_enabled = false;
    FrameLibrary m_library;
    FramingChoice m_choice;
    uint64_t m_matSerial = 0;
    std::shared_ptr<const Image> m_photo;
    uint64_t m_photoSerial = 0;
    QStringList m_frames;
    QSize m_box{77, 57};
    std::vector<int> m_priority;

    PreviewCache m_cache{kCacheBudget};
    std::shared_ptr<PhotoSlot> m_photoSlot;
    std::shared_ptr<PieceStore> m_pieces;
    std::shared_ptr<Batch> m_batch;
    int m_batchSerial = 0;
    std::vector<int> m_waiting;  // rows, unordered
    QThreadPool m_pool;
};

} // namespace mw
