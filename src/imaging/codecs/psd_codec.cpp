// Photoshop PSD and PSB (read only): the merged picture the file keeps after its layers, raw or
// PackBits, 1, 8 or 16 bits, bitmap, grey, indexed, RGB or CMYK, with the merged transparency;
// the profile, EXIF and XMP from the image resources. Layers themselves are never decoded.
#include "imaging/codecs/byte_reader.h"
#include "imaging/codecs/codec.h"

#include <lcms2.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace mw::codecs {

namespace {

// Every message from this decoder is prefixed with "Photoshop: ", so a caller can tell which
// format failed.
Status psdFail(const std::string& why) { return Status::fail("Photoshop: " + why); }

// The colour mode codes as stored in the header; readHeader accepts only Bitmap, Grey, Indexed,
// Rgb and Cmyk.
enum Mode { Bitmap = 0, Grey = 1, Indexed = 2, Rgb = 3, Cmyk = 4, Multichannel = 7, Duotone = 8, Lab = 9 };

// Filled by readHeader from the fixed header; psb (version 2) widens the layer section lengths to
// 8 bytes and the PackBits row counts to 4.
struct Header {
    bool psb = false;
    int channels = 0;
    int64_t width = 0, height = 0;
    int depth = 0;
    int mode = 0;
};

// Byte ranges taken from the image resource section; a block that is absent leaves its range
// empty, and a later block with the same id replaces an earlier one.
struct Resources {
    Bytes icc, exif, xmp;
    bool mergedIsReal = true;  // false: the merged picture is a blank stand-in for the layers
};

// Built by readLayout in one pass over the sections that come before the pixels: header, colour
// mode data, image resources, then the layer and mask section.
struct Layout {
    Header header;
    Bytes palette;         // indexed: 256 red, 256 green, 256 blue
    Resources resources;
    bool mergedAlpha = false;  // the first channel after the colours is the merged transparency
    size_t imageData = 0;      // offset of the image data section; 0 when the file has none
};

// Reads signature, version, 6 reserved bytes, channels, height, width, depth and mode in that
// order, and checks the overrun flag once after all of them.
Status readHeader(ByteReader& r, Header& h)
{
    const Bytes sig = r.bytes(4);
    if (sig.size() != 4 || std::memcmp(sig.data(), "8BPS", 4) != 0)
        return psdFail("not a Photoshop file (bad signature)");
    const unsigned version = unsigned(r.beN(2));
    if (version != 1 && version != 2)
        return psdFail("unknown file version " + std::to_string(version));
    h.psb = version == 2;
    r.skip(6);
    h.channels = int(r.beN(2));
    h.height = int64_t(r.beN(4));
    h.width = int64_t(r.beN(4));
    h.depth = int(r.beN(2));
    h.mode = int(r.beN(2));
    if (r.overrun())
        return truncated();
    if (h.channels < 1 || h.channels > 56)
        return psdFail("the header claims " + std::to_string(h.channels) + " channels");
    if (h.depth == 32)
        return psdFail("32-bit (high dynamic range) pictures are not supported");
    if (h.depth != 1 && h.depth != 8 && h.depth != 16)
        return psdFail("the header claims " + std::to_string(h.depth) + " bits per channel");
    // For example, a 16-bit indexed or a 1-bit grey header fails here, and only an 8-bit indexed
    // one passes.
    switch (h.mode) {
    case Bitmap:
        if (h.depth != 1)
            return psdFail("a bitmap picture must have 1 bit per pixel");
        break;
    case Grey: case Indexed: case Rgb: case Cmyk:
        if (h.depth == 1 || (h.mode == Indexed && h.depth != 8))
            return psdFail("unsupported bit depth for the colour mode");
        break;
    case Lab: return psdFail("Lab colour pictures are not supported");
    case Multichannel: return psdFail("multichannel pictures are not supported");
    case Duotone: return psdFail("duotone pictures are not supported");
    default: return psdFail("unknown colour mode " + std::to_string(h.mode));
    }
    // The size limit is checked last, so an unsupported mode is reported first even when the image
    // is huge.
    return checkDecodeSize(h.width, h.height);
}

void readResources(Bytes section, Resources& out)
{
    ByteReader r(section);
    // A block needs at least 12 bytes: signature 4, id 2, name length and pad 2, size 4. This also
    // makes the signature compare below stay in range. The first bad signature or overrun stops
    // the walk and keeps whatever was found before it.
    while (r.remaining() >= 12) {
        const Bytes sig = r.bytes(4);
        if (std::memcmp(sig.data(), "8BIM", 4) != 0)
            return;
        const unsigned id = unsigned(r.beN(2));
        const size_t nameLength = r.u8();
        // The length byte and the name together are padded to an even count: length 0 skips 1
        // byte, length 3 skips 3.
        r.skip(nameLength + ((nameLength + 1) & 1));  // a Pascal string padded to even length
        const size_t size = size_t(r.beN(4));
        const Bytes data = r.bytes(size);
        if (r.overrun())
            return;
        // Data is padded to even length too, so a size of 5 skips one more byte.
        r.skip(size & 1);
        if (id == 0x040F)
            out.icc = data;
        else if (id == 0x0422)
            out.exif = data;
        else if (id == 0x0424)
            out.xmp = data;
        else if (id == 0x0421 && data.size() >= 5)
            out.mergedIsReal = data[4] != 0;  // version info: "has real merged data"
    }
}

Status readLayout(Bytes in, Layout& l)
{
    ByteReader r(in);
    if (Status st = readHeader(r, l.header); !st)
        return st;
    const size_t colourData = size_t(r.beN(4));
    l.palette = r.bytes(colourData);
    // An indexed picture needs at least 768 bytes (three tables of 256). An overrun is reported as
    // truncation, and a short table in a complete file as a missing table.
    if (l.header.mode == Indexed && l.palette.size() < 768)
        return r.overrun() ? truncated() : psdFail("the indexed picture has no colour table");
    const size_t resourceLength = size_t(r.beN(4));
    const Bytes resources = r.bytes(resourceLength);
    if (r.overrun())
        return truncated();
    readResources(resources, l.resources);
    const size_t lengthBytes = l.header.psb ? 8 : 4;
    const uint64_t layerSection = r.beN(lengthBytes);
    const size_t layerStart = r.pos();
    if (layerSection > r.remaining())
        return truncated();
    // There must be room for the layer info length plus the 2-byte layer count, 6 bytes in PSD or
    // 10 in PSB, before the count is read.
    if (layerSection >= lengthBytes + 2) {
        const uint64_t layerInfo = r.beN(lengthBytes);
        if (layerInfo >= 2)
            l.mergedAlpha = int16_t(uint16_t(r.beN(2))) < 0;  // a negative count says so
    }
    // Jumps past the whole layer section however little of it was read; layers are never parsed.
    r.seek(layerStart + size_t(layerSection));
    // An image data offset of 0 means nothing follows the layers, which decodePsd treats as a
    // missing merged picture.
    l.imageData = r.atEnd() ? 0 : r.pos();
    return Status::ok();
}

// PackBits: the rows of every channel, each as long as the table before them says.
Status unpackRow(Bytes packed, uint8_t* out, size_t rowBytes)
{
    size_t at = 0, filled = 0;
    while (filled < rowBytes) {
        if (at >= packed.size())
            return psdFail("a compressed row is cut short");
        // PackBits header byte: 0..127 copies the next n+1 bytes, -1..-127 repeats the next byte
        // 1-n times (so -3 gives 4 copies), and -128 does nothing. Bytes left over once the row is
        // full are ignored.
        const int n = int8_t(packed[at++]);
        if (n >= 0) {
            const size_t count = size_t(n) + 1;
            // Both bounds are checked before copying, so a run can neither overfill the row nor
            // read past the packed bytes.
            if (count > rowBytes - filled || count > packed.size() - at)
                return psdFail("a compressed row runs past its end");
            std::memcpy(out + filled, packed.data() + at, count);
            at += count;
            filled += count;
        } else if (n != -128) {
            const size_t count = size_t(1 - n);
            if (count > rowBytes - filled || at >= packed.size())
                return psdFail("a compressed row runs past its end");
            std::memset(out + filled, packed[at++], count);
            filled += count;
        }
    }
    return Status::ok();
}

// Delivers channel `c`'s row `y` as 8-bit samples (one per pixel; bitmap: 0 or 255 ink).
class ChannelRows {
public:
    ChannelRows(Bytes data, const Header& h) : m_data(data), m_h(h)
    {
        // A 1-bit row is padded to whole bytes (width 10 gives 2 bytes); a 16-bit row of width 10
        // takes 20 bytes.
        m_rowBytes = h.depth == 1 ? size_t((h.width + 7) / 8) : size_t(h.width) * size_t(h.depth / 8);
        m_packed.resize(m_rowBytes);
    }

