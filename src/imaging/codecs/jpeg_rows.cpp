// libjpeg reports errors by longjmp: each call that may fail runs in a small function whose
// frame holds plain data only, so the jump never skips a C++ destructor.
#include "imaging/jpeg_rows.h"

#include "imaging/codecs/exif.h"
#include "imaging/print_resolution.h"

#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <cerrno>
#include <unistd.h>
#include <csetjmp>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <utility>

namespace mw {

namespace {

// A progressive file may carry any number of scans, each costing a pass over the whole
// coefficient buffer; real files use about ten, damaged or hostile ones millions.
constexpr int kMaxScans = 1000;

// Error manager shared by every libjpeg call of one reader or writer. The library's own struct
// must stay the first member: the callbacks get only a pointer to it and cast back to the whole
// JpegError. The jump buffer is set anew by each wrapper before it calls into the library.
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Replaces the library's default, which would end the process. It writes the library's own text
// into the message buffer and jumps back to the setjmp of the wrapper that is running.
extern "C" void jpegErrorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings are silent, except running out of data: the library would pad the rest of the
// picture with grey and call it a success, which hides a damaged file from the user.
extern "C" void jpegEmitMessage(j_common_ptr cinfo, int level)
{
    // A negative level is a warning. Trace messages (level 0 and up) are dropped without being
    // counted.
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    if (level < 0) {
        if (cinfo->err->msg_code == JWRN_JPEG_EOF) {
            std::snprintf(err->message, sizeof err->message, "the data is truncated");
            std::longjmp(err->jump, 1);
        }
        cinfo->err->num_warnings++;
    }
}

extern "C" void jpegOutputMessage(j_common_ptr) {}

// The library calls this at intervals while it decodes. input_scan_number counts scans read so
// far, so a file stops here with its own message as soon as it passes the limit.
extern "C" void jpegProgress(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor) {
        auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (d->input_scan_number > kMaxScans) {
            auto* err = reinterpret_cast<JpegError*>(cinfo->err);
            std::snprintf(err->message, sizeof err->message, "too many scans (more than %d)", kMaxScans);
            std::longjmp(err->jump, 1);
        }
    }
}

// Must run before cinfo.err points here. The message starts as a general default and is
// overwritten by whichever handler fails first.
void initError(JpegError* err)
{
    jpeg_std_error(&err->mgr);
    err->mgr.error_exit = jpegErrorExit;
    err->mgr.emit_message = jpegEmitMessage;
    err->mgr.output_message = jpegOutputMessage;
    std::snprintf(err->message, sizeof err->message, "the data is damaged");
}

Status failure(const char* message)
{
    return Status::fail(std::string("JPEG: ") + message);
}

} // namespace

// --- reading ---------------------------------------------------------------------------------

// Enough for the library's largest single request and few system calls per photo.
constexpr size_t kFileChunk = size_t(1) << 18;

// All reader state lives behind a pointer so its address stays fixed while libjpeg and its
// callbacks hold it. std::make_unique value-initializes it, so the flags start false and the
// pointers null. The constructor then sets the non-zero defaults.
struct JpegRowReader::State {
    jpeg_decompress_struct cinfo;
    JpegError err;
    jpeg_progress_mgr progress;
    jpeg_source_mgr fileSource;
    // Descriptor for openFile; -1 when reading from memory.
    int fd;
    std::unique_ptr<uint8_t[]> fileChunk;
    // True once jpeg_create_decompress has succeeded; the destructor frees cinfo only then.
    bool created;
    // Set once jpeg_start_decompress has run; after that the output scale can no longer change.
    bool started;
    // Sticky: after any failure every later call reports the stored message.
    bool failed;
    bool cmyk;
    bool adobeInverted;
    bool grey;
    // EXIF orientation; 1 unless an APP1 segment says otherwise.
    int orientation;
};

namespace {

bool readHeader(JpegRowReader::State* s, const uint8_t* data, size_t size);
bool readFileHeader(JpegRowReader::State* s);
bool startReading(JpegRowReader::State* s);
bool setOutputScale(JpegRowReader::State* s, unsigned denominator);
bool readScanlines(JpegRowReader::State* s, JSAMPROW* rows, JDIMENSION count);
bool finishReading(JpegRowReader::State* s);

} // namespace

