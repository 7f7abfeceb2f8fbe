#include "compose/streamed_framing.h"

#include "compose/framing_plan.h"

#include "compose/band_pipeline.h"
#include "compose/frame_assembly.h"
#include "compose/framed_surround.h"
#include "imaging/atomic_file.h"
#include "imaging/jpeg_rows.h"
#include "imaging/orientation.h"
#include "imaging/resample.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mw {

namespace {

// Sixteen rows make one MCU row of a 4:2:0 JPEG; a few of them keep both threads busy while
// the bands stay in the cache.
constexpr int kBandRows = 32;
constexpr int kBandSlots = 4;

// Closes a descriptor on every way out.
struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Puts the photo's pixels where the result rows need them. An upright photo is decoded a band
// at a time, straight into place when it keeps its size, otherwise into a few rows of its own
// and shrunk by the insets on the way, each output row made as soon as its source rows are in.
// A photo turned by its EXIF tag is decoded whole first (its first upright row needs every
// decoded row) and its upright rows are taken from there.
class PhotoRows {
public:
    // `photo`: where the photo's pixels go, in result coordinates; `inPlace`: at their size.
    PhotoRows(JpegRowReader& reader, int orientation, PixelRect photo, bool inPlace)
        : m_reader(reader), m_orientation(orientation >= 2 && orientation <= 8 ? orientation : 1),
          m_photo(photo), m_inPlace(inPlace)
    {
    }

    // The photo's pixels of result rows [y0, y1) into their rows; rowOf(y) gives row y.
    template <typename RowOf>
    Status fill(int y0, int y1, const RowOf& rowOf)
    {
        y0 = std::max(y0, m_photo.y0);
        y1 = std::min(y1, m_photo.y1);
        if (y0 >= y1)
            return Status::ok();
        if (m_orientation != 1)
            if (Status st = decodeWhole(); !st)
                return st;
        if (!m_inPlace && !m_shrink)
            makeShrink();
        if (m_inPlace) {
            if (m_orientation != 1) {
                for (int y = y0; y < y1; ++y)
                    orientedRow(m_whole, m_orientation, y - m_photo.y0, rowOf(y) + size_t(m_photo.x0) * 4);
                return Status::ok();
            }
            uint8_t* rows[kBandRows];
            for (int y = y0; y < y1; ++y)
                rows[y - y0] = rowOf(y) + size_t(m_photo.x0) * 4;
            return m_reader.readRows(rows, y1 - y0);
        }
        for (int y = y0; y < y1; ++y) {
            const int shrunkRow = y - m_photo.y0;
            while (m_shrink->sourceRowsTaken() < m_shrink->sourceRowsFor(shrunkRow)) {
                if (Status st = takeSourceRow(); !st)
                    return st;
            }
            m_shrink->outputRow(shrunkRow, rowOf(y) + size_t(m_photo.x0) * 4);
        }
        return Status::ok();
    }

    // Reads what is left of the photo, so that a photo cut short is found out.
    Status finish()
    {
        if (m_orientation != 1) {
            if (Status st = decodeWhole(); !st)
                return st;
        }
        while (m_reader.rowsRead() < m_reader.height())
            if (Status st = decodeSourceRows(); !st)
                return st;
        return m_reader.finish();
    }

private:
    static constexpr int kSourceRows = 16;

    // Made by the first fill, on the decoding thread: its weights are a few milliseconds that
    // need not hold up the start of the work.
    void makeShrink()
    {
        const bool swap = m_orientation >= 5;
        const int uprightW = swap ? m_reader.height() : m_reader.width();
        const int uprightH = swap ? m_reader.width() : m_reader.height();
        m_shrink.emplace(uprightW, uprightH, m_photo.width(), m_photo.height());
        m_upright.resize(size_t(uprightW) * 4);
    }

