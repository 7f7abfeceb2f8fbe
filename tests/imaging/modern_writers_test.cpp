// The WebP, AVIF and JPEG XL writers, read back by the formats' own libraries (libwebp with its
// demuxer, libheif, libjxl's decoder): the pixels, the quality asked for, the colour profile and
// the camera data must come out as another program would see them.
#include "imaging/image.h"
#include "imaging/image_io.h"
#include "imaging/photo_metadata.h"
#include "support/icc_fixtures.h"

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>
#include <jxl/decode.h>
#include <libheif/heif.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace mw {
namespace {

using Bytes = std::vector<uint8_t>;

// What a reader that is not ours found in the file.
struct ReadBack {
    bool ok = false;
    Image image;
    Bytes icc, exif;  // exif: the TIFF block, without any offset or "Exif\0\0" prefix
    std::string xmp;
};

// Decodes the pixels with libwebp, then reopens the same bytes with the demuxer to fetch the
// metadata chunks.
ReadBack readWebp(const Bytes& file)
{
    ReadBack r;
    int w = 0, h = 0;
    uint8_t* rgba = WebPDecodeRGBA(file.data(), file.size(), &w, &h);
    if (!rgba)
        return r;
    WebPBitstreamFeatures features;
    WebPGetFeatures(file.data(), file.size(), &features);
    // Alpha comes from the bitstream features, so a picture coded without alpha reads back without
    // it even though it is decoded as RGBA.
    r.image = Image(w, h, features.has_alpha != 0);
    std::memcpy(r.image.data(), rgba, size_t(w) * size_t(h) * 4);
    WebPFree(rgba);
    const WebPData data{file.data(), file.size()};
    WebPDemuxer* demux = WebPDemux(&data);
    // Returns an empty buffer when the file has no chunk of that fourcc; index 1 asks for the
    // first such chunk.
    auto chunk = [demux](const char* fourcc) {
        WebPChunkIterator it;
        Bytes b;
        if (WebPDemuxGetChunk(demux, fourcc, 1, &it))
            b.assign(it.chunk.bytes, it.chunk.bytes + it.chunk.size);
        WebPDemuxReleaseChunkIterator(&it);
        return b;
    };
    r.icc = chunk("ICCP");
    r.exif = chunk("EXIF");
    // The XMP fourcc ends in a space.
    const Bytes xmp = chunk("XMP ");
    r.xmp.assign(xmp.begin(), xmp.end());
    WebPDemuxDelete(demux);
    r.ok = true;
    return r;
}

ReadBack readAvif(const Bytes& file)
{
    ReadBack r;
    heif_context* ctx = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* img = nullptr;
    // Reading without a copy keeps pointers into file, which stays alive until the context is
    // freed below.
    if (heif_context_read_from_memory_without_copy(ctx, file.data(), file.size(), nullptr).code == heif_error_Ok &&
        heif_context_get_primary_image_handle(ctx, &handle).code == heif_error_Ok &&
        heif_decode_image(handle, &img, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code ==
            heif_error_Ok) {
        const int w = heif_image_get_width(img, heif_channel_interleaved);
        const int h = heif_image_get_height(img, heif_channel_interleaved);
        int stride = 0;
        const uint8_t* p = heif_image_get_plane_readonly(img, heif_channel_interleaved, &stride);
        r.image = Image(w, h, heif_image_handle_has_alpha_channel(handle) != 0);
        // Rows are copied one at a time because libheif's stride can be wider than w × 4.
        for (int y = 0; y < h; ++y)
            std::memcpy(r.image.row(y), p + size_t(y) * size_t(stride), size_t(w) * 4);
        if (const size_t n = heif_image_handle_get_raw_color_profile_size(handle)) {
            r.icc.resize(n);
            heif_image_handle_get_raw_color_profile(handle, r.icc.data());
        }
        // Up to 8 metadata blocks are listed; any beyond that are not read.
        heif_item_id ids[8];
        const int count = heif_image_handle_get_list_of_metadata_block_IDs(handle, nullptr, ids, 8);
        for (int i = 0; i < count; ++i) {
            Bytes block(heif_image_handle_get_metadata_size(handle, ids[i]));
            heif_image_handle_get_metadata(handle, ids[i], block.data());
            const std::string type = heif_image_handle_get_metadata_type(handle, ids[i]);
            if (type == "Exif" && block.size() > 4) {
                // A HEIF Exif block starts with a 4-byte big-endian count of bytes to skip before
                // the TIFF header. With a count of 0, the TIFF block starts at byte 4.
                const uint32_t offset = uint32_t(block[0]) << 24 | uint32_t(block[1]) << 16 | uint32_t(block[2]) << 8 | block[3];
                if (4 + size_t(offset) < block.size())
                    r.exif.assign(block.begin() + 4 + offset, block.end());
            } else if (type == "mime") {
                r.xmp.assign(block.begin(), block.end());
            }
        }
        r.ok = true;
    }
    if (img)
        heif_image_release(img);
    if (handle)
        heif_image_handle_release(handle);
    heif_context_free(ctx);
    return r;
}

ReadBack readJxl(const Bytes& file)
{
    ReadBack r;
    JxlDecoder* dec = JxlDecoderCreate(nullptr);
    // Decoding is driven by these events in the loop below; box events deliver the metadata.
    JxlDecoderSubscribeEvents(dec, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE | JXL_DEC_BOX);
    // Compressed boxes are returned decompressed, so their content can be parsed directly.
    JxlDecoderSetDecompressBoxes(dec, JXL_TRUE);
    JxlDecoderSetInput(dec, file.data(), file.size());
    // The whole file is given at once, so a request for more input means the file is cut short,
    // and the loop gives up.
    JxlDecoderCloseInput(dec);
    const JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    JxlBasicInfo info{};
    std::string box;
    // Each box is collected into a 64 KiB buffer.
    Bytes boxData(1 << 16);
    Bytes* boxTarget = nullptr;
    std::string boxXmp;
    // Closes the box being collected. The count returned by the release call is the unused tail,
    // which is trimmed off before the content is stored by box type.
    auto finishBox = [&]() {
        if (!boxTarget && box.empty())
            return;
        const size_t left = JxlDecoderReleaseBoxBuffer(dec);
        boxData.resize(boxData.size() - left);
        // The first 4 bytes of a JPEG XL Exif box hold the TIFF header offset; they are dropped
        // here and the block is taken to start right after them.
        if (box == "Exif" && boxData.size() > 4)
            r.exif.assign(boxData.begin() + 4, boxData.end());
        else if (box == "xml ")
            r.xmp.assign(boxData.begin(), boxData.end());
        box.clear();
        boxTarget = nullptr;
    };
    for (;;) {
        const JxlDecoderStatus st = JxlDecoderProcessInput(dec);
        if (st == JXL_DEC_ERROR || st == JXL_DEC_NEED_MORE_INPUT)
            break;
        if (st == JXL_DEC_SUCCESS) {
            finishBox();
            // Success counts only if basic info arrived and an image was allocated for the pixels.
            r.ok = !r.image.isEmpty();
            break;
        }
        if (st == JXL_DEC_BASIC_INFO) {
            JxlDecoderGetBasicInfo(dec, &info);
            // The image is allocated as soon as the size is known, so the later output-buffer
            // request can point straight into it.
            r.image = Image(int(info.xsize), int(info.ysize), info.alpha_bits > 0);
        } else if (st == JXL_DEC_COLOR_ENCODING) {
            size_t n = 0;
            // The profile of the original colour encoding is read, not the one for the output
            // format.
            if (JxlDecoderGetICCProfileSize(dec, &format, JXL_COLOR_PROFILE_TARGET_ORIGINAL, &n) == JXL_DEC_SUCCESS) {
                r.icc.resize(n);
                JxlDecoderGetColorAsICCProfile(dec, &format, JXL_COLOR_PROFILE_TARGET_ORIGINAL, r.icc.data(), n);
            }
        } else if (st == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
            JxlDecoderSetImageOutBuffer(dec, &format, r.image.data(), r.image.byteCount());
        } else if (st == JXL_DEC_BOX) {
            finishBox();
            JxlBoxType type;
            // JXL_TRUE asks for the decompressed type, so a compressed box reports the type of the
            // box it wraps.
            JxlDecoderGetBoxType(dec, type, JXL_TRUE);
            box.assign(type, 4);
            // Each box gets a fresh full-size zeroed buffer, because finishBox shrank the previous
            // one.
            boxData.assign(1 << 16, 0);
            boxTarget = &boxData;
            JxlDecoderSetBoxBuffer(dec, boxData.data(), boxData.size());
        }
    }
    JxlDecoderDestroy(dec);
    return r;
}

// A photo with smooth colour and a sharp edge, the kind lossy coders are tuned for.
Image photo(bool alpha)
{
    // Red runs 40 to 230 across the width, green 20 to 209 down the height, and blue jumps from
    // 200 to 60 at column 48. With alpha, it runs from 80 at the top to 206 at the bottom.
    Image img(96, 64, alpha);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, Rgba{uint8_t(x * 2 + 40), uint8_t(y * 3 + 20), uint8_t(x < 48 ? 200 : 60),
                                    uint8_t(alpha ? 80 + y * 2 : 255)});
    return img;
}

PhotoMetadata cameraData()
{
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = "Testmaker";
    exif["Exif.Image.Orientation"] = uint16_t(6);
    exif["Exif.Photo.DateTimeOriginal"] = "2024:05:06 07:08:09";
    Exiv2::Blob blob;
    // encode gives a bare big-endian TIFF block, the same form ReadBack.exif uses.
    Exiv2::ExifParser::encode(blob, Exiv2::bigEndian, exif);
    PhotoMetadata md;
    md.exif.assign(blob.begin(), blob.end());
    Exiv2::XmpData xmp;
    xmp["Xmp.dc.creator"] = "A. Photographer";
    Exiv2::XmpParser::encode(md.xmp, xmp);
    md.icc = mwtest::displayP3Profile();
    return md;
}

// Mean absolute difference per byte over all four channels. A size mismatch returns 1e9 so every
// threshold comparison fails.
double meanDifference(const Image& a, const Image& b)
{
    if (a.width() != b.width() || a.height() != b.height())
        return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.byteCount(); ++i)
        sum += std::abs(int(a.data()[i]) - int(b.data()[i]));
    return sum / double(a.byteCount());
}