// Orientation 1 is the default when no EXIF value differs from it.
JpegRowReader::JpegRowReader() : m(std::make_unique<State>())
{
    m->orientation = 1;
    m->fd = -1;
    initError(&m->err);
}

JpegRowReader::~JpegRowReader()
{
    if (m->created)
        jpeg_destroy_decompress(&m->cinfo);
}

// Only one open per reader: a second call, or a call after a failed one, is refused. The library
// reads from the caller's buffer, so the span must stay valid until finish.
Status JpegRowReader::open(std::span<const uint8_t> data)
{
    if (m->created || m->failed)
        return failure("the reader is already in use");
    // SOI (FF D8) followed by the FF of the next marker.
    if (data.size() < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF)
        return Status::fail("JPEG: not a JPEG file (bad signature)");
    if (!readHeader(m.get(), data.data(), data.size())) {
        m->failed = true;
        return failure(m->err.message);
    }
    return Status::ok();
}

Status JpegRowReader::openFile(int fd)
{
    if (m->created || m->failed)
        return failure("the reader is already in use");
    // The same first test as for memory: SOI and the start of the next marker.
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    uint8_t head[3] = {0, 0, 0};
    // pread leaves the file position where it was, so the library's first read() starts at the
    // same offset that was checked.
    if (at < 0 || ::pread(fd, head, 3, at) != 3 || head[0] != 0xFF || head[1] != 0xD8 || head[2] != 0xFF)
        return Status::fail("JPEG: not a JPEG file (bad signature)");
    m->fd = fd;
    m->fileChunk.reset(new uint8_t[kFileChunk]);
    if (!readFileHeader(m.get())) {
        m->failed = true;
        return failure(m->err.message);
    }
    return Status::ok();
}

// Output size, so it is the scaled size after shrinkOnDecode; 0 before a header has been read.
int JpegRowReader::width() const { return m->created ? int(m->cinfo.output_width) : 0; }
int JpegRowReader::height() const { return m->created ? int(m->cinfo.output_height) : 0; }
int JpegRowReader::orientation() const { return m->orientation; }
bool JpegRowReader::isGrey() const { return m->grey; }
bool JpegRowReader::isCmyk() const { return m->cmyk; }
bool JpegRowReader::adobeInverted() const { return m->adobeInverted; }
// output_scanline is the count of rows the library has handed out so far.
int JpegRowReader::rowsRead() const { return m->started ? int(m->cinfo.output_scanline) : 0; }

// Picks the largest power-of-two reduction, up to 8, that keeps both sides at least the minimum.
// For example, 4000×3000 with minimum 900×700: 2 gives 2000×1500 and 4 gives 1000×750, but 8 would
// give 500 wide, so 4 is used. Must be called before the first readRows.
Status JpegRowReader::shrinkOnDecode(int minWidth, int minHeight)
{
    if (!m->created || m->failed)
        return failure(m->err.message);
    if (m->started)
        return failure("the picture is already being read");
    unsigned denominator = 1;
    while (denominator < 8 && int(m->cinfo.image_width / (denominator * 2)) >= minWidth &&
           int(m->cinfo.image_height / (denominator * 2)) >= minHeight)
        denominator *= 2;
    if (!setOutputScale(m.get(), denominator)) {
        m->failed = true;
        return failure(m->err.message);
    }
    return Status::ok();
}

Status JpegRowReader::readRows(uint8_t* const* rows, int count)
{
    if (!m->created || m->failed)
        return failure(m->err.message);
    if (count <= 0)
        return Status::ok();
    // Keeps the loop in readScanlines from asking past the last row, where the library would
    // return 0.
    if (count > height() - rowsRead())
        return failure("more rows asked for than the picture has");
    // Decompression starts at the first request for rows, so the scale chosen in between still
    // applies.
    if (!m->started) {
        if (!startReading(m.get())) {
            m->failed = true;
            return failure(m->err.message);
        }
        m->started = true;
    }
    if (!readScanlines(m.get(), const_cast<JSAMPROW*>(rows), JDIMENSION(count))) {
        m->failed = true;
        return failure(m->err.message);
    }
    return Status::ok();
}

