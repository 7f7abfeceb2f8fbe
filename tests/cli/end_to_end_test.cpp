// Runs the built mountwell-frame on a tiny library and photos, one test per option family.
#include "fixture.h"

#include "cli/json_report.h"
#include "imaging/image_io.h"
#include "imaging/photo_metadata.h"
#include "support/icc_fixtures.h"
#include "support/jpeg_fixtures.h"

#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>

namespace {

using mwtest::fs::path;

using mwtest::ToolRun;

// `prefix` runs in the shell first (limits for the tool's process); `input` is its stdin.
ToolRun runTool(const std::vector<std::string>& args, const std::string& prefix = "",
                const std::string& input = "/dev/null") {
    return mwtest::runProgram(MW_CLI_EXE, args, prefix, input);
}

mw::Image load(const path& p) {
    mw::Image img;
    const mw::Status st = mw::readImage(p.string(), img);
    EXPECT_TRUE(st.isOk()) << p << ": " << st.reason();
    return img;
}

bool near(mw::Rgba a, mw::Rgba b, int tol) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

class CliRun : public mwtest::CliFixture {
protected:
    std::vector<std::string> base() { return {"--library", library(), "--frame", "Tiny/box"}; }
    ToolRun frame(std::vector<std::string> extra) {
        auto args = base();
        args.insert(args.end(), extra.begin(), extra.end());
        return runTool(args);
    }
};

TEST_F(CliRun, FrameFormsGiveTheSameResult) {
    const std::string p = photo("p.png").string();
    const std::vector<std::string> forms = {"Tiny/box", (group / "box_thumb.jpg").string(),
                                            (group / "box_thumb.png").string()};
    mw::Image first;
    for (size_t i = 0; i < forms.size(); ++i) {
        const path out = dir / ("out" + std::to_string(i) + ".png");
        const ToolRun r = runTool({"--library", library(), "--frame", forms[i], "-o", out.string(), p});
        ASSERT_EQ(r.status, 0) << forms[i] << ": " << r.output;
        const mw::Image img = load(out);
        EXPECT_EQ(img.width(), 100);
        EXPECT_EQ(img.height(), 80);
        EXPECT_TRUE(near(img.pixel(3, 40), mwtest::kFrameBlue, 2));   // frame
        EXPECT_TRUE(near(img.pixel(50, 40), mwtest::kPhotoRed, 2));  // photo
        if (i == 0) first = img;
        else EXPECT_TRUE(img == first) << forms[i];
    }
}

TEST_F(CliRun, ScaleShrinksTheFramePieces) {
    const std::string p = photo("p.png").string();
    struct Case {
        const char* scale;
        bool blueAt7;  // the 10-pixel pieces become 5 wide at 50 %
    };
    for (const Case c : {Case{"100", true}, Case{"50", false}}) {
        const path out = dir / (std::string("s") + c.scale + ".png");
        const ToolRun r = frame({"--scale", c.scale, "-o", out.string(), p});
        ASSERT_EQ(r.status, 0) << r.output;
        const mw::Image img = load(out);
        ASSERT_EQ(img.width(), 100);
        const mw::Rgba px = img.pixel(7, 40);
        EXPECT_EQ(px.b > px.r, c.blueAt7) << c.scale << "%: " << int(px.r) << "," << int(px.b);
    }
}

TEST_F(CliRun, ShadowFallsOnTheChosenSideInTheChosenColour) {
    const std::string p = photo("p.png").string();
    struct Case {
        const char* position;
        int depth;
        int shadowX, clearX;  // columns beside the picture at mid height
    };
    // 100 x 80 with depth d becomes (120 + 2d) x (100 + 2d), the picture at (d + 10, d + 10).
    // The clear column is at least four blur radii away from the moved shadow's edge.
    const Case cases[] = {{"lower-right", 5, 117, 2}, {"upper-left", 5, 12, 127}, {"upper-right", 25, 157, 32},
                          {"lower-left", 25, 32, 157}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        const path out = dir / (std::string(c.position) + ".png");
        const ToolRun r = frame({"--shadow", c.position, "--depth", std::to_string(c.depth), "--shadow-color",
                             "#00FF00", "-o", out.string(), p});
        ASSERT_EQ(r.status, 0) << r.output;
        const mw::Image img = load(out);
        EXPECT_EQ(img.width(), 120 + 2 * c.depth);
        EXPECT_EQ(img.height(), 100 + 2 * c.depth);
        const int mid = img.height() / 2;
        const mw::Rgba shadow = img.pixel(c.shadowX, mid);
        EXPECT_EQ(shadow.g, 255);
        EXPECT_LT(shadow.r, 160) << "a green shadow over white";
        EXPECT_EQ(img.pixel(c.clearX, mid), (mw::Rgba{255, 255, 255, 255}));
    }
}

TEST_F(CliRun, BackgroundFillsTheTransparentBorder) {
    const std::string p = photo("p.png").string();
    for (const auto& [text, rgb] : {std::pair{"clFuchsia", mw::Rgba{255, 0, 255, 255}},
                                    std::pair{"#123456", mw::Rgba{0x12, 0x34, 0x56, 255}}}) {
        const path out = dir / "bg.png";
        const ToolRun r = frame({"--shadow", "lower-right", "--background", text, "-o", out.string(), p});
        ASSERT_EQ(r.status, 0) << r.output;
        const mw::Image img = load(out);
        EXPECT_FALSE(img.hasAlpha());
        EXPECT_EQ(img.pixel(0, 0), rgb) << text;
    }
}

TEST_F(CliRun, NoFlattenKeepsAlphaOnlyInFormatsThatHoldIt) {
    const std::string p = photo("p.png").string();
    const path out = dir / "keep.png";
    ToolRun r = frame({"--shadow", "lower-right", "--no-flatten", "-o", out.string(), p});
    ASSERT_EQ(r.status, 0) << r.output;
    const mw::Image img = load(out);
    EXPECT_TRUE(img.hasAlpha());
    EXPECT_EQ(img.pixel(0, 0).a, 0);
    EXPECT_EQ(img.pixel(60, 50).a, 255);

    r = frame({"--no-flatten", "-o", (dir / "keep.jpg").string(), p});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find(".png or .tif"), std::string::npos) << r.output;
    EXPECT_FALSE(mwtest::fs::exists(dir / "keep.jpg"));
}

