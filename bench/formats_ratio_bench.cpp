// The newer formats against their libraries used directly with the same settings, as ratios of
// medians of interleaved runs in one process:
//   raw open        decodeImage of a 24 MP DNG      / LibRaw open, unpack, process, image
//   raw preview     decodeImage asking 256 x 256    / decoding the embedded JPEG alone
//   WebP save       encodeImage at quality 90       / libwebp at quality 90, multi-threaded (cwebp -q 90 -mt)
//   AVIF save       encodeImage at quality 90       / libheif + AV1 at quality 90 (smaller picture: AV1 is slow)
// Usage: mw_formats_bench [pairs, default 5]
#include "imaging/image.h"
#include "imaging/image_io.h"
#include "support/dng_fixtures.h"

#include <libheif/heif.h>
#include <libraw/libraw.h>
#include <webp/encode.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

double seconds(const std::function<void()>& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Runs ours and reference alternately, pairs times each, so a change in machine load during the
// run touches both sides alike. Each list is sorted and its middle element taken: with 5 pairs the
// median is index 2, and with an even count such as 4 it is also index 2, the upper of the two
// middle values. The printed ratio is ours divided by reference, so below 1 means ours is faster.
// pairs must be at least 1.
void ratio(const char* name, int pairs, const std::function<void()>& ours, const std::function<void()>& reference)
{
    std::vector<double> a, b;
    for (int i = 0; i < pairs; ++i) {
        a.push_back(seconds(ours));
        b.push_back(seconds(reference));
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    const double ma = a[a.size() / 2], mb = b[b.size() / 2];
    std::printf("%-12s ours %8.1f ms   reference %8.1f ms   ratio %.2f\n", name, ma * 1e3, mb * 1e3, ma / mb);
}

// Synthetic RGB picture: red ramps across, green ramps down, blue lies in 96..159 in an XOR
// pattern. For example, with w 6000 and x 3000, red is 3000 * 255 / 6000 = 127. The fourth byte of
// each pixel is not written here.
mw::Image photo(int w, int h)
{
    mw::Image img(w, h);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = img.row(y);
        for (int x = 0; x < w; ++x) {
            row[x * 4] = uint8_t((x * 255) / w);
            row[x * 4 + 1] = uint8_t((y * 255) / h);
            row[x * 4 + 2] = uint8_t(((x ^ y) & 63) + 96);
        }
    }
    return img;
}

} // namespace

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is not a number, and max turns that into 1 pair.
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    // A 24 MP DNG built in memory with a 1600 x 1066 embedded preview, which the preview case
    // below checks against.
    mwtest::DngSpec spec;
    spec.width = 6000;
    spec.height = 4000;
    spec.previewWidth = 1600;
    spec.previewHeight = 1066;
    const std::vector<uint8_t> dng = mwtest::makeDng(spec);
    ratio("raw open", pairs,
          [&] {
              mw::Image img;
              if (!mw::decodeImage(dng, "dng", img))
                  std::abort();
          },
          [&] {
              // LibRaw set up with camera white balance, sRGB output and 8 bits per sample.
              auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
              raw->imgdata.params.use_camera_wb = 1;
              raw->imgdata.params.output_color = 1;
              raw->imgdata.params.output_bps = 8;
              int rc = raw->open_buffer(const_cast<uint8_t*>(dng.data()), dng.size());
              // Each step runs only while rc is still 0, so the first nonzero error code is kept
              // and no memory image is made.
              rc = rc ? rc : raw->unpack();
              rc = rc ? rc : raw->dcraw_process();
              libraw_processed_image_t* out = rc ? nullptr : raw->dcraw_make_mem_image(&rc);
              if (!out)
                  std::abort();
              // The memory image is freed inside the timed call, just as ours releases its image
              // at the end of its lambda.
              LibRaw::dcraw_clear_mem(out);
          });

    // The embedded JPEG is copied out once, untimed, so the reference case times only its
    // decoding.
    std::vector<uint8_t> previewJpeg;
    {
        auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
        if (raw->open_buffer(const_cast<uint8_t*>(dng.data()), dng.size()) || raw->unpack_thumb())
            std::abort();
        const auto& t = raw->imgdata.thumbnail;
        previewJpeg.assign(reinterpret_cast<const uint8_t*>(t.thumb), reinterpret_cast<const uint8_t*>(t.thumb) + t.tlength);
    }
    mw::ReadOptions small;
    // The DNG case aborts if its result is wider than the 1600-pixel preview, so this figure fails
    // instead of quietly timing a full raw decode.
    small.decodeAtLeastWidth = small.decodeAtLeastHeight = 256;
    // Four times as many pairs as the other cases: with pairs 5 there are 20 runs of each.
    ratio("raw preview", pairs * 4,
          [&] {
              mw::Image img;
              if (!mw::decodeImage(dng, "dng", img, small) || img.width() > 1600)
                  std::abort();
          },
          [&] {
              mw::Image img;
              if (!mw::decodeImage(previewJpeg, "jpg", img, small))
                  std::abort();
          });

    const mw::Image big = photo(6000, 4000);
    ratio("WebP save", pairs,
          [&] {
              std::vector<uint8_t> out;
              if (!mw::encodeImage(big, "webp", out))
                  std::abort();
          },
          [&] {
              // thread_level 1 turns on libwebp's multi-threaded encoding, matching cwebp -q 90
              // -mt.
              WebPConfig config;
              WebPConfigInit(&config);
              config.quality = 90;
              config.thread_level = 1;
              WebPPicture pic;
              WebPPictureInit(&pic);
              pic.width = big.width();
              pic.height = big.height();
              // RGBX import reads 4 bytes per pixel and ignores the fourth, stepping rows by the
              // image's stride.
              WebPPictureImportRGBX(&pic, big.data(), int(big.stride()));
              WebPMemoryWriter w;
              WebPMemoryWriterInit(&w);
              // The memory writer collects the encoded bytes; WebPMemoryWriterClear frees them and
              // WebPPictureFree frees the imported picture.
              pic.writer = WebPMemoryWrite;
              pic.custom_ptr = &w;
              if (!WebPEncode(&config, &pic))
                  std::abort();
              WebPMemoryWriterClear(&w);
              WebPPictureFree(&pic);
          });

    const mw::Image medium = photo(1500, 1000);
    // Half the pairs, but at least 1: with pairs 5 there are 2 runs of each, and the median is
    // index 1.
    ratio("AVIF save", std::max(1, pairs / 2),
          [&] {
              std::vector<uint8_t> out;
              if (!mw::encodeImage(medium, "avif", out))
                  std::abort();
          },
          [&] {
              heif_context* ctx = heif_context_alloc();
              heif_encoder* enc = nullptr;
              heif_context_get_encoder_for_format(ctx, heif_compression_AV1, &enc);
              heif_encoder_set_lossy_quality(enc, 90);
              heif_image* img = nullptr;
              heif_image_create(medium.width(), medium.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &img);
              heif_image_add_plane(img, heif_channel_interleaved, medium.width(), medium.height(), 8);
              int stride = 0;
              uint8_t* p = heif_image_get_plane(img, heif_channel_interleaved, &stride);
              // Copies the first 3 bytes of each 4-byte pixel into heif's plane. Rows are
              // addressed by heif's stride, which can be wider than width * 3.
              for (int y = 0; y < medium.height(); ++y)
                  for (int x = 0; x < medium.width(); ++x)
                      std::copy_n(medium.row(y) + x * 4, 3, p + size_t(y) * size_t(stride) + size_t(x) * 3);
              heif_context_encode_image(ctx, img, enc, nullptr, nullptr);
              // The callback drops the bytes and reports success, so the write step is timed
              // without storing the file anywhere.
              heif_writer writer{1, [](heif_context*, const void*, size_t, void*) {
                                     return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
                                 }};
              heif_context_write(ctx, &writer, nullptr);
              heif_image_release(img);
              heif_encoder_release(enc);
              heif_context_free(ctx);
          });
    return 0;
}
