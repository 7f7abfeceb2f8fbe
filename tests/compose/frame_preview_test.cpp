// Previews against the full framing shrunk to the same size: every starter frame, on a usual,
// a tall, a wide and a tiny photo, at two scales.
#include "compose/frame_preview.h"
#include "compose/mat_preview.h"
#include "compose/framing.h"
#include "framelib/frame_library.h"
#include "framelib/inset_offsets.h"
#include "imaging/image_io.h"
#include "imaging/resample.h"
#include "imaging/status.h"

#include <QDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// The trailing slash lets later paths be joined by plain concatenation, as in kFrames + dpi + "/"
// + group and kFrames + "300dpi/Gilded/Antique_thumb.png".
const QString kFrames = QStringLiteral(MW_FRAMES_DIR "/");

// Every frame of both DPI sets of the starter library, as the frame paths the browser gives.
std::vector<std::string> starterFrames()
{
    // Walks each DPI folder, each group listed in it and each thumbnail of the group, turning
    // every thumbnail path into the frame path the browser would hand on; the order is whatever
    // the listing functions return.
    std::vector<std::string> frames;
    for (const char* dpi : mw::kDpiFolders)
        for (const QString& group : mw::listGroups(kFrames, QString::fromLatin1(dpi)))
            for (const QString& thumb : mw::listFrames(kFrames + dpi + "/" + group + "/"))
                frames.push_back(mw::frameFilePath(thumb).toStdString());
    return frames;
}

// Copies pixel by pixel and keeps the source's alpha flag; the caller must keep the rectangle
// inside img, since nothing here checks its bounds.
mw::Image crop(const mw::Image& img, int x0, int y0, int w, int h)
{
    mw::Image out(w, h, img.hasAlpha());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.setPixel(x, y, img.pixel(x0 + x, y0 + y));
    return out;
}

// The sample photo drawn with the library, cut or shrunk to each shape.
const mw::Image& photo(const std::string& shape)
{
    // Filled once on the first call and then shared by every case, so the sample is decoded only
    // once; photos.at throws std::out_of_range for a shape that is not one of the four keys.
    static std::map<std::string, mw::Image> photos;
    if (photos.empty()) {
        mw::Image sample;
        // The sample sits one level above the frames folder; a failed read throws, which fails
        // whichever case first asks for a photo.
        const mw::Status st = mw::readImage(std::string(MW_FRAMES_DIR) + "/../sample.jpg", sample);
        if (!st)
            throw mw::Error("sample.jpg: " + st.reason());
        photos["usual"] = sample;                                 // 1600 x 1067
        // Tall takes columns 500 to 919 at full height, wide takes rows 600 to 929 at full width,
        // and tiny is a Lanczos resample to 150 x 100.
        photos["tall"] = crop(sample, 500, 0, 420, sample.height());
        photos["wide"] = crop(sample, 0, 600, sample.width(), 330);
        photos["tiny"] = mw::resampleLanczos3(sample, 150, 100).value();
    }
    return photos.at(shape);
}

// What the user sees: the picture over the cell's white.
mw::Image flatten(const mw::Image& img)
{
    mw::Image out(img.width(), img.height(), false);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const mw::Rgba p = img.pixel(x, y);
            // Composites the channel over white with rounding: alpha 255 gives (255c + 127) / 255
            // = c exactly, and c = 0 at alpha 128 gives (32385 + 127) / 255 = 127.
            auto mix = [&](int c) { return uint8_t((c * p.a + 255 * (255 - p.a) + 127) / 255); };
            out.setPixel(x, y, mw::Rgba{mix(p.r), mix(p.g), mix(p.b), 255});
        }
    return out;
}

// PSNR over the pixels of `region` (or all with an empty one).
double psnr(const mw::Image& a, const mw::Image& b, mw::PixelRect region, bool inside)
{
    double sum = 0;
    long n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            // A pixel counts when the region is empty or when its membership matches inside, so
            // inside = true measures the region and false measures everything around it.
            if (!region.isEmpty() && region.contains(x, y) != inside)
                continue;
            const mw::Rgba p = a.pixel(x, y), q = b.pixel(x, y);
            for (int d : {p.r - q.r, p.g - q.g, p.b - q.b})
                sum += double(d) * d;
            // n counts colour channels, three per pixel, and alpha never enters the error.
            n += 3;
        }
    // With no pixels counted, the result is the same 99 that identical images get, so an empty
    // selection always passes.
    if (n == 0)
        return 99;
    const double mse = sum / double(n);
    // A 30 dB bar means a mean squared error of at most 65.025 per channel, because 65025 / 65.025
    // = 1000 and 10 * log10(1000) = 30.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

