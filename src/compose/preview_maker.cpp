#include "compose/preview_maker.h"

#include "compose/mat_preview.h"

#include "compose/frame_preview.h"
#include "framelib/frame_library.h"
#include "framelib/inset_offsets.h"
#include "settings/ini_file.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>

namespace mw {

namespace {

// Pieces are kept at no less than this share of their stored size, so the next photo (unless
// it is a small one) finds them fine enough and they need not be read again: half for the
// usual small groups (a photo of 900 pixels or more then never needs them read again), a
// quarter for large ones (a hundred frames of 300 dpi pieces then keep about 9 MiB).
constexpr double kKeptPieceShareSmallGroup = 0.5;
constexpr double kKeptPieceShare = 0.25;
constexpr int kSmallGroup = 32;

} // namespace

// The photo's small copy, made by the first preview that needs it.
struct PreviewMaker::PhotoSlot {
    PhotoSlot(std::shared_ptr<const Image> p, QSize b) : photo(std::move(p)), box(b) {}
    // Null when the photo gives no previews (it is empty).
    const PreviewPhoto* get()
    {
        std::call_once(once, [this] {
            try {
                Result<PreviewPhoto> shrunk = shrinkPhotoForPreviews(*photo, box.width(), box.height());
                failed = !shrunk;
                if (shrunk)
                    copy = std::move(shrunk).value();
            } catch (...) {
                // Thread hand-off: every worker that asks for the copy gets the exception.
                error = std::current_exception();
            }
        });
        if (error)
            std::rethrow_exception(error);
        return failed ? nullptr : &copy;
    }
    size_t byteCount()
    {
        // Only once it is made; a copy being made is not counted yet.
        return made.load() ? copy.byteCount() : 0;
    }

    std::shared_ptr<const Image> photo;
    QSize box;
    std::once_flag once;
    std::atomic<bool> made{false};
    PreviewPhoto copy;
    bool failed = false;
    std::exception_ptr error;
};

// The pieces of one listing's frames.
struct PreviewMaker::PieceStore {
    struct Slot {
        std::mutex mutex;
        std::shared_ptr<const PreviewPieces> pieces;
        bool failed = false;  // a piece that does not decode
        std::exception_ptr error;
    };

    // Null when a piece does not decode; a missing piece throws, as a framing does. Either
    // stays so for this listing.
    std::shared_ptr<const PreviewPieces> get(const QString& framePath, double minFactor)
    {
        std::shared_ptr<Slot> slot;
        {
            std::lock_guard lock(mutex);
            auto& s = frames[framePath];
            if (!s)
                s = std::make_shared<Slot>();
            slot = s;
        }
        std::lock_guard lock(slot->mutex);
        if (slot->error)
            std::rethrow_exception(slot->error);
        if (slot->failed)
            return nullptr;
        if (slot->pieces && slot->pieces->factor >= minFactor)
            return slot->pieces;
        ++reads;
        try {
            Result<PreviewPieces> read = loadPreviewPieces(framePath, minFactor);
            if (!read) {
                slot->failed = true;
                return nullptr;
            }
            auto loaded = std::make_shared<const PreviewPieces>(std::move(read).value());
            bytes += loaded->byteCount();
            if (slot->pieces)
                bytes -= slot->pieces->byteCount();
            slot->pieces = std::move(loaded);
        } catch (...) {
            // Thread hand-off: kept for the other workers; a missing piece stays missing for this listing.
            slot->error = std::current_exception();
            throw;
        }
        return slot->pieces;
    }

    std::mutex mutex;
    std::map<QString, std::shared_ptr<Slot>> frames;
    std::atomic<int> reads{0};
    std::atomic<size_t> bytes{0};
};

struct PreviewMaker::Batch {
    int serial = 0;
    std::shared_ptr<PhotoSlot> photo;
    std::shared_ptr<PieceStore> pieces;
    double scale = 1.0;
    double pieceShare = 1.0;
    QSize box;
    MatSpec mat;
    int matDpi = 150;
    bool frameAround = false;
    Color background{255, 255, 255};
    std::mutex mutex;
    std::deque<Job> jobs;
    std::atomic<bool> cancelled{false};
};

PreviewMaker::PreviewMaker(QObject* parent) : QObject(parent)
{
    m_pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, 2));
    m_pool.setExpiryTimeout(5000);
}

PreviewMaker::~PreviewMaker()
{
    if (m_batch)
        m_batch->cancelled = true;
    m_pool.waitForDone();
}

void PreviewMaker::setEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    restart(false);
}

