// GIF through giflib on memory. Reading gives the first frame composed on the logical screen
// (uncovered screen and the transparent colour come out transparent); a frame with no colour
// table anywhere shows its indices as grey levels, as other readers do. Writing reduces the
// image to one 256-colour palette: exact when it has at most 256 colours, median cut
// otherwise; pixels with alpha below 128 take a reserved transparent entry.
#include "imaging/codecs/byte_reader.h"
#include "imaging/codecs/codec.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <unordered_map>

namespace mw::codecs {

namespace {

// Read cursor for giflib over the caller's bytes; pos only grows and never passes size, because
// each read is capped at what remains.
struct GifSource {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

// giflib's input callback copies up to n bytes and returns how many it copied. At the end of the
// data it returns fewer than asked (0 once pos reaches size), so giflib sees a short read instead
// of reading past the buffer.
extern "C" int gifRead(GifFileType* gif, GifByteType* buf, int n)
{
    auto* s = static_cast<GifSource*>(gif->UserData);
    if (n <= 0)
        return 0;
    const size_t count = std::min(size_t(n), s->size - s->pos);
    std::memcpy(buf, s->data + s->pos, count);
    s->pos += count;
    return int(count);
}

// The encoder's output; an exception of the C++ side is kept here while giflib unwinds.
struct GifSink {
    std::vector<uint8_t> bytes;
    std::exception_ptr fault;
};

extern "C" int gifWrite(GifFileType* gif, const GifByteType* buf, int n)
{
    auto* sink = static_cast<GifSink*>(gif->UserData);
    try {
        sink->bytes.insert(sink->bytes.end(), buf, buf + n);
    } catch (...) {
        // C callback: no exception may cross giflib; rethrown once EGifCloseFile has returned.
        sink->fault = std::current_exception();
        // Reporting 0 of n bytes written makes giflib treat the write as failed.
        return 0;
    }
    return n;
}

std::string gifReason(int code, const char* fallback)
{
    // Without a text from giflib for the code, the fallback text is used after the prefix.
    const char* text = GifErrorString(code);
    return std::string("GIF: ") + (text ? text : fallback);
}

// Owns a decoder handle opened on a GifSource. The source must outlive the reader, since gifRead
// is handed it until the destructor closes the file.
class GifReader {
public:
    explicit GifReader(GifSource* source) { m_gif = DGifOpen(source, gifRead, &m_error); }
    ~GifReader()
    {
        if (m_gif)
            DGifCloseFile(m_gif, nullptr);
    }
    GifReader(const GifReader&) = delete;
    GifReader& operator=(const GifReader&) = delete;
    GifFileType* get() const { return m_gif; }
    Status fail(const char* fallback) const
    {
        // Before DGifOpen succeeds there is no handle, so the open call's own error code is
        // reported; afterwards the handle's latest error is.
        return Status::fail(gifReason(m_gif ? m_gif->Error : m_error, fallback));
    }

private:
    GifFileType* m_gif = nullptr;
    int m_error = 0;
};

// The LZW minimum code size of the first image, read by walking the blocks ourselves; -1 when
// the data ends or breaks off first. giflib refuses sizes above 8 with a bare read failure.
int firstLzwCodeSize(Bytes in)
{
    // The screen flags byte sits 10 bytes in, after the 6-byte signature and the two 16-bit screen
    // sizes. The 2 bytes skipped next are the background index and the aspect ratio.
    ByteReader r(in, 10);
    const unsigned screenFlags = r.u8();
    r.skip(2);
    if (screenFlags & 0x80)
        r.skip(size_t(3) << ((screenFlags & 7) + 1));
    while (!r.overrun()) {
        const unsigned block = r.u8();
        if (block == 0x21) {
            r.u8();  // label
            // Extension data is a chain of sub-blocks, each led by its length, and a zero length
            // ends it. Stopping on overrun keeps a truncated chain from spinning on.
            for (unsigned n = r.u8(); n != 0 && !r.overrun(); n = r.u8())
                r.skip(n);
        } else if (block == 0x2C) {
            // Left, top, width and height, 2 bytes each, come before the descriptor's flags. The
            // optional local table follows, then the code size byte.
            r.skip(8);
            const unsigned flags = r.u8();
            if (flags & 0x80)
                r.skip(size_t(3) << ((flags & 7) + 1));
            const unsigned codeSize = r.u8();
            return r.overrun() ? -1 : int(codeSize);
        } else {
            // Any other byte, the trailer included, means no image descriptor can be reached.
            return -1;
        }
    }
    return -1;
}

// ---- palette reduction -----------------------------------------------------------------------

struct Palette {
    // Entry order is index order; transparent is the reserved entry's index, or -1 when no pixel
    // needs one.
    std::vector<Color> colours;
    int transparent = -1;
    std::vector<uint8_t> indices;  // one per pixel
};

// Packs RGB into 24 bits, so alpha plays no part in telling colours apart.
constexpr uint32_t rgbKey(const uint8_t* p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; }

// Exact palette when the opaque colours fit beside the transparent entry; false otherwise.
bool exactPalette(const Image& image, Palette& pal)
{
    bool needTransparent = false;
    if (image.hasAlpha()) {
        // Rows are read as 4 bytes per pixel with alpha last. The scan stops at the first pixel
        // below 128, since one such pixel is enough to reserve the entry.
        for (int y = 0; y < image.height() && !needTransparent; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.row(y)[x * 4 + 3] < 128) {
                    needTransparent = true;
                    break;
                }
    }
    // With the transparent entry at index 0, only 255 slots stay for colours. An image with 256
    // opaque colours and one clear pixel needs 257 entries, so it goes to median cut.
    const size_t limit = needTransparent ? 255 : 256;
    std::unordered_map<uint32_t, uint8_t> index;
    index.reserve(512);
    pal.indices.resize(size_t(image.width()) * size_t(image.height()));
    if (needTransparent) {
        pal.transparent = 0;
        pal.colours.push_back(Color{0, 0, 0});
    }
    size_t i = 0;
    for (int y = 0; y < image.height(); ++y) {
        const uint8_t* p = image.row(y);
        for (int x = 0; x < image.width(); ++x, p += 4, ++i) {
            if (needTransparent && p[3] < 128) {
                pal.indices[i] = 0;
                continue;
            }
            const uint32_t key = rgbKey(p);
            auto it = index.find(key);
            if (it == index.end()) {
                // Gives up on the first colour past the limit, leaving pal partly filled.
                if (index.size() >= limit)
                    return false;
                // New entries take the next free slot, which starts at 1 when index 0 is the
                // transparent entry.
                const auto slot = uint8_t(pal.colours.size());
                it = index.emplace(key, slot).first;
                pal.colours.push_back(Color{p[0], p[1], p[2]});
            }
            pal.indices[i] = it->second;
        }
    }
    return true;
}

// Median cut over a 5-bit-per-channel histogram; entries are the mean colours of their boxes.
void medianCutPalette(const Image& image, Palette& pal)
{
    // Each channel keeps its top 5 bits, so there are 32 levels per channel. The sums let each
    // entry be the true mean of its pixels rather than a bin centre.
    constexpr int kBins = 32 * 32 * 32;
    struct Bin {
        uint32_t count = 0;
        uint64_t r = 0, g = 0, b = 0;
    };
    std::vector<Bin> hist(kBins);
    bool needTransparent = false;
    for (int y = 0; y < image.height(); ++y) {
        const uint8_t* p = image.row(y);
        for (int x = 0; x < image.width(); ++x, p += 4) {
            if (image.hasAlpha() && p[3] < 128) {
                needTransparent = true;
                continue;
            }
            Bin& bin = hist[(p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3)];
            ++bin.count;
            bin.r += p[0];
            bin.g += p[1];
            bin.b += p[2];
        }
    }

    struct Box {
        int lo[3], hi[3];  // inclusive bin ranges per channel
        uint64_t count;
    };
    auto binAt = [&](int r, int g, int b) -> const Bin& { return hist[r << 10 | g << 5 | b]; };
    // Shrinks a box to the bins it actually uses and counts its pixels.
    auto fit = [&](Box& box) {
        // Starts from an inverted range so the first used bin sets both ends. A box with no pixels
        // keeps its old bounds and a count of 0.
        int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
        uint64_t count = 0;
        for (int r = box.lo[0]; r <= box.hi[0]; ++r)
            for (int g = box.lo[1]; g <= box.hi[1]; ++g)
                for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                    const uint32_t c = binAt(r, g, b).count;
                    if (!c)
                        continue;
                    count += c;
                    const int v[3] = {r, g, b};
                    for (int k = 0; k < 3; ++k) {
                        lo[k] = std::min(lo[k], v[k]);
                        hi[k] = std::max(hi[k], v[k]);
                    }
                }
        box.count = count;
        if (count)
            for (int k = 0; k < 3; ++k) {
                box.lo[k] = lo[k];
                box.hi[k] = hi[k];
            }
    };