    Status decodeWhole()
    {
        if (!m_whole.isEmpty())
            return Status::ok();
        m_whole = Image::uninitialized(m_reader.width(), m_reader.height(), false);
        std::vector<uint8_t*> rows(static_cast<size_t>(m_whole.height()));
        for (int y = 0; y < m_whole.height(); ++y)
            rows[size_t(y)] = m_whole.row(y);
        return m_reader.readRows(rows.data(), m_whole.height());
    }
    // The next kSourceRows decoded rows of an upright photo, row r in slot r % kSourceRows.
    Status decodeSourceRows()
    {
        const int decoded = m_reader.rowsRead();
        const int n = std::min(kSourceRows, m_reader.height() - decoded);
        const size_t stride = size_t(m_reader.width()) * 4;
        if (m_source.empty())
            m_source.resize(stride * kSourceRows);
        uint8_t* rows[kSourceRows];
        for (int i = 0; i < n; ++i)
            rows[i] = m_source.data() + size_t((decoded + i) % kSourceRows) * stride;
        return m_reader.readRows(rows, n);
    }
    Status takeSourceRow()
    {
        const int next = m_shrink->sourceRowsTaken();
        if (m_orientation != 1) {
            orientedRow(m_whole, m_orientation, next, m_upright.data());
            m_shrink->takeSourceRow(m_upright.data());
            return Status::ok();
        }
        if (next == m_reader.rowsRead())
            if (Status st = decodeSourceRows(); !st)
                return st;
        m_shrink->takeSourceRow(m_source.data() + size_t(next % kSourceRows) * size_t(m_reader.width()) * 4);
        return Status::ok();
    }

    JpegRowReader& m_reader;
    int m_orientation;
    PixelRect m_photo;
    bool m_inPlace;
    std::optional<Lanczos3RowStream> m_shrink;
    std::vector<uint8_t> m_source;   // upright photo: the latest decoded rows
    Image m_whole;                   // turned photo: all of it, as decoded
    std::vector<uint8_t> m_upright;  // turned photo: one upright row for the shrink
};

} // namespace

// The frame for one photo size. Where everything lies is known at once, from the pieces' sizes;
// the frame itself (shaded, fitted, its surround and drop shadow) is made by build(), once, and
// the first photo of the size is decoded meanwhile instead of waiting for it.
struct StreamedFramer::Prepared {
    // PW x PH: the picture the frame goes round (the photo in its mat, when it has one).
    Prepared(PreparedFrame frame, int PW, int PH, const std::optional<SoftShadowParams>& shadow,
             Color background, std::optional<MatGeometry> mat, std::string warning)
        : geometry(FrameComposer::geometry(PW, PH, frame.insets, frame.layout,
                                           shadow ? dropShadowMargins(*shadow) : CanvasMargins{})),
          mat(std::move(mat)), warning(std::move(warning)), m_frame(std::move(frame)), m_PW(PW), m_PH(PH), m_shadow(shadow),
          m_background(background)
    {
    }
    static std::optional<SoftShadowParams> notEnlarging(std::optional<SoftShadowParams> shadow)
    {
        if (shadow)
            shadow->enlarge = false;  // the composer's margins are the enlarged canvas' border
        return shadow;
    }

    bool built() const { return m_built.load(std::memory_order_acquire); }
    // Makes the frame unless it is made; a second caller waits for the first. Throws what
    // making it throws (no memory), and the next caller tries again.
    void build() const
    {
        if (built())
            return;
        const std::lock_guard lock(m_building);
        if (built())
            return;
        const CanvasMargins margins = m_shadow ? dropShadowMargins(*m_shadow) : CanvasMargins{};
        m_composer = std::make_unique<const FrameComposer>(m_PW, m_PH, m_frame.insets, m_frame.layout,
                                                           m_frame.pieces, margins);
        m_surround = std::make_unique<const FramedSurround>(*m_composer, notEnlarging(m_shadow), m_background);
        m_frame = {};  // the pieces are in the frame now
        m_built.store(true, std::memory_order_release);
    }
    // After build().
    const FrameComposer& composer() const { return *m_composer; }
    const FramedSurround& surround() const { return *m_surround; }

    const FrameComposer::Geometry geometry;
    const std::optional<MatGeometry> mat;  // in the composer's photo rectangle
    const std::string warning;              // FramingPlan::warning for photos of this size

private:
    mutable std::mutex m_building;
    mutable std::atomic<bool> m_built{false};
    mutable PreparedFrame m_frame;
    int m_PW, m_PH;
    std::optional<SoftShadowParams> m_shadow;
    Color m_background;
    mutable std::unique_ptr<const FrameComposer> m_composer;
    mutable std::unique_ptr<const FramedSurround> m_surround;
};