TEST_F(CliRun, OutputFileFolderAndDefaultNames) {
    const std::string a = photo("a.png").string(), b = photo("b.png", 60, 50).string();
    // Default: beside the photo, as JPEG.
    ToolRun r = frame({a});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(load(dir / "a_framed.jpg").width(), 100);
    // Several photos into a folder that does not exist yet.
    r = frame({"-o", (dir / "out").string(), a, b});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(load(dir / "out" / "a_framed.jpg").width(), 100);
    EXPECT_EQ(load(dir / "out" / "b_framed.jpg").width(), 60);
    // One photo to a named file of another type.
    r = frame({"-o", (dir / "one.bmp").string(), b});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(load(dir / "one.bmp").height(), 50);
}

// Photos of one size share the frame's work in a batch; each still gets the very file it gets
// when framed alone, whatever the sizes, their order and the options.
TEST_F(CliRun, ABatchGivesEachPhotoTheFileItGetsAlone) {
    std::ofstream(group / "settings.ini") << "[transparent offsets]\noffsetLeft=6\noffsetTop=4\n";
    struct Case {
        const char* name;
        std::vector<std::string> options;
        const char* extension;
    };
    const Case cases[] = {{"flattened, with a shadow", {"--shadow", "lower-right", "--depth", "4"}, ".jpg"},
                          {"transparent, at half size", {"--no-flatten", "--scale", "50"}, ".png"}};
    const int sizes[][2] = {{100, 80}, {90, 120}, {100, 80}, {64, 64}, {90, 120}, {100, 80}};
    std::vector<std::string> photos;
    for (int i = 0; i < int(std::size(sizes)); ++i) {
        mw::Image img(sizes[i][0], sizes[i][1], false, mwtest::kPhotoRed);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, mw::Rgba{uint8_t(x * 7 + i * 31), uint8_t(y * 5), uint8_t((x + y) * 3), 255});
        photos.push_back((dir / ("p" + std::to_string(i) + ".png")).string());
        mwtest::writeOrFail(photos.back(), img);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const path batch = dir / "batch";
        mwtest::fs::remove_all(batch);
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"-j", "2", "-o", batch.string() + "/"});
        args.insert(args.end(), photos.begin(), photos.end());
        const ToolRun all = frame(args);
        ASSERT_EQ(all.status, 0) << all.output;
        for (size_t i = 0; i < photos.size(); ++i) {
            const path alone = dir / ("alone" + std::to_string(i) + c.extension);
            std::vector<std::string> one = c.options;
            one.insert(one.end(), {"-o", alone.string(), photos[i]});
            const ToolRun r = frame(one);
            ASSERT_EQ(r.status, 0) << r.output;
            EXPECT_EQ(mw::readFileBytes((batch / ("p" + std::to_string(i) + "_framed" + c.extension)).string()),
                      mw::readFileBytes(alone.string()))
                << "photo " << i;
        }
    }
}

