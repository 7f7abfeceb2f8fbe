// A still from a video file through FFmpeg: the first frame, or the frame at one second when the
// first is black (a fade-in), with square pixels and turned upright as the file asks.
#include "imaging/codecs/byte_reader.h"
#include "imaging/codecs/codec.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

namespace mw::codecs {

namespace {

Status videoFail(const std::string& why) { return Status::fail("Video: " + why); }

// Out of memory becomes std::bad_alloc rather than a Status, so callers meet it like any other
// failed allocation; invalid data and end of file get fixed wording, and every other code uses
// FFmpeg's own text.
Status avFail(int err)
{
    if (err == AVERROR(ENOMEM))
        throw std::bad_alloc();
    if (err == AVERROR_INVALIDDATA)
        return videoFail("the file is damaged or is not a video");
    if (err == AVERROR_EOF)
        return videoFail("the file ends before its first picture");
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, text, sizeof text);
    return videoFail(text);
}

// Only containers that hold their pictures themselves: a playlist format could make the
// demuxer open other files or addresses.
constexpr const char* kContainers = "avi,asf,mpeg,mpegts,mpegvideo,m4v,mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,flv,ogg";

// The bytes read through the custom AVIOContext, with pos as the read cursor; seekMemory and
// readMemory keep pos within [0, data.size()].
struct MemoryInput {
    Bytes data;
    size_t pos = 0;
};

// Copies at most `size` bytes from pos and reports AVERROR_EOF rather than 0 once nothing is left.
// With 100 bytes and pos 90, a 65536-byte request gets 10, and the next call gets EOF.
int readMemory(void* opaque, uint8_t* buf, int size)
{
    auto* in = static_cast<MemoryInput*>(opaque);
    const size_t n = std::min(size_t(size), in->data.size() - in->pos);
    if (n == 0)
        return AVERROR_EOF;
    std::memcpy(buf, in->data.data() + in->pos, n);
    in->pos += n;
    return int(n);
}

// AVSEEK_SIZE asks for the total length without moving. Masking with 3 drops flag bits so only
// SEEK_SET, SEEK_CUR or SEEK_END remains. With 1000 bytes and pos 400, SEEK_CUR by -500 gives
// -100, which is refused with pos unchanged; seeking to exactly 1000 is allowed and the next read
// reports EOF.
int64_t seekMemory(void* opaque, int64_t offset, int whence)
{
    auto* in = static_cast<MemoryInput*>(opaque);
    if (whence == AVSEEK_SIZE)
        return int64_t(in->data.size());
    int64_t to = offset;
    if ((whence & 3) == SEEK_CUR)
        to += int64_t(in->pos);
    else if ((whence & 3) == SEEK_END)
        to += int64_t(in->data.size());
    if (to < 0 || to > int64_t(in->data.size()))
        return -1;
    in->pos = size_t(to);
    return to;
}

// Owns the format context and, for in-memory input, the I/O context; `memory` lives beside them so
// the opaque pointer handed to FFmpeg stays valid as long as the format does. The input is closed
// before the I/O context is freed.
struct Demuxer {
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    MemoryInput memory;
    ~Demuxer()
    {
        avformat_close_input(&format);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }
};

// The packet and frame are allocated here and may be null; still() checks them before use.
struct Decoder {
    AVCodecContext* codec = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    ~Decoder()
    {
        avcodec_free_context(&codec);
        av_packet_free(&packet);
        av_frame_free(&frame);
    }
};

// call_once sets FFmpeg's process-wide log level once, even when several decodes start together.
void quietLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// The next decoded picture of stream `index`; a failed Status at the end or on an error.
Status nextFrame(AVFormatContext* format, int index, Decoder& d)
{
    // The decoder is asked first; EAGAIN means it needs input, so one packet is read. Packets of
    // other streams are dropped, and send errors of EAGAIN or invalid data are passed over so one
    // damaged packet does not end the search.
    for (;;) {
        int rc = avcodec_receive_frame(d.codec, d.frame);
        if (rc == 0)
            return Status::ok();
        if (rc != AVERROR(EAGAIN))
            return avFail(rc);
        rc = av_read_frame(format, d.packet);
        // Any read failure, end of file included, is treated as the end: the flushed decoder may
        // still yield one frame.
        if (rc < 0) {
            avcodec_send_packet(d.codec, nullptr);  // drain what the decoder still holds
            rc = avcodec_receive_frame(d.codec, d.frame);
            return rc == 0 ? Status::ok() : avFail(rc);
        }
        if (d.packet->stream_index == index) {
            rc = avcodec_send_packet(d.codec, d.packet);
            if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_INVALIDDATA) {
                av_packet_unref(d.packet);
                return avFail(rc);
            }
        }
        // The packet is reused on every turn, so it is unreferenced each time.
        av_packet_unref(d.packet);
    }
}

