/*
 * Builds small media files through libavformat and libavcodec. makeVideo picks a muxer from the
 * file name and opens an MPEG-4 encoder. It fills each YUV 4:2:0 frame with flat planes, sends the
 * frame to the encoder and writes every packet it yields, then flushes the encoder and writes the
 * trailer. makeSoundOnly sets the stream parameters by hand and muxes one PCM packet with no
 * encoder. Both functions close the file and free the muxer after any failed step, and return
 * whether every checked step succeeded.
 */
#pragma once
// Short videos made with FFmpeg's own libraries: MPEG-4 pictures of flat colours at 10 frames a
// second in the container the file name asks for, with an optional pixel aspect and display
// turn; and a sound-only file.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
}

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace mwtest {

struct VideoSpec {
    int width = 64, height = 48;
    int frames = 15;
    int blackFrames = 0;                // the first frames are black
    uint8_t y = 150, u = 90, v = 200;  // the colour of the others (YCbCr)
    int aspectNum = 1, aspectDen = 1;   // pixel aspect
    // A non-zero value adds a display-matrix entry to the stream; zero writes none.
    int rotation = 0;                   // display matrix, degrees anticlockwise
};

// Writes `path` (its extension chooses the container); false when FFmpeg refused.
inline bool makeVideo(const std::string& path, const VideoSpec& s)
{
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, nullptr, path.c_str()) < 0)
        return false;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVStream* stream = avformat_new_stream(out, nullptr);
    AVCodecContext* enc = avcodec_alloc_context3(codec);
    enc->width = s.width;
    enc->height = s.height;
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick per frame, since frame i gets pts i: the default 15 frames last 1.5 seconds.
    enc->time_base = AVRational{1, 10};
    enc->framerate = AVRational{10, 1};
    // At most five frames between keyframes, so the default 15 frames hold several seek points.
    enc->gop_size = 5;
    enc->sample_aspect_ratio = AVRational{s.aspectNum, s.aspectDen};
    enc->bit_rate = 400000;
    // Containers that keep codec setup in their header need the encoder to put it in extradata,
    // and that has to be asked for before avcodec_open2.
    if (out->oformat->flags & AVFMT_GLOBALHEADER)
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    bool ok = avcodec_open2(enc, codec, nullptr) >= 0;
    // Done after opening, so the stream parameters get the extradata the opened encoder produced.
    ok = ok && avcodec_parameters_from_context(stream->codecpar, enc) >= 0;
    stream->time_base = enc->time_base;
    stream->sample_aspect_ratio = enc->sample_aspect_ratio;
    if (ok && s.rotation) {
        // Nine 32-bit entries make the 3x3 display matrix.
        auto* matrix = reinterpret_cast<int32_t*>(av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * 4));
        av_display_rotation_set(matrix, s.rotation);
    }
    ok = ok && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0;
    ok = ok && avformat_write_header(out, nullptr) >= 0;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    frame->format = enc->pix_fmt;
    frame->width = s.width;
    frame->height = s.height;
    ok = ok && av_frame_get_buffer(frame, 0) >= 0;
    auto drain = [&]() {
        while (avcodec_receive_packet(enc, packet) == 0) {
            // avformat_write_header may replace the stream time base, so each timestamp is moved
            // from the encoder's 1/10 ticks to whatever the stream ended up with.
            av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
            packet->stream_index = stream->index;
            av_interleaved_write_frame(out, packet);
        }
    };
    for (int i = 0; ok && i < s.frames; ++i) {
        // The encoder may still hold the previous frame's buffer, so the frame gets a buffer of
        // its own before it is overwritten.
        av_frame_make_writable(frame);
        const bool black = i < s.blackFrames;
        for (int p = 0; p < 3; ++p) {
            // Chroma planes have half the rows: 48 luma rows give 24.
            const int h = p ? s.height / 2 : s.height;
            // Black is Y 16 with both chroma planes at 128, the limited-range values; plane 1 is
            // Cb and plane 2 is Cr.
            const uint8_t value = p == 0 ? (black ? 16 : s.y) : black ? 128 : p == 1 ? s.u : s.v;
            // Filled row by row, because linesize can be wider than the visible width.
            for (int row = 0; row < h; ++row)
                std::memset(frame->data[p] + row * frame->linesize[p], value, size_t(p ? s.width / 2 : s.width));
        }
        frame->pts = i;
        ok = avcodec_send_frame(enc, frame) >= 0;
        drain();
    }
    if (ok) {
        // A null frame puts the encoder into draining mode, so the packets it still holds come out
        // before the trailer.
        avcodec_send_frame(enc, nullptr);
        drain();
        ok = av_write_trailer(out) >= 0;
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&enc);
    // pb stays null when avio_open was skipped or failed.
    if (out->pb)
        avio_closep(&out->pb);
    avformat_free_context(out);
    return ok;
}

// A tenth of a second of silence and no picture, in the container the file name asks for.
inline bool makeSoundOnly(const std::string& path)
{
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, nullptr, path.c_str()) < 0)
        return false;
    AVStream* stream = avformat_new_stream(out, nullptr);
    stream->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    stream->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
    stream->codecpar->sample_rate = 8000;
    av_channel_layout_default(&stream->codecpar->ch_layout, 1);
    stream->codecpar->bits_per_coded_sample = 16;
    stream->time_base = AVRational{1, 8000};
    bool ok = avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
    if (ok) {
        AVPacket* packet = av_packet_alloc();
        // 800 mono 16-bit samples take 1600 bytes, which is 0.1 s at 8000 Hz; hence a duration of
        // 800 in the 1/8000 time base.
        av_new_packet(packet, 1600);
        std::memset(packet->data, 0, 1600);
        packet->stream_index = 0;
        packet->pts = packet->dts = 0;
        packet->duration = 800;
        ok = av_interleaved_write_frame(out, packet) >= 0 && av_write_trailer(out) >= 0;
        av_packet_free(&packet);
    }
    if (out->pb)
        avio_closep(&out->pb);
    avformat_free_context(out);
    return ok;
}

} // namespace mwtest