// A few photo sizes at a time; a batch rarely has more, and each entry holds a frame's bands.
struct StreamedFramer::Cache {
    struct Entry {
        std::mutex mutex;
        std::shared_ptr<const Prepared> prepared;
    };
    static constexpr size_t kSizes = 4;
    std::mutex mutex;
    // Keyed by the photo's size and colour profile (the frame is converted into its space).
    struct Key {
        int width = 0, height = 0;
        std::vector<uint8_t> icc;
        bool operator==(const Key&) const = default;
    };
    std::vector<std::pair<Key, std::shared_ptr<Entry>>> entries;  // newest last
};

StreamedFramer::StreamedFramer(FramingRequest request, Color background, int quality)
    : m_request(std::move(request)), m_background(background), m_quality(quality),
      m_cache(std::make_unique<Cache>())
{
}

StreamedFramer::~StreamedFramer() = default;

Result<std::shared_ptr<const StreamedFramer::Prepared>> StreamedFramer::preparedFor(int PW, int PH,
                                                                                  const std::vector<uint8_t>& icc)
{
    std::shared_ptr<Cache::Entry> entry;
    {
        std::lock_guard lock(m_cache->mutex);
        auto& entries = m_cache->entries;
        const Cache::Key key{PW, PH, icc};
        const auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == key; });
        if (it != entries.end()) {
            entry = it->second;
        } else {
            if (entries.size() >= Cache::kSizes)
                entries.erase(entries.begin());
            entry = std::make_shared<Cache::Entry>();
            entries.emplace_back(key, entry);
        }
    }
    // Made once, by whichever photo of this size comes first while the others of that size
    // wait. A failure is that photo's, and the next one tries again.
    const std::lock_guard made(entry->mutex);
    if (!entry->prepared) {
        const ColourTransformPtr colours = framingColours(icc);
        std::optional<MatGeometry> mat;
        const Result<FramingPlan> plan = planFraming(PW, PH, m_request);
        if (!plan)
            return plan.status();
        if (plan->card) {
            mat = *plan->card;
            PW = mat->width;
            PH = mat->height;
        }
        TFrameForm form;
        form.setLibrary(m_request.library);
        form.setPieceColours(colours);
        form.setMatted(mat.has_value());
        Result<PreparedFrame> frame = form.prepareFrame(m_request.choice.framePath, m_request.choice.scale, PW, PH);
        if (!frame)
            return frame.status();
        DropShadow shadow = m_request.choice.shadow;
        shadow.color = inPhotoSpace(shadow.color, colours);
        const std::optional<SoftShadowParams> params = dropShadowParams(shadow);
        const CanvasMargins margins = params ? dropShadowMargins(*params) : CanvasMargins{};
        if (Status why = FrameComposer::check(PW, PH, frame->insets, frame->layout, margins); !why)
            return why;
        entry->prepared =
            std::make_shared<const Prepared>(std::move(*frame), PW, PH, params, inPhotoSpace(m_background, colours), mat,
                                            plan->warning);
    }
    return entry->prepared;
}

// Where the encoded bytes go: the output file, replaced only at the end, or memory.
class StreamedFramer::Output {
public:
    virtual ~Output() = default;
    // False when the bytes cannot be stored; never throws for a refused write.
    virtual bool write(const uint8_t* data, size_t size) = 0;
    // The reason a write failed, as a FileError, when the file system gave one.
    virtual void throwIfFailed() const {}
    virtual void commit() {}
};

namespace {

class FileOutput final : public StreamedFramer::Output {
public:
    explicit FileOutput(const std::string& path) : m_file(path) {}
    bool write(const uint8_t* data, size_t size) override { return m_file.write(data, size); }
    void throwIfFailed() const override { m_file.throwIfFailed(); }
    void commit() override { m_file.commit(); }

private:
    AtomicFileWriter m_file;
};

// Appends to the caller's bytes, which hold the whole file only once it is committed.
class MemoryOutput final : public StreamedFramer::Output {
public:
    explicit MemoryOutput(std::vector<uint8_t>& bytes) : m_bytes(bytes) { m_bytes.clear(); }
    bool write(const uint8_t* data, size_t size) override
    {
        m_bytes.insert(m_bytes.end(), data, data + size);
        return true;
    }

private:
    std::vector<uint8_t>& m_bytes;
};

} // namespace

StreamedFraming StreamedFramer::frame(const std::string& photoPath, const std::string& outputPath,
                                      const PhotoMetadata& metadata)
{
    return frameInto(photoPath, metadata, [&outputPath] { return std::make_unique<FileOutput>(outputPath); });
}