struct Case {
    std::string frame, shape;
    double scale;
    int boxW, boxH;
};

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    std::string name = QDir(QString::fromStdString(info.param.frame)).dirName().toStdString();
    const QString path = QString::fromStdString(info.param.frame);
    // Builds names such as d300_<frame>_usual_s25_154, where the DPI prefix separates frames of
    // the same name in the two sets and int(scale * 100) turns 0.25 into 25.
    name = (path.contains("300dpi") ? "d300_" : "d150_") + mw::frameName(path).toStdString() + "_" +
           info.param.shape + "_s" + std::to_string(int(info.param.scale * 100)) + "_" +
           std::to_string(info.param.boxW);
    return name;
}

class PreviewMatchesFullFraming : public ::testing::TestWithParam<Case> {};

TEST_P(PreviewMatchesFullFraming, FrameAndPhotoAgree)
{
    const Case& c = GetParam();
    const QString framePath = QString::fromStdString(c.frame);
    const mw::Image& full = photo(c.shape);
    // The insets are read once from a plain library for this frame's folder and name, and the same
    // values go to every framePreview call below.
    const mw::InsetOffsets insets = mw::readInsetOffsets(mw::FrameLibrary(), mw::folderOf(framePath), mw::frameName(framePath));

    mw::FramingRequest request;
    request.choice.framePath = framePath;
    request.choice.scale = c.scale;
    const mw::Result<mw::FramingResult> framing = mw::framePhoto(full, request);
    // When the full framing refuses the photo, there is no framed size to derive a piece factor
    // from, so pieces load at 1.0 and only the first nine characters of both reasons are compared.
    if (!framing) {
        // A photo the framing refuses (too small for the insets): the preview refuses it too.
        const mw::PreviewPieces pieces = mw::loadPreviewPieces(framePath, 1.0).value();
        EXPECT_EQ(mw::framePreview(mw::shrinkPhotoForPreviews(full, c.boxW, c.boxH).value(), pieces, c.scale, insets,
                                   c.boxW, c.boxH)
                      .reason()
                      .substr(0, 9),
                  framing.reason().substr(0, 9))
            << framing.reason();
        return;
    }
    const mw::Image& framed = framing->image;

    // The factor comes from the full photo's size and the box, and the pieces are loaded for it,
    // as the preview would load them.
    const double need = mw::previewPieceFactor(full.width(), full.height(), c.boxW, c.boxH);
    const mw::PreviewPieces pieces = mw::loadPreviewPieces(framePath, need).value();
    const mw::Image preview =
        mw::framePreview(mw::shrinkPhotoForPreviews(full, c.boxW, c.boxH).value(), pieces, c.scale, insets, c.boxW,
                         c.boxH)
            .value();

    // Fitted into the box, proportions kept (within a pixel of rounding).
    ASSERT_LE(preview.width(), c.boxW);
    ASSERT_LE(preview.height(), c.boxH);
    // One side must fill the box unless the full framing is already no wider than the box.
    ASSERT_TRUE(preview.width() == c.boxW || preview.height() == c.boxH || framed.width() <= c.boxW);
    // The tolerance allows about one pixel of rounding on each side: a 77 x 51 preview allows 2 /
    // 51, about 0.039.
    EXPECT_NEAR(double(preview.width()) / preview.height(), double(framed.width()) / framed.height(),
                2.0 / std::min(preview.width(), preview.height()));

    // Both images are flattened over white, so transparent shadow pixels are compared as they
    // would be shown.
    const mw::Image reference = flatten(mw::resampleLanczos3(framed, preview.width(), preview.height()).value());
    const mw::Image shown = flatten(preview);
    // The photo's inside: where neither the frame nor its shadow lies, shrunk to preview size.
    const double fx = double(preview.width()) / framed.width(), fy = double(preview.height()) / framed.height();
    const int frameW = std::max(pieces.stored[1].width, pieces.stored[4].width);
    const int frameH = std::max(pieces.stored[1].height, pieces.stored[2].height);
    // The frame's thickness is the thicker of the stored pieces, scaled, plus 12 full-size pixels
    // for the shadow, shrunk and rounded up, plus 2 pixels: 100 at scale 0.5 with fx 0.05 gives
    // ceil(62 * 0.05) + 2 = 6.
    const int bandX = int(std::ceil((frameW * c.scale + 12) * fx)) + 2;
    const int bandY = int(std::ceil((frameH * c.scale + 12) * fy)) + 2;
    const mw::PixelRect inside{bandX, bandY, preview.width() - bandX, preview.height() - bandY};

    const double whole = psnr(shown, reference, {}, true);
    const double frameBand = psnr(shown, reference, inside, false);
    EXPECT_GE(whole, 30.0) << "whole picture";
    EXPECT_GE(frameBand, 30.0) << "frame band";
    // On a preview small enough that the bands meet, the inside is empty and only the whole and
    // band measures apply.
    if (!inside.isEmpty()) {
        EXPECT_GE(psnr(shown, reference, inside, true), 30.0) << "photo inside the frame";
    }
}

