// The largest frame an AV1 sequence header allows, read from streams the reference encoder
// writes: with no timing information, with an equal picture interval, and with a decoder
// model for every operating point, each of which changes the fields before the frame size.
#include "imaging/codecs/av1_picture_size.h"

#include <aom/aom_encoder.h>
#include <aom/aomcx.h>
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace mw::codecs {
namespace {

// One grey w x h frame encoded by libaom, its OBUs as the encoder gives them.
std::vector<uint8_t> encodeFrame(unsigned w, unsigned h, int timing)
{
    std::vector<uint8_t> stream;
    aom_codec_enc_cfg_t cfg;
    if (aom_codec_enc_config_default(aom_codec_av1_cx(), &cfg, AOM_USAGE_REALTIME) != AOM_CODEC_OK)
        return stream;
    cfg.g_w = w;
    cfg.g_h = h;
    cfg.g_timebase = {1, 30};
    aom_codec_ctx_t codec;
    if (aom_codec_enc_init(&codec, aom_codec_av1_cx(), &cfg, 0) != AOM_CODEC_OK)
        return stream;
    aom_codec_control(&codec, AOME_SET_CPUUSED, 9);
    aom_codec_control(&codec, AV1E_SET_TIMING_INFO_TYPE, timing);
    aom_image_t* frame = aom_img_alloc(nullptr, AOM_IMG_FMT_I420, w, h, 1);
    for (unsigned plane = 0; plane < 3; ++plane) {
        const unsigned rows = plane == 0 ? h : (h + 1) / 2;
        for (unsigned y = 0; y < rows; ++y)
            std::memset(frame->planes[plane] + size_t(y) * size_t(frame->stride[plane]), 128,
                        plane == 0 ? w : (w + 1) / 2);
    }
    for (aom_image_t* input : {frame, static_cast<aom_image_t*>(nullptr)}) {
        aom_codec_encode(&codec, input, 0, 1, 0);
        aom_codec_iter_t iter = nullptr;
        while (const aom_codec_cx_pkt_t* packet = aom_codec_get_cx_data(&codec, &iter))
            if (packet->kind == AOM_CODEC_CX_FRAME_PKT) {
                const auto* bytes = static_cast<const uint8_t*>(packet->data.frame.buf);
                stream.insert(stream.end(), bytes, bytes + packet->data.frame.sz);
            }
    }
    aom_img_free(frame);
    aom_codec_destroy(&codec);
    return stream;
}

TEST(Av1FrameSize, SequenceHeadersFromTheReferenceEncoderAreRead)
{
    const std::pair<unsigned, unsigned> sizes[] = {{32, 16}, {1000, 8}, {9, 700}};
    for (const int timing : {AOM_TIMING_UNSPECIFIED, AOM_TIMING_EQUAL, AOM_TIMING_DEC_MODEL})
        for (const auto& [w, h] : sizes) {
            SCOPED_TRACE(testing::Message() << "timing " << timing << ", " << w << " x " << h);
            const std::vector<uint8_t> stream = encodeFrame(w, h, timing);
            ASSERT_FALSE(stream.empty());
            const auto found = av1FrameSizes(stream);
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found.front(), (std::pair<uint64_t, uint64_t>{w, h}));
        }
}

TEST(Av1FrameSize, CutOffStreamsGiveOnlyTheHeadersTheyHold)
{
    const std::vector<uint8_t> stream = encodeFrame(32, 16, AOM_TIMING_DEC_MODEL);
    ASSERT_GT(stream.size(), 12u);
    // Cut inside the sequence header's size field or payload: nothing is read from it.
    for (size_t keep = 0; keep < 12; ++keep)
        EXPECT_TRUE(av1FrameSizes(std::span(stream).first(keep)).empty()) << keep;
}

} // namespace
} // namespace mw::codecs