struct WriterCase {
    const char* ext;
    ReadBack (*read)(const Bytes&);
};
// Lets gtest print a case by its extension instead of raw bytes.
void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.ext; }

class ModernWriterTest : public ::testing::TestWithParam<WriterCase> {};

TEST_P(ModernWriterTest, LossyFollowsTheQualityAndLosslessKeepsEveryPixel)
{
    const WriterCase c = GetParam();
    for (bool alpha : {false, true}) {
        const Image source = photo(alpha);
        WriteOptions high, low, exact;
        // The jpegQuality field sets the lossy quality for these formats too.
        high.jpegQuality = 90;
        low.jpegQuality = 20;
        exact.lossless = true;
        Bytes highFile, lowFile, exactFile;
        ASSERT_TRUE(encodeImage(source, c.ext, highFile, high));
        ASSERT_TRUE(encodeImage(source, c.ext, lowFile, low));
        ASSERT_TRUE(encodeImage(source, c.ext, exactFile, exact));
        const ReadBack h = c.read(highFile), l = c.read(lowFile), e = c.read(exactFile);
        ASSERT_TRUE(h.ok && l.ok && e.ok) << c.ext << (alpha ? " with alpha" : "");
        EXPECT_EQ(h.image.hasAlpha(), alpha);
        // Less than 3 levels per channel on average at quality 90.
        EXPECT_LT(meanDifference(h.image, source), 3.0) << c.ext << ": quality 90 looks like the photo";
        EXPECT_LT(lowFile.size(), highFile.size()) << c.ext << ": a lower quality makes a smaller file";
        EXPECT_GT(meanDifference(l.image, source), meanDifference(h.image, source)) << c.ext;
        // Lossless must match byte for byte, alpha included.
        EXPECT_TRUE(e.image == source) << c.ext << (alpha ? " with alpha" : "") << ": lossless changed pixels ("
                                       << meanDifference(e.image, source) << " on average)";
    }
}