    // Checks that every row the picture needs is in the file, before any pixel is made.
    Status prepare()
    {
        ByteReader r(m_data);
        // The image data section opens with a 2-byte compression code: 0 is raw, 1 is PackBits,
        // and 2 or 3 are rejected.
        m_compression = unsigned(r.beN(2));
        if (r.overrun())
            return truncated();
        // Counts every channel in the file, including extra ones that are never decoded, because
        // the table and the raw layout cover all of them.
        const size_t rows = size_t(m_h.channels) * size_t(m_h.height);
        if (m_compression == 0) {
            // Compared by division so that rows times row length cannot overflow.
            if (rows > r.remaining() / m_rowBytes)
                return truncated();
            m_start = r.pos();
            return Status::ok();
        }
        if (m_compression == 2 || m_compression == 3)
            return psdFail("a merged picture compressed with ZIP is not supported");
        if (m_compression != 1)
            return psdFail("unknown compression " + std::to_string(m_compression));
        const size_t countBytes = m_h.psb ? 4 : 2;
        if (rows > r.remaining() / countBytes)
            return truncated();
        m_offsets.resize(rows + 1);
        // The packed rows start right after the count table. For example, two rows with 2-byte
        // counts 5 and 7 and the table at offset 2 give offsets 6, 11 and 18, so row i lies
        // between offsets i and i+1.
        size_t at = r.pos() + rows * countBytes;
        for (size_t i = 0; i < rows; ++i) {
            m_offsets[i] = at;
            at += size_t(r.beN(countBytes));
            // Each end is checked against the data size, so every subspan taken in row() stays
            // inside it.
            if (at > m_data.size())
                return truncated();
        }
        m_offsets[rows] = at;
        return Status::ok();
    }