    const size_t target = needTransparent ? 255 : 256;
    std::vector<Box> boxes;
    Box all{{0, 0, 0}, {31, 31, 31}, 0};
    fit(all);
    // With no opaque pixel there is no box, and the palette ends up holding only the transparent
    // entry.
    if (all.count)
        boxes.push_back(all);
    while (boxes.size() < target) {
        // Split the box with the most pixels times its longest side: big, spread-out boxes first.
        int best = -1;
        uint64_t bestScore = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const Box& b = boxes[i];
            const int extent = std::max({b.hi[0] - b.lo[0], b.hi[1] - b.lo[1], b.hi[2] - b.lo[2]});
            const uint64_t score = b.count * uint64_t(extent);
            // A box whose extent is 0 lies in one bin and cannot be split. When every box is like
            // that, the loop ends with fewer entries than the target.
            if (extent > 0 && score > bestScore) {
                bestScore = score;
                best = int(i);
            }
        }
        if (best < 0)
            break;
        Box box = boxes[size_t(best)];
        int axis = 0;
        for (int k = 1; k < 3; ++k)
            if (box.hi[k] - box.lo[k] > box.hi[axis] - box.lo[axis])
                axis = k;
        // Pixel counts per slice along the axis, then cut where half the pixels lie below.
        std::array<uint64_t, 32> slice{};
        for (int r = box.lo[0]; r <= box.hi[0]; ++r)
            for (int g = box.lo[1]; g <= box.hi[1]; ++g)
                for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                    const int v[3] = {r, g, b};
                    slice[size_t(v[axis])] += binAt(r, g, b).count;
                }
        uint64_t below = 0;
        int cut = box.lo[axis];
        // The cut stops below hi, so the upper half always keeps the hi slice. Example: slices 10,
        // 0, 0, 30 from lo 2 to hi 5 (40 pixels) never reach half before 5, so cut stays 4, giving
        // boxes 2..4 and 5..5.
        for (int v = box.lo[axis]; v < box.hi[axis]; ++v) {
            below += slice[size_t(v)];
            cut = v;
            if (below * 2 >= box.count)
                break;
        }
        Box a = box, b = box;
        a.hi[axis] = cut;
        b.lo[axis] = cut + 1;
        fit(a);
        fit(b);
        // Both halves hold pixels, because a fitted box has pixels in its lo and hi slices. The
        // first half takes the split box's place and the second joins the end.
        boxes[size_t(best)] = a;
        boxes.push_back(b);
    }