TEST_P(ModernWriterTest, KeepsTheProfileAndTheCameraDataMadeTrueOfThePicture)
{
    const WriterCase c = GetParam();
    const PhotoMetadata md = cameraData();
    WriteOptions options;
    options.metadata = &md;
    Bytes file;
    ASSERT_TRUE(encodeImage(photo(false), c.ext, file, options));
    const ReadBack r = c.read(file);
    ASSERT_TRUE(r.ok);
    // The profile may come back rewritten (JPEG XL stores a known space by its description): it
    // must still mean the same colours.
    ASSERT_FALSE(r.icc.empty()) << c.ext << ": the colour profile";
    // Four opaque samples (red, green, blue and one mixed colour) are converted through both
    // profiles. Agreement within 1 level shows that the profile read back describes the same
    // colours even if it was rewritten.
    std::vector<uint8_t> ours = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 200, 120, 40, 255};
    std::vector<uint8_t> theirs = ours;
    mwtest::profileToSrgb(md.icc, ours.data(), 4);
    mwtest::profileToSrgb(r.icc, theirs.data(), 4);
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_NEAR(theirs[i], ours[i], 1) << c.ext << ": sample " << i / 4 << " through the profile read back";

    ASSERT_FALSE(r.exif.empty()) << c.ext << ": EXIF";
    Exiv2::ExifData exif;
    Exiv2::ExifParser::decode(exif, r.exif.data(), uint32_t(r.exif.size()));
    EXPECT_EQ(exif["Exif.Image.Make"].toString(), "Testmaker");
    EXPECT_EQ(exif["Exif.Photo.DateTimeOriginal"].toString(), "2024:05:06 07:08:09");
    // The source orientation 6 must come back as 1. PixelXDimension, never set in cameraData, must
    // equal the 96-pixel width of the picture written.
    EXPECT_EQ(exif["Exif.Image.Orientation"].toLong(), 1) << "the pixels are stored upright";
    EXPECT_EQ(exif["Exif.Photo.PixelXDimension"].toLong(), 96);

    Exiv2::XmpData xmp;
    // Exiv2's XMP decode returns 0 on success.
    ASSERT_EQ(Exiv2::XmpParser::decode(xmp, r.xmp), 0) << c.ext << ": XMP";
    EXPECT_NE(xmp["Xmp.dc.creator"].toString().find("A. Photographer"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Writers, ModernWriterTest,
                         ::testing::Values(WriterCase{"webp", readWebp}, WriterCase{"avif", readAvif},
                                           WriterCase{"jxl", readJxl}),
                         [](const auto& info) { return std::string(info.param.ext); });

TEST(ModernWriterTest, WebpRefusesWhatTheFormatCannotHoldWithAReason)
{
    Bytes file;
    const Status st = encodeImage(Image(16384, 1), "webp", file);
    ASSERT_FALSE(st);
    // The refusal must name 16383, the largest width the test expects WebP to accept, since 16384
    // is refused.
    EXPECT_NE(st.reason().find("16383"), std::string::npos) << st.reason();
}

} // namespace
} // namespace mw