std::vector<Case> cases()
{
    std::vector<Case> out;
    for (const std::string& frame : starterFrames()) {
        for (const char* shape : {"usual", "tall", "wide", "tiny"})
            out.push_back({frame, shape, 1.0, 77, 57});
        out.push_back({frame, "usual", 0.5, 77, 57});
        out.push_back({frame, "usual", 0.25, 154, 114});  // a cell on a screen of device pixel ratio 2
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(StarterLibrary, PreviewMatchesFullFraming, ::testing::ValuesIn(cases()), caseName);

TEST(PreviewMatchesFullFraming, TheLibraryIsThere)
{
    // Expects at least 24 frames per DPI set; the u suffix keeps the comparison with size()
    // unsigned.
    EXPECT_GE(starterFrames().size(), 2 * 24u);  // both DPI sets
}

// The comparison above tells frames apart: a preview at another scale than the full framing's
// fails it.
TEST(PreviewMatchesFullFraming, AnotherScaleDoesNotPass)
{
    // The full framing uses scale 1.0 while the preview uses 0.5, and the match must drop below 25
    // dB, under the 30 dB pass bar used above.
    const QString framePath = kFrames + "300dpi/Gilded/Antique_thumb.png";
    const mw::Image& full = photo("usual");
    const mw::InsetOffsets insets = mw::readInsetOffsets(mw::FrameLibrary(), mw::folderOf(framePath), mw::frameName(framePath));
    mw::FramingRequest request;
    request.choice.framePath = framePath;
    request.choice.scale = 1.0;
    const mw::Image framed = mw::framePhoto(full, request)->image;
    const mw::PreviewPieces pieces = mw::loadPreviewPieces(framePath, 1.0).value();
    const mw::Image preview =
        mw::framePreview(mw::shrinkPhotoForPreviews(full, 77, 57).value(), pieces, 0.5, insets, 77, 57).value();
    const mw::Image reference = flatten(mw::resampleLanczos3(framed, preview.width(), preview.height()).value());
    EXPECT_LT(psnr(flatten(preview), reference, {}, true), 25.0);
}

// With a mat, the preview (the small photo in a small copy of the card, framed without insets)
// shows what the full matted framing shows, for frames with and without insets, a double mat
// with a bottom weighting, at 100 % and 50 %.
TEST(PreviewMatchesFullFraming, WithAMat)
{
    mw::MatSpec mat;
    mat.width = {20, mw::MatLength::Unit::Millimetres};
    mat.innerReveal = {4, mw::MatLength::Unit::Millimetres};
    mat.bottomExtra = {8, mw::MatLength::Unit::Millimetres};
    mat.colour = {230, 220, 200};
    mat.innerColour = {120, 30, 40};
    for (const char* frame : {"300dpi/Gilded/Antique_thumb.png", "150dpi/Wood/Walnut_thumb.png",
                              "150dpi/Wood/Oak_thumb.png"}) {
        for (const double scale : {1.0, 0.5}) {
            SCOPED_TRACE(::testing::Message() << frame << " at " << scale);
            const QString framePath = kFrames + frame;
            // The DPI follows the folder prefix and goes into setDpi, so the full framing has a
            // print resolution at which to size the millimetre mat.
            const int dpi = QString(frame).startsWith("300") ? 300 : 150;
            const mw::Image& full = photo("usual");
            mw::FramingRequest request;
            request.choice.framePath = framePath;
            request.choice.scale = scale;
            request.choice.setDpi = dpi;
            request.choice.mat = mat;
            const mw::Image framed = mw::framePhoto(full, request)->image;

            const mw::InsetOffsets stored = mw::readInsetOffsets(mw::FrameLibrary(), mw::folderOf(framePath), mw::frameName(framePath));
            // The insets are scaled as the full framing scales them and given to the mat preview
            // as room, which is why framePreview is then called with zero insets.
            const mw::InsetOffsets room{mw::scaledInsetOffset(stored.left, scale),
                                        mw::scaledInsetOffset(stored.top, scale)};
            const mw::PreviewPhoto small = mw::shrinkPhotoForPreviews(full, 154, 114).value();
            const mw::PreviewPhoto matted =
                mw::mattedPreviewPhoto(small, mat, mw::printDotsPerInch(dpi, scale), room).value();
            // The small matted photo must have the full matted picture's pixel size, so the
            // preview's fit and proportions follow the full framing.
            EXPECT_EQ(matted.width, framed.width());
            EXPECT_EQ(matted.height, framed.height());
            const double need = mw::previewPieceFactor(matted.width, matted.height, 154, 114);
            const mw::PreviewPieces pieces = mw::loadPreviewPieces(framePath, need).value();
            const mw::Image preview =
                mw::framePreview(matted, pieces, scale, mw::InsetOffsets{0, 0}, 154, 114).value();
            const mw::Image reference =
                flatten(mw::resampleLanczos3(framed, preview.width(), preview.height()).value());
            // This single whole-picture measure uses a bar of 28 dB, not the 30 dB used without a
            // mat.
            EXPECT_GE(psnr(flatten(preview), reference, {}, true), 28.0);
        }
    }
}

} // namespace