TEST_F(CliRun, InputPhotoIsNeverOverwritten) {
    const path p = photo("p.png");
    const auto before = mw::readFileBytes(p.string());
    const ToolRun r = frame({"-o", p.string(), p.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("overwrite"), std::string::npos) << r.output;
    EXPECT_EQ(mw::readFileBytes(p.string()), before);
}

TEST_F(CliRun, BatchGoesOnPastABadPhoto) {
    const std::string a = photo("a.png").string(), c = photo("c.png").string();
    const std::string bad = garbage("bad.png").string();
    const std::string missing = (dir / "missing.jpg").string();
    // JPEG to JPEG goes row by row; a photo cut short is found out part way through.
    const std::string d = photo("d.jpg").string();
    const std::string cut = photo("cut.jpg", 300, 200).string();
    mwtest::fs::resize_file(cut, mwtest::fs::file_size(cut) / 2);
    const ToolRun r = frame({"-j", "2", "-o", (dir / "out").string(), a, bad, missing, c, d, cut});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_TRUE(mwtest::fs::exists(dir / "out" / "a_framed.jpg"));
    EXPECT_TRUE(mwtest::fs::exists(dir / "out" / "c_framed.jpg"));
    EXPECT_EQ(load(dir / "out" / "d_framed.jpg").width(), 100);
    EXPECT_FALSE(mwtest::fs::exists(dir / "out" / "bad_framed.jpg"));
    EXPECT_FALSE(mwtest::fs::exists(dir / "out" / "cut_framed.jpg"));
    EXPECT_NE(r.output.find(bad + ":"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(missing + ": Cannot open file"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(cut + ": cannot read the photo: JPEG: the data is truncated"), std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find(a + ":"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find(d + ":"), std::string::npos) << r.output;
    EXPECT_EQ(std::distance(mwtest::fs::directory_iterator(dir / "out"), mwtest::fs::directory_iterator{}), 3)
        << "only the three framed photos, no temporary files";
}

// A full disk, played by a file size limit with SIGXFSZ ignored: each write past the limit
// fails part way through the output. The photos whose results do not fit fail with the file
// system's reason and leave nothing behind; the others are written.
TEST_F(CliRun, AFullDiskFailsOnlyThePhotosThatDoNotFit) {
    mw::Image noise(1200, 900, false);
    uint32_t seed = 7;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            noise.setPixel(x, y, mw::Rgba{uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8), 255});
        }
    const path bigJpeg = dir / "big.jpg", bigPng = dir / "bigpng.png";
    mwtest::writeOrFail(bigJpeg, noise);
    mwtest::writeOrFail(bigPng, noise);
    const std::string small = photo("small.jpg").string(), smallPng = photo("smallpng.png").string();
    // 64 blocks: 32 or 64 KB, as the shell counts them; the small results take a few KB.
    const ToolRun r = runTool({"--library", library(), "--frame", "Tiny/box", "-j", "2", "-o", (dir / "out").string(),
                               small, bigJpeg.string(), smallPng, bigPng.string()},
                              "ulimit -f 64; trap '' XFSZ; ");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_EQ(load(dir / "out" / "small_framed.jpg").width(), 100);
    EXPECT_EQ(load(dir / "out" / "smallpng_framed.jpg").width(), 100);
    for (const char* big : {"big", "bigpng"}) {
        const path out = dir / "out" / (std::string(big) + "_framed.jpg");
        EXPECT_FALSE(mwtest::fs::exists(out));
        const std::string photoPath = (dir / big).string() + (big == std::string("big") ? ".jpg" : ".png");
        EXPECT_NE(r.output.find(photoPath + ": Cannot create file \"" + out.string() + "\". File too large"),
                  std::string::npos)
            << r.output;
    }
    EXPECT_EQ(std::distance(mwtest::fs::directory_iterator(dir / "out"), mwtest::fs::directory_iterator{}), 2)
        << "only the two small results, no temporary files";
}

// The umask belongs to the whole process: a batch of four workers must never change it, not
// even for a moment, or a file or folder made meanwhile by another worker comes out writable by
// everybody. Many tiny photos make the workers finish files at the same moments.
TEST_F(CliRun, ABatchOfFourWorkersMakesNothingWritableByOthers) {
    std::vector<std::string> args = {"--library", library(), "--frame", "Tiny/box", "-j", "4", "-o",
                                     (dir / "out" / "deeper").string()};
    mwtest::fs::create_directories(dir / "photos");
    for (int i = 0; i < 400; ++i) {
        const path p = dir / "photos" / ("p" + std::to_string(i) + ".png");
        mwtest::writeOrFail(p, mw::Image(30, 30, false, mwtest::kPhotoRed));
        args.push_back(p.string());
    }
    const ToolRun r = runTool(args, "umask 022; ");
    ASSERT_EQ(r.status, 0) << r.output;
    int files = 0;
    for (const path& made : {dir / "out", dir / "out" / "deeper"}) {
        EXPECT_EQ(mwtest::fs::status(made).permissions() & mwtest::fs::perms::all, mwtest::fs::perms(0755)) << made;
    }
    for (const auto& entry : mwtest::fs::directory_iterator(dir / "out" / "deeper")) {
        ++files;
        const auto mode = entry.status().permissions();
        EXPECT_EQ(mode & (mwtest::fs::perms::group_write | mwtest::fs::perms::others_write), mwtest::fs::perms::none)
            << entry.path() << " is writable by others";
    }
    EXPECT_EQ(files, 400);
}

// A PNG goes into its file as it is compressed: cut short by the disk, the old file stays as
// it was and no temporary file is left.
TEST_F(CliRun, APngCutShortByTheDiskLeavesTheOldFile) {
    mw::Image noise(1200, 900, false);
    uint32_t seed = 11;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            noise.setPixel(x, y, mw::Rgba{uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8), 255});
        }
    const path big = dir / "big.png", out = dir / "result.png";
    mwtest::writeOrFail(big, noise);
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    mw::writeFileAtomically(out.string(), old);
    const ToolRun r = runTool({"--library", library(), "--frame", "Tiny/box", "-o", out.string(), big.string()},
                              "ulimit -f 64; trap '' XFSZ; ");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("Cannot create file \"" + out.string() + "\". File too large"), std::string::npos)
        << r.output;
    EXPECT_EQ(mw::readFileBytes(out.string()), old);
    for (const auto& entry : mwtest::fs::directory_iterator(dir))
        EXPECT_NE(entry.path().filename().string().rfind(".result.png", 0), 0u) << entry.path();
}