    if (needTransparent) {
        pal.transparent = 0;
        pal.colours.push_back(Color{0, 0, 0});
    }
    // Split boxes do not overlap, so each bin is mapped by at most one box; bins outside every box
    // hold no opaque pixel and keep -1.
    std::vector<int16_t> binToIndex(kBins, -1);
    for (const Box& box : boxes) {
        uint64_t n = 0, r = 0, g = 0, b = 0;
        for (int br = box.lo[0]; br <= box.hi[0]; ++br)
            for (int bg = box.lo[1]; bg <= box.hi[1]; ++bg)
                for (int bb = box.lo[2]; bb <= box.hi[2]; ++bb) {
                    const Bin& bin = binAt(br, bg, bb);
                    n += bin.count;
                    r += bin.r;
                    g += bin.g;
                    b += bin.b;
                    // Every bin in the box's range maps to the entry about to be appended, whose
                    // index is the current palette size.
                    binToIndex[size_t(br << 10 | bg << 5 | bb)] = int16_t(pal.colours.size());
                }
        if (!n)
            n = 1;
        // Rounds the mean to nearest: a red sum of 5 over 2 pixels gives (5 + 1) / 2 = 3.
        pal.colours.push_back(Color{uint8_t((r + n / 2) / n), uint8_t((g + n / 2) / n), uint8_t((b + n / 2) / n)});
    }

    pal.indices.resize(size_t(image.width()) * size_t(image.height()));
    size_t i = 0;
    for (int y = 0; y < image.height(); ++y) {
        const uint8_t* p = image.row(y);
        for (int x = 0; x < image.width(); ++x, p += 4, ++i) {
            if (needTransparent && p[3] < 128) {
                pal.indices[i] = uint8_t(pal.transparent);
                continue;
            }
            const int16_t idx = binToIndex[size_t((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3))];
            pal.indices[i] = uint8_t(std::max<int16_t>(idx, 0));
        }
    }
}

} // namespace

