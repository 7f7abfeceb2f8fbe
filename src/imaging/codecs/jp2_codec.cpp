// JPEG 2000 through OpenJPEG on memory streams: .jp2 files and raw code streams. Reading
// scales any precision to 8 bits and upsamples sub-sampled components; writing is lossless
// (reversible 5-3 wavelet and colour transform) so a saved image reads back identical.
#include "imaging/codecs/byte_reader.h"
#include "imaging/codecs/codec.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <thread>

namespace mw::codecs {

namespace {

// Carries what the callbacks record back to the caller: the first error text and any exception
// caught inside a callback. failWith reads both only after the OpenJPEG call has returned.
struct Messages {
    std::string error;
    std::exception_ptr fault;  // thrown while the message was kept; rethrown by failWith()
};

extern "C" void opjError(const char* msg, void* data)
{
    auto* m = static_cast<Messages*>(data);
    if (!m || !m->error.empty() || !msg)
        return;  // keep the first error: the later ones only repeat it
    try {
        m->error = msg;
        // Trailing newlines and spaces are dropped, so "cannot decode\n" is stored as "cannot
        // decode".
        while (!m->error.empty() && (m->error.back() == '\n' || m->error.back() == ' '))
            m->error.pop_back();
    } catch (...) {
        // C callback: no exception may cross OpenJPEG; rethrown once the failed call returned.
        m->fault = std::current_exception();
    }
}

// Warnings and info messages are discarded. It is installed with no user data, so it may not touch
// its arguments.
extern "C" void opjQuiet(const char*, void*) {}

// The input bytes as seen by OpenJPEG: `pos` moves by read, skip and seek and is never set past
// `size`.
struct ReadStream {
    const uint8_t* data;
    uint64_t size;
    uint64_t pos;
};

// Copies at most the bytes left. With size 10, pos 8 and n 4 it copies 2 and leaves pos at 10; the
// next call returns (OPJ_SIZE_T)-1, OpenJPEG's end-of-stream value.
extern "C" OPJ_SIZE_T streamRead(void* buf, OPJ_SIZE_T n, void* user)
{
    auto* s = static_cast<ReadStream*>(user);
    if (s->pos >= s->size)
        return OPJ_SIZE_T(-1);
    const uint64_t count = std::min<uint64_t>(n, s->size - s->pos);
    std::memcpy(buf, s->data + s->pos, size_t(count));
    s->pos += count;
    return OPJ_SIZE_T(count);
}

// A backward skip past the start is refused. A forward skip is clamped to the bytes left and
// reports the step actually taken: skipping 100 with 30 left returns 30 and stops at the end.
extern "C" OPJ_OFF_T streamSkip(OPJ_OFF_T n, void* user)
{
    auto* s = static_cast<ReadStream*>(user);
    if (n < 0) {
        if (uint64_t(-n) > s->pos)
            return -1;
        s->pos -= uint64_t(-n);
        return n;
    }
    const uint64_t step = std::min<uint64_t>(uint64_t(n), s->size - std::min(s->pos, s->size));
    s->pos += step;
    return OPJ_OFF_T(step);
}

// Seeking exactly to the end is allowed; any point beyond it, or before the start, fails.
extern "C" OPJ_BOOL streamSeek(OPJ_OFF_T to, void* user)
{
    auto* s = static_cast<ReadStream*>(user);
    if (to < 0 || uint64_t(to) > s->size)
        return OPJ_FALSE;
    s->pos = uint64_t(to);
    return OPJ_TRUE;
}

// The encoder's output: `out` grows as writes reach past its end, and a write after a backward
// seek overwrites bytes already there.
struct WriteStream {
    std::vector<uint8_t>* out;
    uint64_t pos;
    std::exception_ptr fault = nullptr;  // rethrown once the encoder has returned
};

extern "C" OPJ_SIZE_T streamWrite(void* buf, OPJ_SIZE_T n, void* user)
{
    auto* s = static_cast<WriteStream*>(user);
    try {
        // The buffer only ever grows, to pos + n. Any gap left by an earlier skip or seek past the
        // end is zero-filled by resize.
        if (s->pos + n > s->out->size())
            s->out->resize(size_t(s->pos + n));
        std::memcpy(s->out->data() + s->pos, buf, n);
        s->pos += n;
        return n;
    } catch (...) {
        // C callback: no exception may cross OpenJPEG; rethrown once the encoder returned.
        s->fault = std::current_exception();
        // An allocation failure in resize ends up here, and the encoder sees the write as failed.
        return OPJ_SIZE_T(-1);
    }
}

extern "C" OPJ_OFF_T streamWriteSkip(OPJ_OFF_T n, void* user)
{
    auto* s = static_cast<WriteStream*>(user);
    if (n < 0 && uint64_t(-n) > s->pos)
        return -1;
    // A forward skip may move `pos` past the end without growing the buffer; the next write fills
    // the gap.
    s->pos = uint64_t(OPJ_OFF_T(s->pos) + n);
    return n;
}

extern "C" OPJ_BOOL streamWriteSeek(OPJ_OFF_T to, void* user)
{
    auto* s = static_cast<WriteStream*>(user);
    // Any non-negative position is accepted, including one beyond the bytes written so far.
    if (to < 0)
        return OPJ_FALSE;
    s->pos = uint64_t(to);
    return OPJ_TRUE;
}

// Releases whatever OpenJPEG objects were created, on every return path.
struct OpjObjects {
    opj_codec_t* codec = nullptr;
    opj_stream_t* stream = nullptr;
    opj_image_t* image = nullptr;
    ~OpjObjects()
    {
        if (stream)
            opj_stream_destroy(stream);
        if (codec)
            opj_destroy_codec(codec);
        if (image)
            opj_image_destroy(image);
    }
};

void setHandlers(opj_codec_t* codec, Messages* messages)
{
    // Only errors are recorded, into `messages`, and only the first one is kept.
    opj_set_error_handler(codec, opjError, messages);
    opj_set_warning_handler(codec, opjQuiet, nullptr);
    opj_set_info_handler(codec, opjQuiet, nullptr);
}

void useThreads(opj_codec_t* codec)
{
    // hardware_concurrency may return 0, so at least one thread is asked for, and never more than
    // 8. The call is skipped when OpenJPEG was built without thread support.
    const unsigned n = std::max(1u, std::thread::hardware_concurrency());
    if (opj_has_thread_support())
        opj_codec_set_threads(codec, int(std::min(n, 8u)));
}

Status failWith(const Messages& m, const char* fallback)
{
    // An exception caught in a callback takes precedence over the text, so an allocation failure
    // surfaces as an exception and not as a decoder message.
    if (m.fault)
        std::rethrow_exception(m.fault);
    // With no recorded message the fallback is used, e.g. "JPEG 2000: cannot read the header".
    return Status::fail(std::string("JPEG 2000: ") + (m.error.empty() ? fallback : m.error.c_str()));
}

// Maps a component sample of any precision and signedness to 0..255.
struct Scaler {
    // Signed samples are shifted up by 2^(prec-1) into 0..2^prec-1 before scaling; prec is checked
    // to lie in 1..31, so the shifts fit in int64.
    int64_t offset;
    int64_t max;
    explicit Scaler(const opj_image_comp_t& c)
        : offset(c.sgnd ? int64_t(1) << (c.prec - 1) : 0), max((int64_t(1) << c.prec) - 1)
    {
    }
    uint8_t operator()(int32_t v) const
    {
        const int64_t u = std::clamp<int64_t>(int64_t(v) + offset, 0, max);
        // Rounds to the nearest step. For 12-bit unsigned, max is 4095 and 2048 becomes (522240 +
        // 2047) / 4095 = 128. Eight-bit samples skip the division.
        return max == 255 ? uint8_t(u) : uint8_t((u * 255 + max / 2) / max);
    }
};

} // namespace

Status decodeJp2(Bytes in, Image& out, DecodeExtras&)
{
    static const uint8_t kJp2Sig[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    static const uint8_t kJ2kSig[4] = {0xFF, 0x4F, 0xFF, 0x51};
    // A .jp2 file starts with the 12-byte signature box; a bare code stream starts with its first
    // two markers.
    OPJ_CODEC_FORMAT format;
    if (in.size() >= 12 && std::memcmp(in.data(), kJp2Sig, 12) == 0)
        format = OPJ_CODEC_JP2;
    else if (in.size() >= 4 && std::memcmp(in.data(), kJ2kSig, 4) == 0)
        format = OPJ_CODEC_J2K;
    else
        return Status::fail("not a JPEG 2000 file (bad signature)");

    Messages messages;
    ReadStream source{in.data(), in.size(), 0};
    OpjObjects o;
    o.codec = opj_create_decompress(format);
    if (!o.codec)
        return Status::fail("cannot start the JPEG 2000 decoder");
    setHandlers(o.codec, &messages);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    if (!opj_setup_decoder(o.codec, &params))
        return failWith(messages, "cannot set up the decoder");
    // A cut-off code stream is an error, not a blurred picture.
    opj_decoder_set_strict_mode(o.codec, OPJ_TRUE);
    useThreads(o.codec);

    // A 64 KiB buffer; OPJ_TRUE makes it an input stream.
    o.stream = opj_stream_create(1 << 16, OPJ_TRUE);
    if (!o.stream)
        return Status::fail("cannot start the JPEG 2000 decoder");
    opj_stream_set_user_data(o.stream, &source, nullptr);
    // The length lets OpenJPEG know where the data ends without reading past it.
    opj_stream_set_user_data_length(o.stream, source.size);
    opj_stream_set_read_function(o.stream, streamRead);
    opj_stream_set_skip_function(o.stream, streamSkip);
    opj_stream_set_seek_function(o.stream, streamSeek);

    // The header is read and checked on its own, so the size limit and the component checks apply
    // before opj_decode allocates any sample buffers.
    if (!opj_read_header(o.stream, o.codec, &o.image) || !o.image)
        return failWith(messages, "cannot read the header");
    const opj_image_t& hdr = *o.image;
    if (hdr.x1 <= hdr.x0 || hdr.y1 <= hdr.y0 || hdr.numcomps == 0)
        return Status::fail("JPEG 2000: the image has no pixels");
    // Computed in int64 so that x1 - x0 cannot wrap before checkDecodeSize sees it.
    const int64_t width = int64_t(hdr.x1) - hdr.x0, height = int64_t(hdr.y1) - hdr.y0;
    if (Status size = checkDecodeSize(width, height); !size)
        return size;
    if (hdr.color_space == OPJ_CLRSPC_CMYK || hdr.color_space == OPJ_CLRSPC_EYCC)
        return Status::fail("JPEG 2000: CMYK and e-YCC colour are not supported");
    for (OPJ_UINT32 c = 0; c < hdr.numcomps; ++c) {
        const opj_image_comp_t& comp = hdr.comps[c];
        if (comp.prec < 1 || comp.prec > 31)
            return Status::fail("JPEG 2000: unsupported sample precision " + std::to_string(comp.prec));
        // The sampling factors divide pixel positions below, so they must be at least 1.
        if (comp.dx < 1 || comp.dy < 1 || comp.dx > 255 || comp.dy > 255)
            return Status::fail("JPEG 2000: invalid component sub-sampling");
    }

    if (!opj_decode(o.codec, o.stream, o.image) || !opj_end_decompress(o.codec, o.stream))
        return failWith(messages, "cannot decode the image");

    const opj_image_t& im = *o.image;
    const OPJ_UINT32 n = im.numcomps;
    // Empty components are refused because the lookups below clamp to comp.w - 1 and comp.h - 1,
    // which would wrap at zero.
    for (OPJ_UINT32 c = 0; c < n; ++c)
        if (!im.comps[c].data || im.comps[c].w == 0 || im.comps[c].h == 0)
            return Status::fail("JPEG 2000: a component has no data");

    // Colour from 3 components (or more), grey from 1-2; a component flagged as alpha, or the
    // one after the colour components, is the alpha channel.
    const bool colour = n >= 3;
    const OPJ_UINT32 colourCount = colour ? 3 : 1;
    int alphaIndex = -1;
    // When several components are flagged as alpha, the last flagged one is used.
    for (OPJ_UINT32 c = 0; c < n; ++c)
        if (im.comps[c].alpha)
            alphaIndex = int(c);
    // With no flag, the first component after the colour ones is taken: 2 components give grey
    // with alpha at 1, and 4 give RGB with alpha at 3.
    if (alphaIndex < 0 && n > colourCount)
        alphaIndex = int(colourCount);
    // A flagged alpha among the colour components, such as component 0 of a 2-component image,
    // leaves no layout to map.
    if (alphaIndex >= 0 && OPJ_UINT32(alphaIndex) < colourCount)
        return Status::fail("JPEG 2000: unsupported channel layout");
    // A bare code stream does not say its colour space; chroma sampled more coarsely than the
    // first component means YCbCr, as in the files that do say so.
    const bool subsampledChroma = colour && im.comps[0].dx == 1 && im.comps[0].dy == 1 &&
                                  (im.comps[1].dx > 1 || im.comps[1].dy > 1);
    const bool ycc = colour && (im.color_space == OPJ_CLRSPC_SYCC ||
                                (im.color_space == OPJ_CLRSPC_UNSPECIFIED && subsampledChroma));

    Image img(int(width), int(height), alphaIndex >= 0);
    // The source component for R, G, B and A. Grey reads component 0 into all three colour
    // channels; -1 skips alpha.
    const int chan[4] = {0, colour ? 1 : 0, colour ? 2 : 0, alphaIndex};
    for (int y = 0; y < img.height(); ++y) {
        uint8_t* d = img.row(y);
        for (int ch = 0; ch < 4; ++ch) {
            if (chan[ch] < 0)
                continue;
            const opj_image_comp_t& comp = im.comps[chan[ch]];
            const Scaler scale(comp);
            // Row of the sub-sampled component, clamped to its last row: with dy 2 and h 3, y 4
            // gives row 2.
            const OPJ_UINT32 cy = std::min<OPJ_UINT32>(OPJ_UINT32(y) / comp.dy, comp.h - 1);
            const OPJ_INT32* src = comp.data + size_t(cy) * comp.w;
            // Fast path for components with no horizontal sub-sampling and at least the image's
            // width in columns.
            if (comp.dx == 1 && comp.w >= OPJ_UINT32(img.width())) {
                for (int x = 0; x < img.width(); ++x)
                    d[x * 4 + ch] = scale(src[x]);
            } else {
                for (int x = 0; x < img.width(); ++x)
                    d[x * 4 + ch] = scale(src[std::min<OPJ_UINT32>(OPJ_UINT32(x) / comp.dx, comp.w - 1)]);
            }
        }
        if (ycc) {
            for (int x = 0; x < img.width(); ++x) {
                uint8_t* p = d + x * 4;
                const int yv = p[0], cb = p[1] - 128, cr = p[2] - 128;
                // 16-bit fixed-point arithmetic: the products are rounded by adding 32768 before
                // shifting right by 16, and each result is clamped to 0..255.
                p[0] = uint8_t(std::clamp(yv + ((91881 * cr + 32768) >> 16), 0, 255));
                p[1] = uint8_t(std::clamp(yv - ((22554 * cb + 46802 * cr + 32768) >> 16), 0, 255));
                p[2] = uint8_t(std::clamp(yv + ((116130 * cb + 32768) >> 16), 0, 255));
            }
        }
    }
    if (alphaIndex >= 0)
        img.setBitsPerPixel(32);
    else if (colour)
        img.setBitsPerPixel(24);
    else
        img.setBitsPerPixel(im.comps[0].prec == 1 ? 1 : 8);
    out = std::move(img);
    return Status::ok();
}

Status encodeJp2(const Image& image, std::vector<uint8_t>& out, bool codestream)
{
    if (image.isEmpty())
        return Status::fail("there is no image to write");
    const OPJ_UINT32 w = OPJ_UINT32(image.width()), h = OPJ_UINT32(image.height());
    // Grey images are written as three components as well: each pixel's first 3 or 4 RGBA bytes
    // are copied.
    const OPJ_UINT32 numcomps = image.hasAlpha() ? 4 : 3;
    OpjObjects o;
    opj_image_cmptparm_t cp[4];
    std::memset(cp, 0, sizeof cp);
    for (OPJ_UINT32 c = 0; c < numcomps; ++c) {
        cp[c].dx = cp[c].dy = 1;
        cp[c].w = w;
        cp[c].h = h;
        cp[c].prec = 8;
        cp[c].sgnd = 0;
    }
    o.image = opj_image_create(numcomps, cp, OPJ_CLRSPC_SRGB);
    if (!o.image)
        throw std::bad_alloc();  // the only reason the image is not made
    // The image area starts at the origin and spans exactly w by h.
    o.image->x0 = o.image->y0 = 0;
    o.image->x1 = w;
    o.image->y1 = h;
    if (numcomps == 4)
        o.image->comps[3].alpha = 1;
    for (OPJ_UINT32 y = 0; y < h; ++y) {
        const uint8_t* s = image.row(int(y));
        const size_t base = size_t(y) * w;
        for (OPJ_UINT32 x = 0; x < w; ++x, s += 4)
            for (OPJ_UINT32 c = 0; c < numcomps; ++c)
                o.image->comps[c].data[base + x] = s[c];
    }

    opj_cparameters_t params;
    opj_set_default_encoder_parameters(&params);
    params.tcp_numlayers = 1;
    params.tcp_rates[0] = 0;  // no rate target: lossless
    // With a rate of 0 and a single layer, no data is discarded.
    params.cp_disto_alloc = 1;
    params.irreversible = 0;  // 5-3 wavelet
    params.tcp_mct = 1;       // reversible colour transform
    // Each resolution level halves the image; a level smaller than one pixel is refused.
    int levels = 1;
    // Each extra level needs the smaller side halved once more to stay at least 1 pixel. With a
    // 20x10 image, 10 gives 5, 2, 1 and then 0, so there are 4 levels; 1x1 keeps a single level,
    // and the cap is 6.
    while (levels < 6 && (std::min(w, h) >> levels) >= 1)
        ++levels;
    params.numresolution = levels;

    Messages messages;
    o.codec = opj_create_compress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    if (!o.codec)
        return Status::fail("cannot start the JPEG 2000 encoder");
    setHandlers(o.codec, &messages);
    if (!opj_setup_encoder(o.codec, &params, o.image))
        return failWith(messages, "cannot set up the encoder");
    useThreads(o.codec);

    std::vector<uint8_t> bytes;
    WriteStream sink{&bytes, 0};
    // OPJ_FALSE makes it an output stream.
    o.stream = opj_stream_create(1 << 16, OPJ_FALSE);
    if (!o.stream)
        return Status::fail("cannot start the JPEG 2000 encoder");
    opj_stream_set_user_data(o.stream, &sink, nullptr);
    opj_stream_set_write_function(o.stream, streamWrite);
    opj_stream_set_skip_function(o.stream, streamWriteSkip);
    opj_stream_set_seek_function(o.stream, streamWriteSeek);
    // The short-circuit stops at the first step that fails.
    const bool encoded = opj_start_compress(o.codec, o.image, o.stream) && opj_encode(o.codec, o.stream) &&
                         opj_end_compress(o.codec, o.stream);
    // Checked before `encoded` so that an allocation failure in streamWrite is rethrown, and not
    // reported as the encoder's own error.
    if (sink.fault)
        std::rethrow_exception(sink.fault);
    if (!encoded)
        return failWith(messages, "cannot encode the image");
    // End of compression has flushed everything into `bytes`.
    opj_stream_destroy(o.stream);
    // Cleared so that the destructor does not destroy the stream a second time.
    o.stream = nullptr;
    out = std::move(bytes);
    return Status::ok();
}

} // namespace mw::codecs