// A photo turned by its EXIF tag is decoded whole on the framing thread; with too little memory
// for it (an address space limit on the tool) that thread's failure must become the photo's
// own error once both threads have stopped, and the batch goes on.
TEST_F(CliRun, AFramingThreadOutOfMemoryFailsOnlyItsPhoto) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than any limit this test can set";
#else
    std::vector<uint8_t> plain;
    ASSERT_TRUE(mw::encodeImage(mw::Image(6000, 5000, false, mwtest::kPhotoRed), "jpg", plain));
    const path big = dir / "big.jpg";
    mw::writeFileAtomically(big.string(), mwtest::withApp1(plain, mwtest::exifPayload(false, {{0x0112, 3, 1, 6}})));
    const std::string small = photo("small.jpg").string();
    // 260 MB of address space with small thread stacks: the tool's libraries map about 220 MB
    // before it reads a photo (FFmpeg and LibRaw among them), so a small photo fits and the 120 MB
    // of the decoded turned photo do not.
    const ToolRun r = runTool({"--library", library(), "--frame", "Tiny/box", "-j", "1", "-o", (dir / "out").string(),
                               big.string(), small},
                              "ulimit -s 2048; ulimit -v 260000; ");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(big.string() + ": not enough memory"), std::string::npos) << r.output;
    EXPECT_EQ(load(dir / "out" / "small_framed.jpg").width(), 100);
    EXPECT_EQ(std::distance(mwtest::fs::directory_iterator(dir / "out"), mwtest::fs::directory_iterator{}), 1)
        << "only the small photo's result, no temporary file";
#endif
}