void PreviewMaker::setPhoto(std::shared_ptr<const Image> photo)
{
    if (photo == m_photo)
        return;
    m_photo = std::move(photo);
    ++m_photoSerial;
    m_cache.keepOnlyPhoto(m_photoSerial);
    m_photoSlot.reset();
    restart(false);
}

void PreviewMaker::setFrames(const QStringList& framePaths)
{
    m_frames = framePaths;
    m_priority.clear();
    restart(true);
}

void PreviewMaker::setChoice(const FramingChoice& choice)
{
    const bool newMat = choice.mat != m_choice.mat || choice.setDpi != m_choice.setDpi ||
                        choice.frameAround != m_choice.frameAround ||
                        (choice.frameAround && !(choice.background == m_choice.background));
    if (!newMat && choice.scale == m_choice.scale)
        return;
    m_choice = choice;
    if (newMat)
        ++m_matSerial;
    restart(false);
}

void PreviewMaker::setBox(QSize devicePixels)
{
    if (devicePixels == m_box)
        return;
    m_box = devicePixels;
    restart(false);
}

void PreviewMaker::refresh()
{
    restart(false);
}

void PreviewMaker::setPriority(const std::vector<int>& rows)
{
    m_priority = rows;
    if (!m_batch)
        return;
    std::map<int, size_t> rank;
    for (size_t i = 0; i < rows.size(); ++i)
        rank.try_emplace(rows[i], i);
    std::lock_guard lock(m_batch->mutex);
    std::stable_sort(m_batch->jobs.begin(), m_batch->jobs.end(), [&rank](const Job& a, const Job& b) {
        auto ra = rank.find(a.row), rb = rank.find(b.row);
        const size_t ka = ra == rank.end() ? SIZE_MAX : ra->second, kb = rb == rank.end() ? SIZE_MAX : rb->second;
        return ka < kb;
    });
}

double PreviewMaker::pieceShare() const
{
    const double kept = m_frames.size() <= kSmallGroup ? kKeptPieceShareSmallGroup : kKeptPieceShare;
    if (!m_photo)
        return kept;
    return std::min(
        1.0, std::max(kept, previewPieceFactor(m_photo->width(), m_photo->height(), m_box.width(), m_box.height())));
}

void PreviewMaker::waitForWorkers()
{
    m_pool.waitForDone();
    QCoreApplication::sendPostedEvents(this);
}

int PreviewMaker::pieceReads() const
{
    return m_pieces ? m_pieces->reads.load() : 0;
}

size_t PreviewMaker::memoryBytes() const
{
    size_t n = m_cache.byteCount();
    if (m_pieces)
        n += m_pieces->bytes.load();
    if (m_photoSlot)
        n += m_photoSlot->byteCount();
    return n;
}

void PreviewMaker::restart(bool newListing)
{
    if (m_batch)
        m_batch->cancelled = true;
    m_batch.reset();
    if (newListing || !m_pieces)
        m_pieces = std::make_shared<PieceStore>();
    m_waiting.clear();
    if (!m_enabled)
        return;
    if (!m_photo || m_photo->isEmpty()) {
        for (int row = 0; row < m_frames.size(); ++row)
            emit previewReady(row, nullptr);
        emit allMade();
        return;
    }
    if (!m_photoSlot || m_photoSlot->box != m_box)
        m_photoSlot = std::make_shared<PhotoSlot>(m_photo, m_box);

    auto batch = std::make_shared<Batch>();
    batch->serial = ++m_batchSerial;
    batch->photo = m_photoSlot;
    batch->pieces = m_pieces;
    batch->scale = m_choice.scale;
    batch->box = m_box;
    batch->pieceShare = pieceShare();
    batch->mat = m_choice.mat;
    batch->matDpi = m_choice.setDpi;
    batch->frameAround = m_choice.frameAround;
    batch->background = m_choice.background;

    // The offsets are read anew each time (the inset dialog may have changed them), each
    // group's file once.
    std::map<QString, GroupInsetSettings> groupSettings;
    auto insetsOf = [this, &groupSettings](const QString& framePath) {
        const QString folder = folderOf(framePath);
        auto [it, added] = groupSettings.try_emplace(folder);
        if (added)
            it->second = GroupInsetSettings::load(m_library, folder);
        return readInsetOffsets(it->second, frameName(framePath));
    };

    for (int row = 0; row < m_frames.size(); ++row) {
        const PreviewKey key{m_photoSerial, m_frames[row], m_choice.scale, insetsOf(m_frames[row]), m_box,
                             m_choice.mat.enabled() || m_choice.frameAround ? m_matSerial : 0};
        if (const std::optional<PreviewPicture> hit = m_cache.find(key)) {
            emit previewReady(row, *hit);
            continue;
        }
        emit previewReady(row, nullptr);
        batch->jobs.push_back(Job{row, key});
        m_waiting.push_back(row);
    }
    if (batch->jobs.empty()) {
        emit allMade();
        return;
    }
    m_batch = batch;
    setPriority(m_priority);

    const int workers = std::min<int>(m_pool.maxThreadCount(), int(batch->jobs.size()));
    for (int i = 0; i < workers; ++i) {
        m_pool.start([this, batch] {
            try {
                runJobs(batch);
            } catch (...) {
                // Thread hand-off: nothing may escape a pool task (the program would end), so
                // work that fails to be handed over is rethrown on the maker's thread.
                QMetaObject::invokeMethod(
                    this, [fault = std::current_exception()] { std::rethrow_exception(fault); },
                    Qt::QueuedConnection);
            }
        });
    }
}