Status decodeGif(Bytes in, Image& out, DecodeExtras&)
{
    // Checking the signature here gives non-GIF input a clear message rather than giflib's generic
    // header error.
    if (in.size() < 6 || (std::memcmp(in.data(), "GIF87a", 6) != 0 && std::memcmp(in.data(), "GIF89a", 6) != 0))
        return Status::fail("not a GIF file (bad signature)");
    GifSource source{in.data(), in.size(), 0};
    // giflib reads the screen descriptor and global colour table on open; the reader closes the
    // handle on every return below.
    GifReader reader(&source);
    GifFileType* gif = reader.get();
    if (!gif)
        return reader.fail("cannot read the header");

    int transparent = -1;
    // Records are read only up to the first image, which is the only frame decoded; nothing after
    // it is read.
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            return reader.fail("damaged data");
        if (type == TERMINATE_RECORD_TYPE)
            return Status::fail("GIF: the file holds no image");
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR)
                return reader.fail("damaged extension");
            // ext[0] is the sub-block length, and a graphics control block needs 4 bytes. A later
            // control block overrides an earlier one, so the last one before the image applies.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
                GraphicsControlBlock gcb;
                if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK)
                    transparent = gcb.TransparentColor;
            }
            // The extension's remaining sub-blocks must be read out so the next record type is
            // read from the right place; ext becomes null after the last one.
            while (ext) {
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR)
                    return reader.fail("damaged extension");
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            return Status::fail("GIF: damaged data (unknown record)");

        if (DGifGetImageDesc(gif) == GIF_ERROR) {
            // The code size is named only when it is above 8; otherwise giflib's own reason is
            // reported.
            if (const int codeSize = firstLzwCodeSize(in); codeSize > 8)
                return Status::fail("GIF: an LZW code size of " + std::to_string(codeSize) +
                                    " bits is not supported (at most 8 bits per pixel)");
            return reader.fail("damaged image descriptor");
        }
        const GifImageDesc& desc = gif->Image;
        // The frame's local table wins over the global one; when neither holds colours, index i
        // reads as grey level i.
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        std::array<GifColorType, 256> greys;
        // greyMap points into greys, which lives through the whole frame decode below, so map
        // stays valid while rows are drawn.
        ColorMapObject greyMap{256, 8, false, greys.data()};
        if (!map || !map->Colors || map->ColorCount <= 0) {
            for (int i = 0; i < 256; ++i)
                greys[size_t(i)] = GifColorType{GifByteType(i), GifByteType(i), GifByteType(i)};
            map = &greyMap;
        }
        if (desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0)
            return Status::fail("GIF: the frame has no pixels");
        // A zero-sized screen is taken from the frame; otherwise the frame is clipped to it.
        int screenW = gif->SWidth, screenH = gif->SHeight;
        // Example: a frame at Left 10 with Width 20 on a screen of width 0 gives a screen 30 wide.
        if (screenW <= 0 || screenH <= 0) {
            screenW = desc.Left + desc.Width;
            screenH = desc.Top + desc.Height;
        }
        if (Status size = checkDecodeSize(screenW, screenH); !size)
            return size;
        // The frame is checked on its own too, since the line buffer is sized by its width, which
        // can exceed the screen's.
        if (Status size = checkDecodeSize(desc.Width, desc.Height); !size)
            return size;
        {
            // The canvas starts fully clear, so screen outside the frame and transparent pixels
            // stay at alpha 0.
            Image img(screenW, screenH, true, Rgba{0, 0, 0, 0});
            std::vector<GifPixelType> line(size_t(desc.Width));
            // A frame that leaves part of the screen uncovered makes the result need alpha even if
            // no pixel is transparent.
            bool anyTransparent = desc.Left > 0 || desc.Top > 0 || desc.Left + desc.Width < screenW ||
                                  desc.Top + desc.Height < screenH;
            auto putRow = [&](int row) {
                const int y = desc.Top + row;
                // Rows below the screen are still decoded by the caller, to keep giflib's
                // decompression in step, but are dropped here. xEnd clips columns the same way and
                // is 0 or less when the frame starts beyond the screen.
                if (y >= screenH)
                    return;
                uint8_t* d = img.row(y);
                const int xEnd = std::min(desc.Width, screenW - desc.Left);
                for (int x = 0; x < xEnd; ++x) {
                    const int idx = line[size_t(x)];
                    uint8_t* p = d + size_t(desc.Left + x) * 4;
                    // transparent is -1 without a control block, which no index 0..255 matches.
                    if (idx == transparent) {
                        anyTransparent = true;
                        continue;  // stays clear
                    }
                    // Indices past the table's end show black rather than reading beyond it.
                    const GifColorType c = idx < map->ColorCount ? map->Colors[idx] : GifColorType{0, 0, 0};
                    p[0] = c.Red;
                    p[1] = c.Green;
                    p[2] = c.Blue;
                    p[3] = 255;
                }
            };
            if (desc.Interlace) {
                // Interlaced rows arrive in four passes: every 8th from 0, every 8th from 4, every
                // 4th from 2, every 2nd from 1. A 5-row frame comes as 0, 4, 2, 1, 3.
                static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
                for (int pass = 0; pass < 4; ++pass)
                    for (int row = kStart[pass]; row < desc.Height; row += kStep[pass]) {
                        if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR)
                            return reader.fail("damaged pixel data");
                        putRow(row);
                    }
            } else {
                for (int row = 0; row < desc.Height; ++row) {
                    if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR)
                        return reader.fail("damaged pixel data");
                    putRow(row);
                }
            }
            // A fully covered frame with no transparent pixel reads as opaque.
            img.setHasAlpha(anyTransparent);
            img.setBitsPerPixel(8);
            out = std::move(img);
            return Status::ok();
        }
    }
}