// The camera data go into every output that holds them, the JPEG made row by row included,
// upright and with the framed size; --strip leaves them out.
TEST_F(CliRun, CameraDataAreKeptUnlessStripped) {
    const path photo = dir / "camera.jpg";
    mwtest::writeOrFail(photo, mw::Image(100, 80, false, mwtest::kPhotoRed));
    {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(photo.string());
        image->readMetadata();
        image->exifData()["Exif.Image.Make"] = "Fotokam";
        image->exifData()["Exif.Image.Orientation"] = uint16_t(6);
        image->exifData()["Exif.GPSInfo.GPSLatitude"] = "48/1 51/1 24/1";
        image->xmpData()["Xmp.dc.creator"] = "A. Photographer";
        image->iptcData()["Iptc.Application2.Caption"] = "Harbour";
        image->writeMetadata();
    }
    for (const char* out : {"out.jpg", "out.png", "out.tif"}) {
        for (const bool strip : {false, true}) {
            const path output = dir / out;
            std::vector<std::string> extra = {photo.string(), "-o", output.string()};
            if (strip) extra.push_back("--strip");
            const ToolRun r = frame(extra);
            ASSERT_EQ(r.status, 0) << out << ": " << r.output;
            const mw::Image framed = load(output);
            ASSERT_LT(framed.width(), framed.height()) << out << ": the photo was turned upright";
            Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(output.string());
            image->readMetadata();
            const Exiv2::ExifData& exif = image->exifData();
            const auto make = exif.findKey(Exiv2::ExifKey("Exif.Image.Make"));
            const auto caption = image->iptcData().findKey(Exiv2::IptcKey("Iptc.Application2.Caption"));
            if (strip) {
                EXPECT_EQ(make, exif.end()) << out;
                EXPECT_TRUE(image->xmpData().empty()) << out;
                EXPECT_EQ(caption, image->iptcData().end()) << out;
                continue;
            }
            ASSERT_NE(make, exif.end()) << out;
            EXPECT_EQ(make->toString(), "Fotokam");
            EXPECT_EQ(exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"))->toString(), "1") << out;
            EXPECT_EQ(exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitude"))->toString(), "48/1 51/1 24/1") << out;
            const auto width = exif.findKey(Exiv2::ExifKey("Exif.Photo.PixelXDimension"));
            ASSERT_NE(width, exif.end()) << out;
            EXPECT_EQ(width->toLong(), framed.width()) << out;
            EXPECT_NE(image->xmpData().findKey(Exiv2::XmpKey("Xmp.dc.creator")), image->xmpData().end()) << out;
            ASSERT_NE(caption, image->iptcData().end()) << out;
            EXPECT_EQ(caption->toString(), "Harbour") << out;
        }
    }
}

// A photo in a wide colour space keeps its pixels and its profile, and gets its frame converted
// into that space: shown colour-managed, the frame looks as on an sRGB photo. An sRGB profile
// changes nothing.
TEST_F(CliRun, FrameColoursFollowThePhotosProfile) {
    const mw::Image redPiece(10, 10, true, mw::Rgba{255, 0, 0, 255});
    for (const char* k : {"01", "02", "03", "04", "06", "07", "08", "09"})
        mwtest::writeOrFail(group / (std::string("box_") + k + ".png"), redPiece);
    mw::Image pixels(100, 80);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x)
            pixels.setPixel(x, y, mw::Rgba{uint8_t(x * 2), uint8_t(y * 3), uint8_t(255 - x), 255});
    const std::vector<uint8_t> p3 = mwtest::displayP3Profile();
    std::map<std::string, mw::Image> framed;
    for (const auto& [name, icc] : {std::pair{std::string("none"), std::vector<uint8_t>{}},
                                    std::pair{std::string("srgb"), mwtest::srgbProfile()},
                                    std::pair{std::string("p3"), p3}}) {
        const path photo = dir / (name + ".png"), output = dir / (name + "_out.png");
        mw::PhotoMetadata metadata;
        metadata.icc = icc;
        mw::WriteOptions options;
        options.metadata = &metadata;
        ASSERT_TRUE(mw::writeImage(photo.string(), pixels, options));
        const ToolRun r = frame({photo.string(), "-o", output.string()});
        ASSERT_EQ(r.status, 0) << name << ": " << r.output;
        framed[name] = load(output);
        EXPECT_EQ(mw::readPhotoMetadataFile(output.string()).icc, icc) << name;
    }
    EXPECT_TRUE(framed["srgb"] == framed["none"]) << "an sRGB photo frames exactly as one without a profile";

    const mw::Image& wide = framed["p3"];
    const mw::Image& plain = framed["none"];
    ASSERT_EQ(wide.width(), plain.width());
    // The photo goes the way it always went (the frame's insets resample it a little), its
    // bytes never through a conversion.
    int photoDiffs = 0, frameChecked = 0;
    for (int y = 0; y < wide.height(); ++y) {
        for (int x = 0; x < wide.width(); ++x) {
            if (x >= 20 && x < 80 && y >= 20 && y < 60)
                photoDiffs += wide.pixel(x, y) != plain.pixel(x, y);
            if (x >= 7 && x < wide.width() - 7 && y >= 7 && y < wide.height() - 7)
                continue;  // the outer band is the pieces alone
            mw::Rgba shown = wide.pixel(x, y);
            mwtest::profileToSrgb(p3, &shown.r, 1);
            EXPECT_TRUE(near(shown, plain.pixel(x, y), 2)) << x << "," << y << ": " << int(shown.r) << ","
                                                           << int(shown.g) << "," << int(shown.b);
            ++frameChecked;
        }
    }
    EXPECT_EQ(photoDiffs, 0) << "the photo's own pixels are never converted";
    EXPECT_GT(frameChecked, 1000);
    EXPECT_LT(wide.pixel(2, 2).r, 245) << "the red frame was converted into the wider space";

    // The background under the drop shadow's border is converted as well.
    const path shadowed = dir / "p3_shadow.png";
    const ToolRun r = frame({(dir / "p3.png").string(), "-o", shadowed.string(), "--shadow", "lower-right",
                             "--shadow-color", "#FF0000", "--background", "#3060C0"});
    ASSERT_EQ(r.status, 0) << r.output;
    const mw::Image withShadow = load(shadowed);
    mw::Rgba corner = withShadow.pixel(withShadow.width() - 1, 0);  // beyond the shadow's reach
    EXPECT_NE(corner, (mw::Rgba{0x30, 0x60, 0xC0, 255}));
    mwtest::profileToSrgb(p3, &corner.r, 1);
    EXPECT_TRUE(near(corner, mw::Rgba{0x30, 0x60, 0xC0, 255}, 2)) << int(corner.r) << "," << int(corner.g) << "," << int(corner.b);
}

// Names from standard input or a file, after those on the command line; one JSON line per
// photo tells what became of it.
TEST_F(CliRun, FilesFromAListWithAReportPerPhoto) {
    const std::string a = photo("a.png").string(), b = photo("b.png", 60, 50).string();
    const std::string missing = (dir / "gone.png").string();
    const path list = dir / "list.txt";
    {
        std::ofstream out(list);
        out << a << "\r\n" << missing << "\n\n" << b << "\n";
    }
    for (const bool fromStdin : {true, false}) {
        const path outDir = dir / (fromStdin ? "stdin" : "file");
        const ToolRun r = runTool({"--library", library(), "--frame", "Tiny/box", "--report", "json", "-o",
                                   outDir.string(), "--files-from", fromStdin ? "-" : list.string()},
                                  "", fromStdin ? list.string() : "/dev/null");
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_TRUE(mwtest::fs::exists(outDir / "a_framed.jpg"));
        EXPECT_TRUE(mwtest::fs::exists(outDir / "b_framed.jpg"));
        EXPECT_FALSE(mwtest::fs::exists(outDir / "gone_framed.jpg"));
        const std::string written = "{\"input\":" + mw::cli::jsonString(a) +
                                    ",\"output\":" + mw::cli::jsonString((outDir / "a_framed.jpg").string()) +
                                    ",\"size\":" + std::to_string(mwtest::fs::file_size(outDir / "a_framed.jpg")) + ",\"ms\":";
        EXPECT_NE(r.output.find(written), std::string::npos) << r.output;
        const size_t failed = r.output.find("{\"input\":" + mw::cli::jsonString(missing));
        ASSERT_NE(failed, std::string::npos) << r.output;
        const std::string line = r.output.substr(failed, r.output.find('\n', failed) - failed);
        EXPECT_NE(line.find("\"size\":0,"), std::string::npos) << line;
        EXPECT_NE(line.find("\"error\":\"Cannot open file"), std::string::npos) << line;
        size_t lines = 0;
        for (size_t at = 0; (at = r.output.find("{\"input\":", at)) != std::string::npos; ++at) ++lines;
        EXPECT_EQ(lines, 3u) << r.output;
        EXPECT_NE(r.output.find("{\"summary\":{\"written\":2,\"skipped\":0,\"failed\":1,\"seconds\":"),
                  std::string::npos)
            << r.output;
    }
    // Without names anywhere it is a usage error, as without photos.
    const path empty = dir / "empty.txt";
    std::ofstream(empty).close();
    EXPECT_EQ(runTool({"--library", library(), "--frame", "Tiny/box", "--files-from", empty.string()}).status, 2);
    EXPECT_EQ(runTool({"--library", library(), "--frame", "Tiny/box", "--report", "xml", a}).status, 2);
}

TEST(JsonReport, StringsAreEscaped) {
    EXPECT_EQ(mw::cli::jsonString("a\"b\\c\nd\x01é"), "\"a\\\"b\\\\c\\nd\\u0001é\"");
    mw::cli::PhotoReport r{"in.png", "out.jpg", 12, 3, ""};
    EXPECT_EQ(mw::cli::reportLine(r),
              R"({"input":"in.png","output":"out.jpg","size":12,"ms":3,"error":null,"status":"written"})");
}

TEST_F(CliRun, ListPrintsGroupAndFrameNames) {
    mwtest::fs::create_directories(dir / "frames" / "150dpi" / "Another");
    mwtest::writeOrFail(dir / "frames" / "150dpi" / "Another" / "gilt_oak_thumb.jpg", mw::Image(4, 4));
    const ToolRun r = runTool({"--library", library(), "--list"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "Another/gilt\nTiny/box\n");
    const ToolRun none = runTool({"--library", library(), "--list", "--dpi", "300"});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.output.find("300 dpi"), std::string::npos) << none.output;
}

TEST_F(CliRun, MissingPieceStopsBeforeAnyPhoto) {
    const std::string p = photo("p.png").string();
    mwtest::fs::remove(group / "box_09.png");
    const ToolRun r = frame({p});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("box_09.png"), std::string::npos) << r.output;
    EXPECT_FALSE(mwtest::fs::exists(dir / "p_framed.jpg"));
}