    Status row(int c, int y, uint8_t* out)
    {
        // Rows are stored channel by channel: every row of channel 0, then every row of channel 1,
        // and so on.
        const size_t index = size_t(c) * size_t(m_h.height) + size_t(y);
        const uint8_t* src;
        if (m_compression == 0) {
            src = m_data.data() + m_start + index * m_rowBytes;
        } else {
            const Bytes packed = m_data.subspan(m_offsets[index], m_offsets[index + 1] - m_offsets[index]);
            if (Status st = unpackRow(packed, m_packed.data(), m_rowBytes); !st)
                return st;
            src = m_packed.data();
        }
        const size_t w = size_t(m_h.width);
        // 16-bit samples are scaled with rounding: 65535 gives 255 and 32768 gives 128. Bitmap
        // bits are read high bit first.
        if (m_h.depth == 8)
            std::memcpy(out, src, w);
        else if (m_h.depth == 16)
            for (size_t x = 0; x < w; ++x)
                out[x] = uint8_t((unsigned(src[2 * x] << 8 | src[2 * x + 1]) * 255u + 32767u) / 65535u);
        else
            for (size_t x = 0; x < w; ++x)
                out[x] = (src[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;  // a set bit is black ink
        return Status::ok();
    }

private:
    Bytes m_data;
    Header m_h;
    size_t m_rowBytes = 0;
    unsigned m_compression = 0;
    // m_start is used only for raw data, and m_offsets only for PackBits.
    size_t m_start = 0;
    std::vector<size_t> m_offsets;
    std::vector<uint8_t> m_packed;
};

// CMYK (stored as ink subtracted from 255) to sRGB: through the file's profile when it has one.
void cmykToRgb(const std::vector<uint8_t>& cmyk, Image& img, Bytes icc)
{
    const size_t n = size_t(img.width()) * size_t(img.height());
    std::vector<uint8_t> rgb(n * 3);
    // The file's profile is used only when it opens and describes CMYK; otherwise the simple
    // formula below is used.
    cmsHPROFILE in = icc.empty() ? nullptr : cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size()));
    cmsHTRANSFORM transform = nullptr;
    if (in && cmsGetColorSpace(in) == cmsSigCmykData) {
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        // The _REV layout tells lcms that the samples are inverted, which matches the stored
        // 255-minus-ink values.
        transform = cmsCreateTransform(in, TYPE_CMYK_8_REV, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
        cmsCloseProfile(srgb);
    }
    if (in)
        cmsCloseProfile(in);
    if (transform) {
        cmsDoTransform(transform, cmyk.data(), rgb.data(), cmsUInt32Number(n));
        cmsDeleteTransform(transform);
    } else {
        // Multiplying the inverted values approximates the ink mix: stored C 255 (no cyan) with
        // stored K 128 gives (255*128+127)/255 = 128.
        for (size_t i = 0; i < n; ++i) {
            const unsigned k = cmyk[i * 4 + 3];
            for (int c = 0; c < 3; ++c)
                rgb[i * 3 + size_t(c)] = uint8_t((cmyk[i * 4 + size_t(c)] * k + 127) / 255);
        }
    }
    // Writes only the three colour bytes, so the alpha byte filled earlier by decodePsd is kept.
    uint8_t* p = img.data();
    for (size_t i = 0; i < n; ++i, p += 4) {
        p[0] = rgb[i * 3];
        p[1] = rgb[i * 3 + 1];
        p[2] = rgb[i * 3 + 2];
    }
}

} // namespace

Status decodePsd(Bytes in, Image& out, DecodeExtras&)
{
    Layout l;
    if (Status st = readLayout(in, l); !st)
        return st;
    if (l.imageData == 0)
        return psdFail("the file ends before its merged picture");
    if (!l.resources.mergedIsReal)
        return psdFail("the file keeps only its layers, without the merged picture (save it with maximised "
                       "compatibility to open it here)");
    const Header& h = l.header;
    const int colours = h.mode == Rgb ? 3 : h.mode == Cmyk ? 4 : 1;
    if (h.channels < colours)
        return psdFail("the picture has " + std::to_string(h.channels) + " channels, fewer than its colour mode needs");
    // Transparency is decoded only when the layer count marks it and a channel beyond the colours
    // exists to hold it.
    const bool alpha = l.mergedAlpha && h.channels > colours;

    ChannelRows rows(in.subspan(l.imageData), h);
    // Every row is located before the image is allocated, so truncated data fails without a large
    // allocation.
    if (Status st = rows.prepare(); !st)
        return st;
    const int w = int(h.width), ht = int(h.height);
    Image img(w, ht, alpha);
    std::vector<uint8_t> line(static_cast<size_t>(w));
    // CMYK needs all four channels of a pixel before it can be converted, so they are collected
    // here interleaved and converted at the end.
    std::vector<uint8_t> cmyk(h.mode == Cmyk ? size_t(w) * size_t(ht) * 4 : 0);
    // One whole channel is decoded per pass, which follows the channel-major storage; channel
    // index colours is the transparency.
    for (int c = 0; c < colours + (alpha ? 1 : 0); ++c) {
        for (int y = 0; y < ht; ++y) {
            if (Status st = rows.row(c, y, line.data()); !st)
                return st;
            if (h.mode == Cmyk && c < 4) {
                uint8_t* dst = cmyk.data() + size_t(y) * size_t(w) * 4 + size_t(c);
                for (int x = 0; x < w; ++x)
                    dst[size_t(x) * 4] = line[size_t(x)];
                continue;
            }
            uint8_t* dst = img.row(y);
            if (c == colours) {
                for (int x = 0; x < w; ++x)
                    dst[x * 4 + 3] = line[size_t(x)];
            } else if (h.mode == Indexed) {
                for (int x = 0; x < w; ++x) {
                    // Indices are bytes (at most 255) and the palette holds at least 768 bytes, so
                    // all three reads stay inside it.
                    const size_t i = line[size_t(x)];
                    dst[x * 4] = l.palette[i];
                    dst[x * 4 + 1] = l.palette[256 + i];
                    dst[x * 4 + 2] = l.palette[512 + i];
                }
            } else if (colours == 1) {
                // Grey and bitmap samples are copied into R, G and B alike.
                for (int x = 0; x < w; ++x)
                    dst[x * 4] = dst[x * 4 + 1] = dst[x * 4 + 2] = line[size_t(x)];
            } else {
                for (int x = 0; x < w; ++x)
                    dst[x * 4 + c] = line[size_t(x)];
            }
        }
    }
    if (h.mode == Cmyk)
        cmykToRgb(cmyk, img, l.resources.icc);
    // Indexed, RGB and CMYK pictures without transparency are all reported as 24 bits.
    img.setBitsPerPixel(alpha ? 32 : h.mode == Bitmap ? 1 : h.mode == Grey ? 8 : 24);
    out = std::move(img);
    return Status::ok();
}

void readPsdMetadata(Bytes in, std::vector<uint8_t>& icc, std::vector<uint8_t>& exif, std::string& xmp)
{
    Layout l;
    // When the layout cannot be read, the outputs are left unchanged.
    if (!readLayout(in, l))
        return;
    // The profile describes the stored colours: it is only true of the picture for RGB, the
    // others being converted on the way in.
    if (l.header.mode == Rgb)
        icc.assign(l.resources.icc.begin(), l.resources.icc.end());
    exif.assign(l.resources.exif.begin(), l.resources.exif.end());
    xmp.assign(l.resources.xmp.begin(), l.resources.xmp.end());
}

} // namespace mw::codecs