StreamedFraming StreamedFramer::frame(const std::string& photoPath, std::vector<uint8_t>& jpeg,
                                      const PhotoMetadata& metadata)
{
    jpeg.clear();
    // The framed photo's JPEG is about the photo's size: room for that spares the copies of
    // growing a buffer of megabytes step by step.
    struct stat st {};
    if (::stat(photoPath.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        jpeg.reserve(size_t(st.st_size) + (size_t(1) << 16));
    StreamedFraming result =
        frameInto(photoPath, metadata, [&jpeg] { return std::make_unique<MemoryOutput>(jpeg); });
    if (result.outcome != StreamedFraming::Outcome::Written)
        jpeg.clear();
    return result;
}

StreamedFraming StreamedFramer::frameInto(const std::string& photoPath, const PhotoMetadata& metadata,
                                          const std::function<std::unique_ptr<Output>()>& open)
{
    StreamedFraming result;
    FileDescriptor photo{::open(photoPath.c_str(), O_RDONLY | O_CLOEXEC)};
    if (photo.fd < 0)
        return result;
    ::posix_fadvise(photo.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    JpegRowReader reader;
    // A photo that does not open, is CMYK or too large goes the whole-picture way, which also
    // words every complaint about it.
    if (!reader.openFile(photo.fd) || reader.isCmyk() || !checkImageSize(reader.width(), reader.height()))
        return result;
    // Framed upright: the size after its EXIF turn.
    const bool swap = reader.orientation() >= 5 && reader.orientation() <= 8;
    const int PW = swap ? reader.height() : reader.width();
    const int PH = swap ? reader.width() : reader.height();

    // A photo resized for its print size needs the whole picture for the resample.
    if (m_request.choice.printSize.isSet() || m_request.choice.outerSize.isSet()) {
        const Result<FramingPlan> plan = planFraming(PW, PH, m_request);
        if (!plan || plan->resizesPhoto(PW, PH))
            return result;
    }
    const Result<std::shared_ptr<const Prepared>> made = preparedFor(PW, PH, metadata.icc);
    if (!made) {
        result.outcome = StreamedFraming::Outcome::FrameFailed;
        result.status = made.status();
        return result;
    }
    const std::shared_ptr<const Prepared>& prepared = *made;
    const FrameComposer::Geometry& geometry = prepared->geometry;
    const PixelRect photoRect = geometry.photo;
    // Negative insets enlarge the photo past the picture's left and top edges, where the merge
    // cuts it off; the rows here are only ever the picture's own, so such a frame goes whole.
    const PixelRect picture = geometry.picture;
    if (photoRect.x0 < picture.x0 || photoRect.y0 < picture.y0 || photoRect.x1 > picture.x1 ||
        photoRect.y1 > picture.y1)
        return result;
    // Under a mat the photo keeps its size and lies in the mat's opening.
    const std::optional<MatGeometry>& mat = prepared->mat;
    // A photo cropped to keep its proportions goes whole.
    if (m_request.choice.keepProportions && !mat && (photoRect.width() != PW || photoRect.height() != PH))
        return result;
    PhotoRows photoRows(reader, reader.orientation(),
                        mat ? mat->photo.adjusted(photoRect.x0, photoRect.y0, photoRect.x0, photoRect.y0) : photoRect,
                        mat ? true : geometry.inPlace);

    const int W = geometry.width, H = geometry.height;
    const std::unique_ptr<Output> output = open();
    JpegRowWriter writer;
    writer.setDotsPerInch(m_dotsPerInch);
    const auto sink = [&output](const uint8_t* data, size_t size) { return output->write(data, size); };
    if (Status st = writer.start(W, H, m_quality, sink); !st) {
        result.outcome = StreamedFraming::Outcome::EncodeFailed;
        result.status = st;
        return result;
    }
    PhotoMetadata written = metadata;
    written.dotsPerInch = m_dotsPerInch;
    for (const JpegMarker& marker : jpegMetadataMarkers(written, W, H)) {
        if (Status st = writer.writeMarker(marker.code, marker.data); !st) {
            output->throwIfFailed();
            result.outcome = StreamedFraming::Outcome::EncodeFailed;
            result.status = st;
            return result;
        }
    }

    const size_t stride = size_t(W) * 4;
    const int bands = (H + kBandRows - 1) / kBandRows;
    // While the frame for this size is still to be made, the photo is decoded ahead; otherwise
    // a few bands keep both threads busy. The frame takes about as long as decoding half the
    // photo, and the encoding side catches up fast once it is made, so five eighths of the
    // picture's bands are enough to keep decoding from waiting (a 24 MP photo's decoding got
    // at most 74 of 125 bands ahead), and every band not taken is fresh memory not touched.
    const int bandSlots = prepared->built() ? kBandSlots : std::min(bands, std::max(kBandSlots, bands * 5 / 8));
    // On huge pages when many bands are taken: far fewer first touches.
    const size_t bandBytes = stride * kBandRows * size_t(bandSlots);
    const std::unique_ptr<uint8_t[], std::function<void(uint8_t*)>> bandMemory(
        static_cast<uint8_t*>(detail::allocatePixels(bandBytes)),
        [bandBytes](uint8_t* p) { detail::freePixels(p, bandBytes); });
    auto rowOf = [&](int y) { return bandMemory.get() + size_t((y / kBandRows) % bandSlots) * kBandRows * stride +
                                     size_t(y % kBandRows) * stride; };
    Status photoStatus = Status::ok();
    Status encodeStatus = Status::ok();

    // One thread puts each band's photo rows in place; the other makes the frame when it is
    // still to be made and encodes. Composing a band (the frame over its photo rows, everything
    // outside the photo painted) goes to whichever side is free for it: the encoding side for
    // the bands decoded ahead while the frame was made, the decoding side once it is made, so
    // neither waits on the other at the end. A band's flag is set before it is handed over and
    // read after. A throw on either side (a photo row that cannot be had, no memory) reaches
    // the caller as this photo's failure once both threads have stopped.
    std::vector<char> composedWhenFilled(size_t(bands), 0);
    const auto compose = [&](int b) {
        const int y0 = b * kBandRows, y1 = std::min(H, y0 + kBandRows);
        const FrameComposer& composer = prepared->composer();
        const FramedSurround& surround = prepared->surround();
        for (int y = y0; y < y1; ++y) {
            uint8_t* row = rowOf(y);
            const bool inPhoto = y >= photoRect.y0 && y < photoRect.y1;
            if (mat && inPhoto)
                mat->paintRow(y - photoRect.y0, row + size_t(photoRect.x0) * 4);
            composer.composeRow(y, row, inPhoto ? row + size_t(photoRect.x0) * 4 : nullptr, false);
            surround.paintRow(y, row);
        }
    };
    const auto fill = [&](int b) {
        const int y0 = b * kBandRows, y1 = std::min(H, y0 + kBandRows);
        if (photoStatus = photoRows.fill(y0, y1, rowOf); !photoStatus)
            return false;
        if (b == bands - 1 && !(photoStatus = photoRows.finish()))
            return false;
        if (prepared->built()) {
            compose(b);
            composedWhenFilled[size_t(b)] = 1;
        }
        return true;
    };
    const auto drain = [&](int b) {
        const int y0 = b * kBandRows, y1 = std::min(H, y0 + kBandRows);
        prepared->build();
        if (!composedWhenFilled[size_t(b)])
            compose(b);
        const uint8_t* rows[kBandRows];
        for (int y = y0; y < y1; ++y)
            rows[y - y0] = rowOf(y);
        encodeStatus = writer.writeRows(rows, y1 - y0);
        return bool(encodeStatus);
    };
    runBandPipeline(bands, bandSlots, fill, drain);

    if (!photoStatus) {
        result.outcome = StreamedFraming::Outcome::PhotoFailed;
        result.status = photoStatus;
    } else if (std::vector<uint8_t> none; !encodeStatus || !(encodeStatus = writer.finish(none))) {
        output->throwIfFailed();  // the file system's reason says more than the encoder's
        result.outcome = StreamedFraming::Outcome::EncodeFailed;
        result.status = encodeStatus;
    } else {
        output->commit();
        result.outcome = StreamedFraming::Outcome::Written;
        result.warning = prepared->warning;
        result.width = W;
        result.height = H;
    }
    return result;
}

StreamedFraming frameJpegStreamed(const std::string& photoPath, const std::string& outputPath,
                                  const FramingRequest& request, Color background, int quality)
{
    return StreamedFramer(request, background, quality).frame(photoPath, outputPath);
}

} // namespace mw