void PreviewMaker::runJobs(const std::shared_ptr<Batch>& batch)
{
    for (;;) {
        Job job;
        {
            std::lock_guard lock(batch->mutex);
            if (batch->cancelled || batch->jobs.empty())
                return;
            job = batch->jobs.front();
            batch->jobs.pop_front();
        }
        PreviewPicture preview;
        std::exception_ptr fault;
        try {
            // A preview that cannot be made leaves the cell its plain thumbnail.
            const PreviewPhoto* photo = batch->photo->get();
            batch->photo->made = photo != nullptr;
            const auto pieces = photo ? batch->pieces->get(job.key.framePath, batch->pieceShare) : nullptr;
            if (pieces && (batch->mat.enabled() || batch->frameAround)) {
                // The card reaches under the frame by its insets (by its thickness when the frame
                // goes round the photo); the frame then has none. Without a mat the card is the
                // background's colour, as the framing lays it.
                const PieceSize left = scaledPieceSize(pieces->stored[4].width, pieces->stored[4].height, batch->scale);
                const PieceSize top = scaledPieceSize(pieces->stored[2].width, pieces->stored[2].height, batch->scale);
                const InsetOffsets room = batch->frameAround
                                              ? InsetOffsets{left.width, top.height}
                                              : InsetOffsets{scaledInsetOffset(job.key.insets.left, batch->scale),
                                                             scaledInsetOffset(job.key.insets.top, batch->scale)};
                MatSpec mat = batch->mat;
                if (!mat.enabled())
                    mat = MatSpec{MatLength{}, batch->background, MatLength{}, MatLength{}, batch->background, MatLength{}};
                const Result<PreviewPhoto> matted =
                    mattedPreviewPhoto(*photo, mat, printDotsPerInch(batch->matDpi, batch->scale), room);
                Result<Image> framed = matted ? framePreview(*matted, *pieces, batch->scale, InsetOffsets{0, 0},
                                                             batch->box.width(), batch->box.height())
                                              : Result<Image>(matted.status());
                if (framed)
                    preview = std::make_shared<const Image>(std::move(framed).value());
            } else if (pieces) {
                Result<Image> framed = framePreview(*photo, *pieces, batch->scale, job.key.insets,
                                                    batch->box.width(), batch->box.height());
                if (framed)
                    preview = std::make_shared<const Image>(std::move(framed).value());
            }
        } catch (const FileError&) {
            preview = nullptr;  // a piece that cannot be opened: the cell keeps its plain thumbnail
        } catch (...) {
            // Thread hand-off: the cell keeps its plain thumbnail and the fault (out of memory,
            // a bug) is rethrown on the maker's thread once the cell has been told.
            fault = std::current_exception();
        }
        if (batch->cancelled)
            return;
        // Queued to the maker's thread; the destructor waits for this worker first.
        QMetaObject::invokeMethod(
            this,
            [this, serial = batch->serial, job, preview, fault] {
                made(serial, job, preview);
                if (fault)
                    std::rethrow_exception(fault);
            },
            Qt::QueuedConnection);
    }
}

void PreviewMaker::made(int batch, const Job& job, const PreviewPicture& preview)
{
    if (job.key.photo == m_photoSerial)
        m_cache.insert(job.key, preview);
    if (batch != m_batchSerial)
        return;  // the work was started over since
    auto it = std::find(m_waiting.begin(), m_waiting.end(), job.row);
    if (it == m_waiting.end())
        return;
    m_waiting.erase(it);
    emit previewReady(job.row, preview);
    if (m_waiting.empty()) {
        m_batch.reset();
        emit allMade();
    }
}

} // namespace mw