// The frame as RGBA, `width` wide (its pixel aspect applied).
Status toImage(const AVFrame* frame, int width, Image& out)
{
    // Only the width changes: swscale stretches horizontally to `width` and keeps the height. A
    // 720×576 frame with aspect 16:15 becomes 768×576.
    if (Status st = checkDecodeSize(width, frame->height); !st)
        return videoFail(st.reason());
    SwsContext* sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), width, frame->height,
                                     AV_PIX_FMT_RGBA, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!sws)
        return videoFail("the picture's pixel format cannot be converted");
    Image img(width, frame->height, false);
    uint8_t* planes[4] = {img.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(img.stride()), 0, 0, 0};
    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
    sws_freeContext(sws);
    // Every fourth byte is set to 255 so the result is opaque whatever the conversion left there.
    for (size_t i = 3; i < img.byteCount(); i += 4)
        img.data()[i] = 255;
    out = std::move(img);
    return Status::ok();
}

// Black: hardly any pixel brighter than a dark grey.
bool isBlack(const Image& img)
{
    size_t lit = 0;
    const size_t pixels = size_t(img.width()) * size_t(img.height());
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* p = img.data() + i * 4;
        if (p[0] > 32 || p[1] > 32 || p[2] > 32)
            ++lit;
    }
    // Black means fewer than 2% of pixels lit: for 1920×1080 (2,073,600 pixels) that is fewer than
    // 41,472.
    return lit * 50 < pixels;
}

// The turn the file's display matrix asks for, as an EXIF orientation.
int orientationOf(const AVStream* stream)
{
    // No display matrix or an undefined angle means upright.
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    if (!matrix)
        return 1;
    const double angle = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (std::isnan(angle))
        return 1;
    // The matrix's angle turns anticlockwise; EXIF names the clockwise turn that makes it upright.
    const int clockwise = ((int(std::lround(-angle)) % 360) + 360) % 360;
    // An angle of 90 gives ((-90 % 360) + 360) % 360 = 270, so 8; an angle of -90 gives 90, so 6.
    // Angles that are not quarter turns give 1.
    return clockwise == 90 ? 6 : clockwise == 180 ? 3 : clockwise == 270 ? 8 : 1;
}

