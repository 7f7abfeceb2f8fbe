#include "imaging/codecs/png_stream_writer.h"

#include "imaging/parallel.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace mw::codecs {

namespace {

// Large enough that the restart of the match search at each stripe costs nothing in size,
// small enough that the stripes in flight stay a few megabytes.
constexpr int kStripeRows = 64;

void putBigEndian(uint8_t* at, uint32_t v)
{
    at[0] = uint8_t(v >> 24);
    at[1] = uint8_t(v >> 16);
    at[2] = uint8_t(v >> 8);
    at[3] = uint8_t(v);
}

// A chunk's length and type before its data, and its CRC after.
struct ChunkWriter {
    const PngByteSink& sink;
    bool write(const char type[4], const uint8_t* data, size_t size) const
    {
        uint8_t head[8];
        putBigEndian(head, uint32_t(size));
        std::memcpy(head + 4, type, 4);
        uLong crc = crc32(0, head + 4, 4);
        if (size > 0)  // a null buffer would make crc32 start over
            crc = crc32_z(crc, data, size);
        uint8_t tail[4];
        putBigEndian(tail, uint32_t(crc));
        return sink(head, 8) && (size == 0 || sink(data, size)) && sink(tail, 4);
    }
};

// One stripe's filtered rows deflated as raw deflate data. The deflater is kept from stripe
// to stripe: setting one up clears tables of its own size.
class StripeDeflater {
public:
    explicit StripeDeflater(int level)
    {
        // Raw deflate (negative window bits): the zlib header and checksum are the file's own.
        if (deflateInit2(&m_z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::bad_alloc();
        m_ready = true;
    }
    ~StripeDeflater()
    {
        if (m_ready)
            deflateEnd(&m_z);
    }
    StripeDeflater(const StripeDeflater&) = delete;
    StripeDeflater& operator=(const StripeDeflater&) = delete;

    // Filters rows [y0, y1) of `image` and deflates them into `out`; the last stripe ends the
    // stream, every other one ends on a byte boundary with the stream still open. False when
    // zlib fails.
    bool run(const Image& image, int y0, int y1, bool last)
    {
        const int bpp = image.hasAlpha() ? 4 : 3;
        const size_t bytes = size_t(image.width()) * size_t(bpp);
        m_filtered.resize((bytes + 1) * size_t(y1 - y0));
        for (int y = y0; y < y1; ++y) {
            uint8_t* out = m_filtered.data() + (bytes + 1) * size_t(y - y0);
            if (bpp == 4)
                filterRow<4>(image.row(y), y > 0 ? image.row(y - 1) : nullptr, image.width(), out);
            else
                filterRow<3>(image.row(y), y > 0 ? image.row(y - 1) : nullptr, image.width(), out);
        }
        adler = adler32_z(adler32(0, nullptr, 0), m_filtered.data(), m_filtered.size());

        deflateReset(&m_z);
        out.resize(deflateBound(&m_z, uLong(m_filtered.size())) + 16);
        m_z.next_in = m_filtered.data();
        m_z.avail_in = uInt(m_filtered.size());
        m_z.next_out = out.data();
        m_z.avail_out = uInt(out.size());
        const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
        int st = deflate(&m_z, flush);
        while (st == Z_OK && (m_z.avail_in > 0 || m_z.avail_out == 0)) {
            const size_t done = out.size() - m_z.avail_out;
            out.resize(out.size() * 2);
            m_z.next_out = out.data() + done;
            m_z.avail_out = uInt(out.size() - done);
            st = deflate(&m_z, flush);
        }
        out.resize(out.size() - m_z.avail_out);
        return st == (last ? Z_STREAM_END : Z_OK) && m_z.avail_in == 0;
    }

    std::vector<uint8_t> out;
    uLong adler = 1;

private:
    // Every row but the first as its difference from the row above ("up"): on photographs it
    // deflates smaller than the per-row choice by the smallest sum, and costs one subtraction.
    // RGBA pixels lose their fourth byte here when the picture has no alpha.
    template <int Bpp>
    static void filterRow(const uint8_t* rgba, const uint8_t* above, int width, uint8_t* out)
    {
        *out++ = above ? 2 : 0;
        if (!above) {
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < Bpp; ++c)
                    out[x * Bpp + c] = rgba[x * 4 + c];
            return;
        }
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < Bpp; ++c)
                out[x * Bpp + c] = uint8_t(rgba[x * 4 + c] - above[x * 4 + c]);
    }