Status JpegRowReader::finish()
{
    // The library's end-of-image checks run only after every row has been read.
    if (!m->started || m->failed || rowsRead() != height())
        return failure(m->failed ? m->err.message : "the picture was not read to its end");
    if (!finishReading(m.get())) {
        m->failed = true;
        return failure(m->err.message);
    }
    return Status::ok();
}

namespace {

// The part of reading a header after the source is set.
void parseHeader(JpegRowReader::State* s)
{
    // The progress monitor enforces kMaxScans; the library fills in the counters of this struct
    // itself.
    s->progress.progress_monitor = jpegProgress;
    s->cinfo.progress = &s->progress;
    // APP1 segments (where EXIF lives) are kept in memory up to the segment maximum, so the
    // orientation can be read below.
    jpeg_save_markers(&s->cinfo, JPEG_APP0 + 1, 0xffff);
    jpeg_read_header(&s->cinfo, TRUE);

    // The first APP1 with an orientation other than 1 wins; a segment without EXIF yields 1 and is
    // passed over.
    for (jpeg_saved_marker_ptr mk = s->cinfo.marker_list; mk; mk = mk->next) {
        if (mk->marker == JPEG_APP0 + 1) {
            const int o = codecs::exifOrientation(codecs::Bytes(mk->data, mk->data_length));
            if (o != 1) {
                s->orientation = o;
                break;
            }
        }
    }

    // Every branch asks for four bytes per pixel, which startReading checks. CMYK and YCCK come
    // out as raw CMYK, and the Adobe flag lets the caller decide on inversion. Greyscale is
    // expanded to RGBA and only flagged.
    switch (s->cinfo.jpeg_color_space) {
    case JCS_CMYK:
    case JCS_YCCK:
        s->cmyk = true;
        s->adobeInverted = s->cinfo.saw_Adobe_marker;
        s->cinfo.out_color_space = JCS_CMYK;
        break;
    case JCS_GRAYSCALE:
        s->grey = true;
        s->cinfo.out_color_space = JCS_EXT_RGBA;
        break;
    default:
        s->cinfo.out_color_space = JCS_EXT_RGBA;
        break;
    }
    s->cinfo.dct_method = JDCT_ISLOW;
    // Works out output_width and output_height now, so width() and height() are valid before
    // decoding starts.
    jpeg_calc_output_dimensions(&s->cinfo);
}

bool readHeader(JpegRowReader::State* s, const uint8_t* data, size_t size)
{
    // Must be set before jpeg_create_decompress, which reports its own failures through it.
    s->cinfo.err = &s->err.mgr;
    if (setjmp(s->err.jump))
        return false;
    jpeg_create_decompress(&s->cinfo);
    // Set only after create returned; a jump out of create leaves it false, so the destructor
    // skips destroy.
    s->created = true;
    jpeg_mem_src(&s->cinfo, data, static_cast<unsigned long>(size));
    parseHeader(s);
    return true;
}

// A file source: the next piece on each request. At the end of the file the library is told
// the data ran out, which the warning handler turns into "truncated", as for memory.
extern "C" void fileSourceInit(j_decompress_ptr) {}

// Called whenever the library's buffer is empty. It hands over up to one chunk from the
// descriptor's current position and retries reads cut short by a signal.
extern "C" boolean fileSourceFill(j_decompress_ptr cinfo)
{
    auto* s = static_cast<JpegRowReader::State*>(cinfo->client_data);
    ssize_t n;
    do
        n = ::read(s->fd, s->fileChunk.get(), kFileChunk);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        ERREXIT(cinfo, JERR_FILE_READ);
    if (n == 0) {
        // jpegEmitMessage turns this warning into a jump with "the data is truncated".
        WARNMS(cinfo, JWRN_JPEG_EOF);
        s->fileChunk[0] = 0xFF;
        s->fileChunk[1] = JPEG_EOI;
        n = 2;
    }
    cinfo->src->next_input_byte = s->fileChunk.get();
    cinfo->src->bytes_in_buffer = size_t(n);
    return TRUE;
}

// Skipping more than is buffered discards the buffer and refills until the remainder fits. For
// example, a skip of 300 with 100 buffered leaves 200, refills a full chunk, then moves 200 into
// it. A refill at end of file jumps out as truncated.
extern "C" void fileSourceSkip(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* src = cinfo->src;
    while (size_t(count) > src->bytes_in_buffer) {
        count -= long(src->bytes_in_buffer);
        src->bytes_in_buffer = 0;
        fileSourceFill(cinfo);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= size_t(count);
}

extern "C" void fileSourceTerm(j_decompress_ptr) {}

bool readFileHeader(JpegRowReader::State* s)
{
    s->cinfo.err = &s->err.mgr;
    if (setjmp(s->err.jump))
        return false;
    jpeg_create_decompress(&s->cinfo);
    s->created = true;
    // The callbacks find the descriptor and chunk through client_data.
    s->cinfo.client_data = s;
    s->fileSource.init_source = fileSourceInit;
    s->fileSource.fill_input_buffer = fileSourceFill;
    s->fileSource.skip_input_data = fileSourceSkip;
    s->fileSource.resync_to_restart = jpeg_resync_to_restart;
    s->fileSource.term_source = fileSourceTerm;
    // An empty buffer makes the library call fileSourceFill for its first bytes.
    s->fileSource.bytes_in_buffer = 0;
    s->fileSource.next_input_byte = nullptr;
    s->cinfo.src = &s->fileSource;
    parseHeader(s);
    return true;
}

// Scale 1/denominator; recomputes the output size that width() and height() report.
bool setOutputScale(JpegRowReader::State* s, unsigned denominator)
{
    if (setjmp(s->err.jump))
        return false;
    s->cinfo.scale_num = 1;
    s->cinfo.scale_denom = denominator;
    jpeg_calc_output_dimensions(&s->cinfo);
    return true;
}

bool startReading(JpegRowReader::State* s)
{
    // Kept from before the start so the check below can confirm that the size the caller was given
    // still holds.
    const JDIMENSION w = s->cinfo.output_width, h = s->cinfo.output_height;
    if (setjmp(s->err.jump))
        return false;
    jpeg_start_decompress(&s->cinfo);
    // Callers size their rows from width() and four bytes a pixel; anything else would overrun
    // them.
    if (s->cinfo.output_components != 4 || s->cinfo.output_width != w || s->cinfo.output_height != h) {
        std::snprintf(s->err.message, sizeof s->err.message, "unexpected JPEG output layout");
        return false;
    }
    return true;
}

bool readScanlines(JpegRowReader::State* s, JSAMPROW* rows, JDIMENSION count)
{
    if (setjmp(s->err.jump))
        return false;
    JDIMENSION done = 0;
    while (done < count) {
        const JDIMENSION n = jpeg_read_scanlines(&s->cinfo, rows + done, count - done);
        if (n == 0) {  // only a suspending data source stops short; ours never does
            std::snprintf(s->err.message, sizeof s->err.message, "the data is truncated");
            return false;
        }
        done += n;
    }
    return true;
}

// Reads through to the end of the image, so damage or truncation after the last row is still
// reported.
bool finishReading(JpegRowReader::State* s)
{
    if (setjmp(s->err.jump))
        return false;
    jpeg_finish_decompress(&s->cinfo);
    return true;
}

} // namespace

// --- writing ---------------------------------------------------------------------------------

struct JpegRowWriter::State {
    // Writer state, value-initialized like the reader's: flags false, buffer null.
    jpeg_compress_struct cinfo;
    JpegError err;
    bool created;
    bool started;
    bool failed;
    // Allocated by jpeg_mem_dest with malloc and grown while encoding; freed in the destructor.
    unsigned char* buffer;  // memory destination
    // Length of the encoded data in buffer, set when compression finishes.
    unsigned long size;
    ByteSink sink;          // or this one
    jpeg_destination_mgr sinkDestination;
    // One chunk that the sink callbacks fill and pass to the sink.
    std::unique_ptr<uint8_t[]> sinkChunk;
    std::exception_ptr sinkFault;  // thrown by the sink inside libjpeg; rethrown by writeFailed()
    double dotsPerInch = 0.0;
};

namespace {

bool startWriting(JpegRowWriter::State* s, JDIMENSION width, JDIMENSION height, int quality);
bool writeScanlines(JpegRowWriter::State* s, JSAMPROW* rows, JDIMENSION count);
bool writeMarkerSegment(JpegRowWriter::State* s, int code, const uint8_t* data, unsigned size);
bool finishWriting(JpegRowWriter::State* s);

// After a libjpeg call failed: the writer is spent, and an exception the sink threw goes on.
Status writeFailed(JpegRowWriter::State* s)
{
    // Any failure ends the writer. A pending sink exception is cleared as it is rethrown, so it
    // propagates once, only after the library's frames are gone.
    s->failed = true;
    if (s->sinkFault)
        std::rethrow_exception(std::exchange(s->sinkFault, nullptr));
    return failure(s->err.message);
}

} // namespace

JpegRowWriter::JpegRowWriter() : m(std::make_unique<State>())
{
    initError(&m->err);
}

JpegRowWriter::~JpegRowWriter()
{
    if (m->created)
        jpeg_destroy_compress(&m->cinfo);
    // free on a null buffer does nothing, so a writer that never encoded is fine.
    std::free(m->buffer);
}

void JpegRowWriter::setDotsPerInch(double dotsPerInch)
{
    m->dotsPerInch = dotsPerInch;
}

// The sink's chunk must exist before startWriting, because jpeg_start_compress calls sinkInit at
// once. Without a sink, the output collects in memory for finish.
Status JpegRowWriter::start(int width, int height, int quality, ByteSink sink)
{
    if (m->created || m->failed)
        return failure("the writer is already in use");
    if (width <= 0 || height <= 0)
        return Status::fail("JPEG: there is no image to write");
    if (width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION)
        return Status::fail("JPEG: the image is too large for JPEG (at most " + std::to_string(JPEG_MAX_DIMENSION) +
                            " pixels on a side)");
    if (sink) {
        m->sink = std::move(sink);
        m->sinkChunk.reset(new uint8_t[kFileChunk]);
    }
    // Quality outside 1..100 is clamped rather than refused.
    if (!startWriting(m.get(), JDIMENSION(width), JDIMENSION(height), std::clamp(quality, 1, 100)))
        return writeFailed(m.get());
    m->started = true;
    return Status::ok();
}

Status JpegRowWriter::writeMarker(int code, std::span<const uint8_t> payload)
{
    if (!m->started || m->failed)
        return failure(m->failed ? m->err.message : "the writer was not started");
    // Markers can go in only between the start of compression and the first row.
    if (m->cinfo.next_scanline != 0)
        return failure("a marker must come before the rows");
    // APP0 to APP15 only; 65533 is the 65535 a segment length can hold, minus the two bytes of the
    // length itself.
    if (code < 0xE0 || code > 0xEF || payload.size() > 65533)
        return failure("the marker cannot be written");
    if (!writeMarkerSegment(m.get(), code, payload.data(), unsigned(payload.size())))
        return writeFailed(m.get());
    return Status::ok();
}

Status JpegRowWriter::writeRows(const uint8_t* const* rows, int count)
{
    if (!m->started || m->failed)
        return failure(m->failed ? m->err.message : "the writer was not started");
    if (count <= 0)
        return Status::ok();
    // next_scanline counts the rows accepted so far.
    if (JDIMENSION(count) > m->cinfo.image_height - m->cinfo.next_scanline)
        return failure("more rows given than the picture has");
    // The library only reads the rows.
    if (!writeScanlines(m.get(), const_cast<JSAMPROW*>(rows), JDIMENSION(count)))
        return writeFailed(m.get());
    return Status::ok();
}

// With a sink, everything has already gone to the sink and out is left empty; otherwise the
// encoded bytes are copied out.
Status JpegRowWriter::finish(std::vector<uint8_t>& out)
{
    if (!m->started || m->failed || m->cinfo.next_scanline != m->cinfo.image_height)
        return failure(m->failed ? m->err.message : "the picture was not written to its end");
    if (!finishWriting(m.get()))
        return writeFailed(m.get());
    if (m->sink) {
        out.clear();
        return Status::ok();
    }
    out.assign(m->buffer, m->buffer + m->size);
    return Status::ok();
}

namespace {

// A sink destination: each full piece goes to the sink; a refusal fails the encode.
bool toSink(JpegRowWriter::State* s, size_t size)
{
    // Forwards the sink's own answer; false makes the caller stop the encode with a write error.
    try {
        return s->sink(s->sinkChunk.get(), size);
    } catch (...) {
        // C callback: no exception may cross libjpeg; rethrown once the library has returned.
        s->sinkFault = std::current_exception();
        return false;
    }
}

// Offers the whole chunk again; used at the start and after each flush.
extern "C" void sinkInit(j_compress_ptr cinfo)
{
    auto* s = static_cast<JpegRowWriter::State*>(cinfo->client_data);
    cinfo->dest->next_output_byte = s->sinkChunk.get();
    cinfo->dest->free_in_buffer = kFileChunk;
}

// The library calls this only when the chunk is full, so the whole chunk is sent.
extern "C" boolean sinkEmpty(j_compress_ptr cinfo)
{
    auto* s = static_cast<JpegRowWriter::State*>(cinfo->client_data);
    if (!toSink(s, kFileChunk))
        ERREXIT(cinfo, JERR_FILE_WRITE);
    sinkInit(cinfo);
    return TRUE;
}

// Called by jpeg_finish_compress: sends the part of the last chunk that holds data.
extern "C" void sinkTerm(j_compress_ptr cinfo)
{
    auto* s = static_cast<JpegRowWriter::State*>(cinfo->client_data);
    const size_t used = kFileChunk - cinfo->dest->free_in_buffer;
    if (used > 0 && !toSink(s, used))
        ERREXIT(cinfo, JERR_FILE_WRITE);
}

bool startWriting(JpegRowWriter::State* s, JDIMENSION width, JDIMENSION height, int quality)
{
    // Set before create, as for the reader.
    s->cinfo.err = &s->err.mgr;
    if (setjmp(s->err.jump))
        return false;
    jpeg_create_compress(&s->cinfo);
    s->created = true;
    if (s->sink) {
        s->cinfo.client_data = s;
        s->sinkDestination.init_destination = sinkInit;
        s->sinkDestination.empty_output_buffer = sinkEmpty;
        s->sinkDestination.term_destination = sinkTerm;
        s->cinfo.dest = &s->sinkDestination;
    } else {
        jpeg_mem_dest(&s->cinfo, &s->buffer, &s->size);
    }
    s->cinfo.image_width = width;
    s->cinfo.image_height = height;
    s->cinfo.input_components = 4;
    // jpeg_set_defaults reads in_color_space, so both must be set before it.
    s->cinfo.in_color_space = JCS_EXT_RGBX;  // the fourth byte is ignored: JPEG has no alpha
    jpeg_set_defaults(&s->cinfo);
    // TRUE limits quantization tables to baseline values.
    jpeg_set_quality(&s->cinfo, quality, TRUE);
    s->cinfo.dct_method = JDCT_ISLOW;
    if (s->dotsPerInch > 0) {
        // Unit 1 is dots per inch in the JFIF header; without a resolution the library's defaults
        // stay.
        s->cinfo.density_unit = 1;
        s->cinfo.X_density = s->cinfo.Y_density = jfifDensity(s->dotsPerInch);
    }
    // TRUE writes complete tables; this also writes the file's first marker, which is why
    // writeMarker needs started.
    jpeg_start_compress(&s->cinfo, TRUE);
    return true;
}

bool writeMarkerSegment(JpegRowWriter::State* s, int code, const uint8_t* data, unsigned size)
{
    if (setjmp(s->err.jump))
        return false;
    jpeg_write_marker(&s->cinfo, code, data, size);
    return true;
}

bool writeScanlines(JpegRowWriter::State* s, JSAMPROW* rows, JDIMENSION count)
{
    if (setjmp(s->err.jump))
        return false;
    JDIMENSION done = 0;
    while (done < count) {
        const JDIMENSION n = jpeg_write_scanlines(&s->cinfo, rows + done, count - done);
        if (n == 0) {  // only a suspending destination stops short; ours never does
            std::snprintf(s->err.message, sizeof s->err.message, "the encoder stopped short");
            return false;
        }
        done += n;
    }
    return true;
}

bool finishWriting(JpegRowWriter::State* s)
{
    if (setjmp(s->err.jump))
        return false;
    // Flushes the last data through the destination; with memory, this sets buffer and size.
    jpeg_finish_compress(&s->cinfo);
    return true;
}

} // namespace

} // namespace mw