Status still(Demuxer& demuxer, Image& out, DecodeExtras& extras)
{
    AVFormatContext* format = demuxer.format;
    // The stated frame size is checked before a decoder is allocated.
    if (int rc = avformat_find_stream_info(format, nullptr); rc < 0)
        return avFail(rc);
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index == AVERROR_STREAM_NOT_FOUND)
        return videoFail("the file has no video stream");
    if (index < 0 || !codec)
        return videoFail("no decoder for the file's video is installed");
    AVStream* stream = format->streams[index];
    const AVCodecParameters* par = stream->codecpar;
    if (Status st = checkDecodeSize(par->width, par->height); !st)
        return videoFail(st.reason());

    Decoder d;
    if (!d.packet || !d.frame || !(d.codec = avcodec_alloc_context3(codec)))
        throw std::bad_alloc();
    if (int rc = avcodec_parameters_to_context(d.codec, par); rc < 0)
        return avFail(rc);
    if (int rc = avcodec_open2(d.codec, codec, nullptr); rc < 0)
        return avFail(rc);

    if (Status st = nextFrame(format, index, d); !st)
        return st;
    // The decoded frame may differ from the stated size, so a different size is checked again.
    if (d.frame->width != par->width || d.frame->height != par->height) {
        if (Status st = checkDecodeSize(d.frame->width, d.frame->height); !st)
            return videoFail(st.reason());
    }
    const AVRational aspect = av_guess_sample_aspect_ratio(format, stream, d.frame);
    // Capped at kMaxImageSide + 1 so a huge aspect still fails the size check in toImage instead
    // of overflowing int; never below 1.
    auto shownWidth = [aspect](const AVFrame* f) {
        const double w = aspect.num > 0 && aspect.den > 0 ? double(f->width) * aspect.num / aspect.den : f->width;
        return std::max(1, int(std::lround(std::min(w, double(kMaxImageSide) + 1))));
    };
    Image picture;
    if (Status st = toImage(d.frame, shownWidth(d.frame), picture); !st)
        return st;

    if (isBlack(picture)) {
        // A fade-in: the picture one second in says more. Without one, the black frame stands.
        const int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
        // One second in the stream's time base: with 1/90000 and start 0, target is 90000.
        const int64_t target = start + av_rescale_q(1, AVRational{1, 1}, stream->time_base);
        // The seek lands at or before the target, the flush drops frames queued before it, and
        // decoding runs forward to the first frame at or past the target; a failed seek, a failed
        // conversion or no such frame keeps the black picture.
        if (av_seek_frame(format, index, target, AVSEEK_FLAG_BACKWARD) >= 0) {
            avcodec_flush_buffers(d.codec);
            while (nextFrame(format, index, d)) {
                const int64_t pts = d.frame->best_effort_timestamp;
                if (pts == AV_NOPTS_VALUE || pts >= target) {
                    Image later;
                    if (toImage(d.frame, shownWidth(d.frame), later))
                        picture = std::move(later);
                    break;
                }
            }
        }
    }
    // The turn is reported to the caller; the pixels themselves are left as decoded.
    extras.orientation = orientationOf(stream);
    out = std::move(picture);
    return Status::ok();
}

// No container we read recognised the file.
Status openFailure(int err)
{
    // Any other error gets one message, since a file whose container is outside kContainers is
    // turned away at this point as well.
    if (err == AVERROR(ENOMEM))
        throw std::bad_alloc();
    return videoFail("the file is damaged or is not a video");
}

// Limits the demuxer to kContainers and to the file protocol. The caller frees the dictionary
// after opening, which also frees entries the open did not use.
AVDictionary* openOptions()
{
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", kContainers, 0);
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    return options;
}

} // namespace

Status decodeVideo(Bytes in, Image& out, DecodeExtras& extras)
{
    quietLibraries();
    Demuxer demuxer;
    demuxer.memory.data = in;
    constexpr int kBuffer = 64 * 1024;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBuffer));
    if (!buffer)
        throw std::bad_alloc();
    demuxer.io = avio_alloc_context(buffer, kBuffer, 0, &demuxer.memory, readMemory, nullptr, seekMemory);
    if (!demuxer.io) {
        // The I/O context was not created, so the buffer has no other owner.
        av_free(buffer);
        throw std::bad_alloc();
    }
    demuxer.format = avformat_alloc_context();
    if (!demuxer.format)
        throw std::bad_alloc();
    demuxer.format->pb = demuxer.io;
    // The flag marks pb as the caller's: closing the input leaves it for Demuxer's destructor to
    // free.
    demuxer.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary* options = openOptions();
    // On failure FFmpeg frees the context and nulls demuxer.format, which the destructor then
    // closes as null.
    const int rc = avformat_open_input(&demuxer.format, nullptr, nullptr, &options);
    av_dict_free(&options);
    if (rc < 0)
        return openFailure(rc);
    return still(demuxer, out, extras);
}

Status decodeVideoFile(const std::string& path, Image& out, DecodeExtras& extras)
{
    quietLibraries();
    Demuxer demuxer;
    AVDictionary* options = openOptions();
    // Here FFmpeg opens the path itself; io stays null, so only the format context is released.
    const int rc = avformat_open_input(&demuxer.format, path.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0)
        return openFailure(rc);
    return still(demuxer, out, extras);
}

} // namespace mw::codecs
