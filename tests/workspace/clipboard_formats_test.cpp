#include "workspace/clipboard_formats.h"
#include "workspace/output.h"
#include "workspace/qimage_convert.h"

#include "imaging/image_io.h"
#include "support/photo_fixtures.h"

#include <QColorSpace>
#include <QImage>
#include <QMimeData>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include <unistd.h>

namespace mw {
namespace {

using mwtest::positionImage;

QByteArray pngBytes(const Image& image)
{
    std::vector<uint8_t> out;
    EXPECT_TRUE(encodeImage(image, "png", out).isOk());
    return QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(out.size()));
}

// Which picture a paste takes when the data offers several (each tagged differently).
struct PasteCase {
    const char* name;
    bool raw;        // a valid raw payload, tag 1
    bool rawBroken;  // a raw entry holding garbage
    bool png;        // tag 2
    bool image;      // tag 3
    int expectedTag; // 0: nothing to paste
};

class PastePreferenceTest : public ::testing::TestWithParam<PasteCase> {};

TEST_P(PastePreferenceTest, TakesTheFirstUsableFormat)
{
    const PasteCase c = GetParam();
    QMimeData data;
    if (c.raw)
        data.setData(kRawImageMimeType, encodeRawImage(positionImage(5, 4, 1)));
    if (c.rawBroken)
        data.setData(kRawImageMimeType, QByteArray("MWRAW\0\1\0garbage", 15));
    if (c.png)
        data.setData(kPngMimeType, pngBytes(positionImage(6, 4, 2)));
    if (c.image)
        data.setImageData(toQImage(positionImage(7, 4, 3)));

    EXPECT_EQ(mimeOffersImage(&data), c.raw || c.rawBroken || c.png || c.image);
    const std::optional<Image> pasted = imageFromMimeData(&data);
    if (c.expectedTag == 0) {
        EXPECT_FALSE(pasted.has_value());
        return;
    }
    ASSERT_TRUE(pasted.has_value());
    EXPECT_EQ(pasted->pixel(4, 3), (Rgba{4, 3, uint8_t(c.expectedTag), 255}));
    EXPECT_EQ(pasted->width(), 4 + c.expectedTag);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, PastePreferenceTest,
    ::testing::Values(PasteCase{"all_three", true, false, true, true, 1},
                      PasteCase{"png_and_image", false, false, true, true, 2},
                      PasteCase{"only_png", false, false, true, false, 2},
                      PasteCase{"only_image", false, false, false, true, 3},
                      PasteCase{"broken_raw_falls_back", false, true, true, true, 2},
                      PasteCase{"broken_raw_alone", false, true, false, false, 0},
                      PasteCase{"nothing", false, false, false, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RawFormatTest, RoundTripKeepsPixelsAndAlpha)
{
    Image img = positionImage(9, 7, 4, true, 77);
    img.setPixel(8, 6, Rgba{1, 2, 3, 0});
    const std::optional<Image> back = decodeRawImage(encodeRawImage(img));
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(back->hasAlpha());
    EXPECT_EQ(*back, img);
}

// Every malformed payload is refused before anything is allocated from its header.
TEST(RawFormatTest, MalformedPayloadsAreRefused)
{
    const QByteArray good = encodeRawImage(positionImage(3, 2));
    auto with = [&](int offset, QByteArray bytes) {
        QByteArray p = good;
        p.replace(offset, bytes.size(), bytes);
        return p;
    };
    const QByteArray cases[] = {
        QByteArray(),
        good.left(10),                                   // header cut short
        good.left(good.size() - 1),                      // last pixel byte missing
        good + QByteArray(1, '\0'),                      // trailing byte
        with(0, QByteArray("XXRAW")),                    // wrong magic
        with(6, QByteArray("\x02\x00", 2)),              // unknown version
        with(8, QByteArray("\x02\x00", 2)),              // unknown flag
        with(12, QByteArray("\x00\x00\x00\x00", 4)),     // zero width
        with(12, QByteArray("\xff\xff\x00\x00", 4)) + QByteArray(1, 0),  // 65535 wide, wrong length
        with(12, QByteArray("\xff\xff\xff\x7f", 4)),     // absurd width
        with(16, QByteArray("\x00\x00\x01\x00", 4)),     // 65536 high
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_FALSE(decodeRawImage(cases[i]).has_value()) << "case " << i;
}

TEST(RawFormatTest, PayloadWithoutAlphaFlagIsOpaque)
{
    QByteArray p = encodeRawImage(positionImage(2, 2, 1, true, 10));
    p[8] = 0;  // clear the alpha flag, leaving the stray alpha bytes
    const std::optional<Image> back = decodeRawImage(p);
    ASSERT_TRUE(back.has_value());
    EXPECT_FALSE(back->hasAlpha());
    EXPECT_EQ(back->pixel(1, 1).a, 255);
}

// What Copy hands out is the flattened result; pasting it back gives exactly that picture,
// with no alpha channel, whichever of the offered formats is taken.
TEST(CopyPasteTest, PasteOfCopiedResultIsTheOutputImageWithoutAlpha)
{
    Image framed = positionImage(12, 8, 50, true, 255);
    framed.setPixel(0, 0, Rgba{200, 0, 0, 0});
    framed.setPixel(1, 0, Rgba{200, 0, 0, 128});
    const Image output = prepareFinalImage(framed, Color{0, 0, 255});
    ASSERT_FALSE(output.hasAlpha());

    const std::unique_ptr<QMimeData> copied(mimeDataForImage(output));
    EXPECT_TRUE(copied->hasImage());
    EXPECT_TRUE(copied->hasFormat(kRawImageMimeType));
    EXPECT_TRUE(copied->hasFormat(kPngMimeType));

    const std::optional<Image> pasted = imageFromMimeData(copied.get());
    ASSERT_TRUE(pasted.has_value());
    EXPECT_FALSE(pasted->hasAlpha());
    EXPECT_EQ(*pasted, output);
    EXPECT_EQ(pasted->pixel(0, 0), (Rgba{0, 0, 255, 255})) << "fully transparent shows the background";

    // The same picture comes through the other two formats too.
    for (const QString& keep : {kPngMimeType, QStringLiteral("application/x-qt-image")}) {
        QMimeData only;
        if (keep == kPngMimeType)
            only.setData(kPngMimeType, copied->data(kPngMimeType));
        else
            only.setImageData(copied->imageData());
        const std::optional<Image> p = imageFromMimeData(&only);
        ASSERT_TRUE(p.has_value()) << keep.toStdString();
        EXPECT_FALSE(p->hasAlpha());
        EXPECT_EQ(*p, output) << keep.toStdString();
    }
}

// A wide-gamut photo keeps its colour profile in what Copy offers to other programs: the image
// data and the PNG both carry it, read back here by Qt; a photo without one gets none.
TEST(CopyPasteTest, CopiedPictureCarriesThePhotosColourProfile)
{
    const Image output = positionImage(6, 4, 9, false, 255);
    const QByteArray p3 = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    ASSERT_FALSE(p3.isEmpty());
    PhotoMetadata metadata;
    metadata.icc.assign(p3.begin(), p3.end());

    const std::unique_ptr<QMimeData> copied(mimeDataForImage(output, metadata));
    const QImage asImage = qvariant_cast<QImage>(copied->imageData());
    EXPECT_EQ(asImage.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
    const QImage asPng = QImage::fromData(copied->data(kPngMimeType), "PNG");
    EXPECT_EQ(asPng.colorSpace(), QColorSpace(QColorSpace::DisplayP3));

    const std::unique_ptr<QMimeData> plain(mimeDataForImage(output));
    EXPECT_FALSE(qvariant_cast<QImage>(plain->imageData()).colorSpace().isValid());
}

// Memory the process holds now, from /proc (resident set size).
size_t residentBytes()
{
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    unsigned long pages = 0, resident = 0;
    const int read = std::fscanf(f, "%lu %lu", &pages, &resident);
    std::fclose(f);
    return read == 2 ? size_t(resident) * size_t(::sysconf(_SC_PAGESIZE)) : 0;
}

// Copy shares the picture and makes a format when it is asked for: a 48 MB picture put on the
// clipboard costs next to nothing more until a program reads a format from it.
TEST(CopyPasteTest, ACopyMakesNoFormatUntilOneIsAskedFor)
{
    auto picture = std::make_shared<Image>(4000, 3000, false, Rgba{10, 200, 30, 255});
    for (int y = 0; y < picture->height(); y += 97)
        picture->setPixel(y % 4000, y, Rgba{255, 0, 0, 255});
    const size_t before = residentBytes();
    ASSERT_GT(before, 0u);
    const std::unique_ptr<QMimeData> copied(mimeDataForImage(std::shared_ptr<const Image>(picture)));
    EXPECT_TRUE(copied->hasImage());
    EXPECT_EQ(copied->formats().size(), 3);
    const size_t after = residentBytes();
    EXPECT_LT(after, before + (size_t(8) << 20)) << "formats were made up front";
    EXPECT_EQ(picture.use_count(), 2) << "the picture was copied, not shared";
    // Each format still gives the picture when asked.
    const std::optional<Image> pasted = imageFromMimeData(copied.get());
    ASSERT_TRUE(pasted.has_value());
    EXPECT_EQ(*pasted, *picture);
    QMimeData only;
    only.setData(kPngMimeType, copied->data(kPngMimeType));
    const std::optional<Image> fromPng = imageFromMimeData(&only);
    ASSERT_TRUE(fromPng.has_value());
    EXPECT_EQ(*fromPng, *picture);
}

} // namespace
} // namespace mw