    z_stream m_z{};
    bool m_ready = false;
    std::vector<uint8_t> m_filtered;
};

} // namespace

Status writePngStripes(const Image& image, int level, std::span<const uint8_t> chunks, const PngByteSink& sink)
{
    if (image.isEmpty())
        return Status::fail("there is no image to write");
    level = std::clamp(level, 0, 9);
    const ChunkWriter chunk{sink};
    const Status cannotWrite = Status::fail("PNG: cannot write the PNG data");

    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    uint8_t header[13] = {};
    putBigEndian(header, uint32_t(image.width()));
    putBigEndian(header + 4, uint32_t(image.height()));
    header[8] = 8;                             // bits per sample
    header[9] = image.hasAlpha() ? 6 : 2;      // RGBA or RGB; compression, filter, interlace 0
    if (!sink(kSignature, 8) || !chunk.write("IHDR", header, sizeof header) ||
        (!chunks.empty() && !sink(chunks.data(), chunks.size())))
        return cannotWrite;

    // The zlib header: 32 KiB window, the level class, and the check bits.
    const uint8_t levelClass = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    uint8_t zlibHead[2] = {0x78, uint8_t(levelClass << 6)};
    zlibHead[1] = uint8_t(zlibHead[1] + 31 - (zlibHead[0] * 256 + zlibHead[1]) % 31);
    if (!chunk.write("IDAT", zlibHead, 2))
        return cannotWrite;

    const int stripes = (image.height() + kStripeRows - 1) / kStripeRows;
    const int inFlight = std::clamp(workerCount(), 1, stripes);
    std::vector<std::unique_ptr<StripeDeflater>> deflaters;
    for (int i = 0; i < inFlight; ++i)
        deflaters.push_back(std::make_unique<StripeDeflater>(level));
    uLong adler = adler32(0, nullptr, 0);
    std::atomic<bool> deflated{true};
    for (int first = 0; first < stripes; first += inFlight) {
        const int count = std::min(inFlight, stripes - first);
        parallelFor(0, count, [&](int b, int e) {
            for (int i = b; i < e; ++i) {
                const int s = first + i;
                const int y0 = s * kStripeRows, y1 = std::min(image.height(), y0 + kStripeRows);
                if (!deflaters[size_t(i)]->run(image, y0, y1, s == stripes - 1))
                    deflated = false;
            }
        }, 1, count);
        if (!deflated)
            return Status::fail("PNG: the pixels cannot be compressed");
        for (int i = 0; i < count; ++i) {
            const StripeDeflater& d = *deflaters[size_t(i)];
            const int y0 = (first + i) * kStripeRows;
            const size_t rows = size_t(std::min(image.height() - y0, kStripeRows));
            const size_t filteredBytes = rows * (size_t(image.width()) * (image.hasAlpha() ? 4 : 3) + 1);
            adler = adler32_combine(adler, d.adler, z_off_t(filteredBytes));
            if (!chunk.write("IDAT", d.out.data(), d.out.size()))
                return cannotWrite;
        }
    }
    uint8_t check[4];
    putBigEndian(check, uint32_t(adler));
    if (!chunk.write("IDAT", check, 4) || !chunk.write("IEND", nullptr, 0))
        return cannotWrite;
    return Status::ok();
}

} // namespace mw::codecs