Status encodeGif(const Image& image, std::vector<uint8_t>& out)
{
    if (image.isEmpty())
        return Status::fail("there is no image to write");
    // GIF stores screen and frame sizes in 16 bits.
    if (image.width() > 65535 || image.height() > 65535)
        return Status::fail("the image is too large for GIF");
    {
        Palette pal;
        if (!exactPalette(image, pal)) {
            // exactPalette may have filled part of pal before giving up, so it starts over empty.
            pal = Palette{};
            medianCutPalette(image, pal);
        }
        // bits is the smallest exponent whose table holds every entry, and at least 1. Three
        // colours give bits 2 and a 4-entry table; one colour gives 2 entries, with the spare
        // padded black.
        int bits = 1;
        while ((size_t(1) << bits) < pal.colours.size())
            ++bits;
        std::vector<GifColorType> colours(size_t(1) << bits, GifColorType{0, 0, 0});
        for (size_t i = 0; i < pal.colours.size(); ++i)
            colours[i] = GifColorType{pal.colours[i].r, pal.colours[i].g, pal.colours[i].b};

        GifSink sink;
        int err = 0;
        GifFileType* gif = EGifOpen(&sink, gifWrite, &err);
        if (!gif)
            return Status::fail(gifReason(err, "cannot start the encoder"));
        ColorMapObject* map = GifMakeMapObject(1 << bits, colours.data());
        bool ok = map != nullptr;
        if (ok) {
            // The 89a version is needed for the graphics control extension written below.
            EGifSetGifVersion(gif, true);
            // Colour resolution is set to the table's bit depth and the background index to 0.
            ok = EGifPutScreenDesc(gif, image.width(), image.height(), bits, 0, map) != GIF_ERROR;
        }
        if (ok && pal.transparent >= 0) {
            // Graphics control: transparent flag, no delay, the transparent index.
            const GifByteType gce[4] = {0x01, 0, 0, GifByteType(pal.transparent)};
            ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce) != GIF_ERROR;
        }
        if (ok)
            ok = EGifPutImageDesc(gif, 0, 0, image.width(), image.height(), false, nullptr) != GIF_ERROR;
        // Rows of indices are written top to bottom; the first failure ends the loop with ok
        // false.
        for (int y = 0; ok && y < image.height(); ++y)
            ok = EGifPutLine(gif, pal.indices.data() + size_t(y) * size_t(image.width()), image.width()) != GIF_ERROR;
        // The error is read now because EGifCloseFile frees the handle. Closing still runs after a
        // failure so giflib's state is released.
        const int writeError = gif->Error;
        if (map)
            GifFreeMapObject(map);
        int closeError = 0;
        const bool closed = EGifCloseFile(gif, &closeError) != GIF_ERROR;
        // An exception caught in gifWrite outranks any status, since giflib's failure in that case
        // follows from it.
        if (sink.fault)
            std::rethrow_exception(sink.fault);
        if (!ok)
            return Status::fail(gifReason(writeError, "cannot write the image"));
        if (!closed)
            return Status::fail(gifReason(closeError, "cannot finish the file"));
        // out is replaced only on full success; on any failure it keeps what it held.
        out = std::move(sink.bytes);
        return Status::ok();
    }
}

} // namespace mw::codecs