// WebP, AVIF and JPEG XL outputs: the quality asked for, or every pixel kept.
TEST_F(CliRun, ModernOutputsFollowQualityAndLossless) {
    const std::string p = photo("p.png").string();
    const path exact = dir / "exact.png";
    ASSERT_EQ(frame({"-o", exact.string(), p}).status, 0);
    const mw::Image reference = load(exact);
    for (const char* ext : {"webp", "avif", "jxl"}) {
        const path low = dir / (std::string("low.") + ext), high = dir / (std::string("high.") + ext);
        const path lossless = dir / (std::string("lossless.") + ext);
        ASSERT_EQ(frame({"--quality", "10", "-o", low.string(), p}).status, 0) << ext;
        ASSERT_EQ(frame({"--quality", "95", "-o", high.string(), p}).status, 0) << ext;
        const ToolRun r = frame({"--lossless", "-o", lossless.string(), p});
        ASSERT_EQ(r.status, 0) << ext << ": " << r.output;
        EXPECT_LT(mwtest::fs::file_size(low), mwtest::fs::file_size(high)) << ext;
        EXPECT_TRUE(load(lossless) == reference) << ext << ": lossless is the PNG's picture";
        EXPECT_TRUE(near(load(high).pixel(50, 40), mwtest::kPhotoRed, 6)) << ext;
    }
}

TEST(CliRunPlain, HelpVersionAndBadOption) {
    const ToolRun help = runTool({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* opt : {"--frame", "--library", "--dpi", "--scale", "--shadow", "--depth", "--shadow-color",
                            "--background", "-o PATH", "--no-flatten", "-j N", "--list", "--version", "_framed.jpg",
                            "--skip-existing", "--shard K/N", "--shard env", "-0, --null", "-q, --quiet",
                            "--quality N", "--lossless", " webp", " avif", " jxl", " psd", " dng", " avi"})
        EXPECT_NE(help.output.find(opt), std::string::npos) << opt;
    const ToolRun version = runTool({"--version"});
    EXPECT_EQ(version.status, 0);
    // The same version as the package and the About box ("Ver: 1.3").
    EXPECT_EQ(version.output, "mountwell-frame 1.3.0\n");
    const ToolRun bad = runTool({"--frobnicate", "x.jpg"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.output.find("unknown option --frobnicate"), std::string::npos) << bad.output;
}

} // namespace
