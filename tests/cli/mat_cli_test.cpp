// mountwell-frame's mat and print-size options: parsed and refused with clear words, the mat
// in the written picture, the resolution and the printed size recorded, the contact sheet
// showing the mat.
#include "cli/cli_options.h"
#include "cli/json_report.h"
#include "fixture.h"

#include "imaging/image_io.h"

#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>

#include <cstring>
#include <fstream>

namespace {

using mw::cli::parseArguments;
using Args = std::vector<std::string>;
using Unit = mw::MatLength::Unit;
using mwtest::ToolRun;
using mwtest::fs::path;

ToolRun runTool(const std::vector<std::string>& args) { return mwtest::runProgram(MW_CLI_EXE, args); }

TEST(CliMatParse, ValuesReachTheOptions) {
    const auto r = parseArguments(Args{"--frame", "x.png", "--mat", "50mm,#102030", "--mat2=4PX,clRed",
                                       "--mat-bevel", "0", "--mat-bottom", "12.5mm", "--keep-proportions",
                                       "--dpi-out", "240", "p.jpg"});
    ASSERT_TRUE(r.options) << r.error;
    const mw::MatSpec& m = r.options->framing.mat;
    EXPECT_EQ(m.width, (mw::MatLength{50, Unit::Millimetres}));
    EXPECT_EQ(m.colour, (mw::Color{0x10, 0x20, 0x30}));
    EXPECT_EQ(m.innerReveal, (mw::MatLength{4, Unit::Pixels}));
    EXPECT_EQ(m.innerColour, (mw::Color{255, 0, 0}));
    EXPECT_EQ(m.bevel, (mw::MatLength{0, Unit::Millimetres}));
    EXPECT_EQ(m.bottomExtra, (mw::MatLength{12.5, Unit::Millimetres}));
    EXPECT_TRUE(r.options->framing.keepProportions);
    EXPECT_EQ(r.options->dpiOut, 240);

    const auto plain = parseArguments(Args{"--frame", "x.png", "p.jpg"});
    ASSERT_TRUE(plain.options);
    EXPECT_FALSE(plain.options->framing.mat.enabled());
    EXPECT_FALSE(plain.options->framing.keepProportions);
    EXPECT_EQ(plain.options->dpiOut, 0);
}

TEST(CliMatParse, BadValuesNameTheProblem) {
    const struct {
        Args args;
        const char* says;
    } cases[] = {
        {{"--mat", "-5mm"}, "cannot be negative"},
        {{"--mat", "0mm"}, "above 0"},
        {{"--mat", "abc"}, "not a length"},
        {{"--mat", "5cm"}, "unknown unit \"cm\""},
        {{"--mat", "5mm,nocolour"}, "unknown colour \"nocolour\""},
        {{"--mat", "5mm", "--mat2", "3mm"}, "REVEAL,COLOUR"},
        {{"--mat", "5mm", "--mat2", "3mm,clBogus"}, "unknown colour"},
        {{"--mat", "5mm", "--mat-bevel", "2in"}, "unknown unit"},
        {{"--mat", "5mm", "--mat-bottom", "-1px"}, "cannot be negative"},
        {{"--mat-bevel", "2mm"}, "go with --mat"},
        {{"--mat2", "2mm,clRed"}, "go with --mat"},
        {{"--dpi-out", "0"}, "--dpi-out must be"},
        {{"--keep-proportions=yes"}, "takes no value"},
        {{"--mat"}, "needs a value"},
        {{"--print-size", "0mm"}, "--print-size"},
        {{"--print-size", "4000mm"}, "3 metres"},
        {{"--outer-size", "300mm"}, "needs both sides"},
        {{"--outer-size", "B9"}, "--outer-size"},
        {{"--around=yes"}, "takes no value"},
    };
    for (const auto& c : cases) {
        Args args = {"--frame", "x.png", "p.jpg"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = parseArguments(args);
        ASSERT_FALSE(r.options) << c.args[0];
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
    }
}

class CliMat : public mwtest::CliFixture {
protected:
    ToolRun frame(std::vector<std::string> extra) {
        std::vector<std::string> args = {"--library", library(), "--frame", "Tiny/box"};
        args.insert(args.end(), extra.begin(), extra.end());
        return runTool(args);
    }
    static mw::Image load(const path& p) {
        mw::Image img;
        EXPECT_TRUE(mw::readImage(p.string(), img)) << p;
        return img;
    }
};

// The 10 px frame has no insets: the picture is the photo, its mat both sides, and the frame
// over the card's outer 10 pixels.
TEST_F(CliMat, TheMatIsInThePictureAndItsPrintSizeReported) {
    const std::string p = photo("p.png").string();
    const struct {
        Args extra;
        int w, h;
        const char* printMm;
    } cases[] = {
        {{"--mat", "40px,#00C000", "--mat-bevel", "2px"}, 180, 160, "[30.5,27.1]"},
        // 10 mm at 150 dpi scaled to 50 % (75 dpi): 30 px.
        {{"--mat", "10mm,#00C000", "--scale", "50", "--mat-bevel", "0"}, 160, 140, "[54.2,47.4]"},
        {{"--mat", "40px,#00C000", "--mat-bottom", "15px", "--dpi-out", "300"}, 180, 175, "[15.2,14.8]"},
        {{"--mat", "40px,#00C000", "--mat2", "6px,#C00000"}, 192, 172, "[32.5,29.1]"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const path out = dir / ("m" + std::to_string(n++) + ".png");
        Args extra = c.extra;
        extra.insert(extra.end(), {"--report", "json", "-o", out.string(), p});
        const ToolRun r = frame(extra);
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find(std::string("\"print_mm\":") + c.printMm), std::string::npos) << r.output;
        const mw::Image img = load(out);
        ASSERT_EQ(img.width(), c.w) << r.output;
        ASSERT_EQ(img.height(), c.h);
        const int border = (c.w - 100) / 2;
        // The photo untouched, the card in its colour between frame and bevel.
        EXPECT_EQ(img.pixel(border, border), mwtest::kPhotoRed);
        EXPECT_EQ(img.pixel(border + 99, border + 79), mwtest::kPhotoRed);
        EXPECT_EQ(img.pixel(26, c.h / 2), (mw::Rgba{0, 0xC0, 0, 255}));
        EXPECT_EQ(img.pixel(c.w / 2, c.h - 1), mwtest::kFrameBlue);
    }
}

// JPEG to JPEG goes row by row; its file records the density and is the picture the PNG
// route gives.
TEST_F(CliMat, TheRowByRowPathRecordsTheResolution) {
    const path jpg = dir / "p.jpg";
    mwtest::writeOrFail(jpg, mw::Image(100, 80, false, mwtest::kPhotoRed));
    for (const auto& [extra, dpi] : std::vector<std::pair<Args, int>>{
             {{"--mat", "30px"}, 150}, {{"--scale", "50"}, 75}, {{"--dpi-out", "600"}, 600}, {{}, 150}}) {
        const path out = dir / "o.jpg";
        Args args = extra;
        args.insert(args.end(), {"-o", out.string(), jpg.string()});
        const ToolRun r = frame(args);
        ASSERT_EQ(r.status, 0) << r.output;
        const std::vector<uint8_t> bytes = mw::readFileBytes(out.string());
        ASSERT_GT(bytes.size(), 20u);
        ASSERT_EQ(std::memcmp(bytes.data() + 6, "JFIF", 4), 0);
        EXPECT_EQ(bytes[13], 1) << "dots per inch";
        EXPECT_EQ(bytes[14] << 8 | bytes[15], dpi);
        EXPECT_EQ(bytes[16] << 8 | bytes[17], dpi);
    }
}

TEST_F(CliMat, MatsThatDoNotFitAreRefusedAndNothingIsWritten) {
    const std::string p = photo("p.png").string();
    const struct {
        Args extra;
        int status;
        const char* says;
    } cases[] = {
        {{"--mat", "1001px"}, 1, "wider than ten times the photo"},
        {{"--mat", "900px", "--mat-bottom", "65000px"}, 1, "wider than ten times"},
        {{"--mat", "5cm"}, 2, "unknown unit"},
        {{"--mat", "-1px"}, 2, "negative"},
    };
    for (const auto& c : cases) {
        const path out = dir / "refused.png";
        Args extra = c.extra;
        extra.insert(extra.end(), {"-o", out.string(), p});
        const ToolRun r = frame(extra);
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        EXPECT_FALSE(mwtest::fs::exists(out));
    }
    // A photo that fits, whose mat would pass the size limit: the limit is named.
    const std::string wide = photo("wide.png", 7000, 2).string();
    const path out = dir / "huge.png";
    const ToolRun r = frame({"--mat", "30000px", "-o", out.string(), wide});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("65535"), std::string::npos) << r.output;
    EXPECT_FALSE(mwtest::fs::exists(out));
}

TEST_F(CliMat, TheContactSheetShowsTheMat) {
    const std::string p = photo("p.png").string();
    auto greenPixels = [&](const Args& extra) {
        const path out = dir / "sheet.png";
        Args args = {"--contact-sheet", out.string(), "--library", library()};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(p);
        const ToolRun r = runTool(args);
        EXPECT_EQ(r.status, 0) << r.output;
        const mw::Image sheet = load(out);
        int green = 0;
        for (int y = 0; y < sheet.height(); ++y)
            for (int x = 0; x < sheet.width(); ++x) {
                const mw::Rgba c = sheet.pixel(x, y);
                green += c.g > 150 && c.r < 60 && c.b < 60;
            }
        return green;
    };
    EXPECT_EQ(greenPixels({}), 0);
    EXPECT_GT(greenPixels({"--mat", "40px,#00C000"}), 1000);
}

// Under a frame with insets (20 left, 5 top) a 100 x 80 photo goes into a 60 x 70 opening: kept
// in proportion its sides are cropped (the black left edge goes), squeezed they are not.
TEST_F(CliMat, KeepProportionsCropsInsteadOfSqueezing) {
    std::ofstream(group / "settings.ini") << "[box]\noffsetLeft=20\noffsetTop=5\n";
    mw::Image img(100, 80, false, mwtest::kPhotoRed);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 10; ++x) img.setPixel(x, y, mw::Rgba{0, 0, 0, 255});
    const path jpg = dir / "edge.jpg";
    mwtest::writeOrFail(jpg, img);
    auto leftEdge = [&](const Args& extra) {
        const path out = dir / "edge_out.jpg";
        Args args = extra;
        args.insert(args.end(), {"-o", out.string(), jpg.string()});
        const ToolRun r = frame(args);
        EXPECT_EQ(r.status, 0) << r.output;
        const mw::Image framed = load(out);
        EXPECT_EQ(framed.width(), 100);
        EXPECT_EQ(framed.height(), 80);
        return framed.pixel(22, 40);
    };
    EXPECT_LT(leftEdge({}).r, 60) << "squeezed: the black edge is still there";
    EXPECT_GT(leftEdge({"--keep-proportions"}).r, 150) << "cropped: the edge is gone";
}

// The camera's own resolution gives way to the framed picture's in every output that keeps the
// camera data, the JPEG made row by row included; exiv2 reads it back. 150 dpi at 75 %: 112.5.
TEST_F(CliMat, TheKeptCameraDataCarryThePrintResolution) {
    const path photo = dir / "camera.jpg";
    mwtest::writeOrFail(photo, mw::Image(100, 80, false, mwtest::kPhotoRed));
    {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(photo.string());
        image->readMetadata();
        image->exifData()["Exif.Image.Make"] = "Fotokam";
        image->exifData()["Exif.Image.XResolution"] = Exiv2::URational(72, 1);
        image->exifData()["Exif.Image.YResolution"] = Exiv2::URational(72, 1);
        image->exifData()["Exif.Image.ResolutionUnit"] = uint16_t(2);
        image->writeMetadata();
    }
    for (const char* out : {"out.jpg", "out.png", "out.tif"}) {
        const path output = dir / out;
        const ToolRun r = frame({"--scale", "75", "--mat", "5mm", "-o", output.string(), photo.string()});
        ASSERT_EQ(r.status, 0) << out << ": " << r.output;
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(output.string());
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        ASSERT_NE(exif.findKey(Exiv2::ExifKey("Exif.Image.Make")), exif.end()) << out;
        for (const char* key : {"Exif.Image.XResolution", "Exif.Image.YResolution"}) {
            const auto it = exif.findKey(Exiv2::ExifKey(key));
            ASSERT_NE(it, exif.end()) << out << " " << key;
            EXPECT_DOUBLE_EQ(it->toFloat(), 112.5) << out << " " << key;
        }
        EXPECT_EQ(exif.findKey(Exiv2::ExifKey("Exif.Image.ResolutionUnit"))->toLong(), 2) << out;
    }
}

} // namespace

// Print sizes at the 150 dpi set: a 100 x 80 photo under a 10 px frame.
TEST_F(CliMat, ThePictureComesOutAtThePrintSizeAsked) {
    const std::string p = photo("p.png").string();
    const struct {
        Args extra;
        int w, h;
        const char* printMm;
        bool warns;
    } cases[] = {
        // 8 x 10 in turned for a landscape photo: 1500 x 1200, the card of the background between.
        {{"--outer-size", "8x10in"}, 1500, 1200, "[254.0,203.2]", false},
        // 4 x 3 in: the photo cropped from 5:4 and enlarged six times.
        {{"--print-size", "4x3in"}, 600, 450, "[101.6,76.2]", true},
        {{"--print-size", "original"}, 100, 80, "[16.9,13.5]", false},
        // The frame round the photo: 10 px more on every side.
        {{"--around"}, 120, 100, "[20.3,16.9]", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        const path out = dir / ("s" + std::to_string(n++) + ".png");
        Args extra = c.extra;
        extra.insert(extra.end(), {"--report", "json", "-o", out.string(), p});
        const ToolRun r = frame(extra);
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find(std::string("\"print_mm\":") + c.printMm), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("enlarged") != std::string::npos, c.warns) << r.output;
        const mw::Image img = load(out);
        ASSERT_EQ(img.width(), c.w) << r.output;
        ASSERT_EQ(img.height(), c.h);
    }
    // All of the photo in sight inside a frame laid round it (the frame's own soft shadow
    // darkens a few pixels along its edges; laid over it, the frame would cover ten).
    const mw::Image around = load(dir / "s3.png");
    EXPECT_EQ(around.pixel(60, 50), mwtest::kPhotoRed);
    // The photo's last column and row are there, red under the shadow, not the blue frame.
    for (const auto [x, y] : {std::pair{109, 89}, {109, 50}, {60, 89}, {10, 10}}) {
        const mw::Rgba p = around.pixel(x, y);
        EXPECT_GT(p.r, 2 * p.b) << x << "," << y;
    }
    EXPECT_EQ(around.pixel(5, 50), mwtest::kFrameBlue);
}

// Both ways through the tool, the row-by-row JPEG one and the whole-picture one, say when the
// frame leaves next to nothing of the photo in sight, and still write the picture.
TEST_F(CliMat, AFrameThatCoversThePhotoIsNamedOnStandardError) {
    const path jpg = dir / "small.jpg";
    ASSERT_TRUE(mw::writeImage(jpg.string(), mw::Image(24, 22, false, mwtest::kPhotoRed)));
    for (const char* ext : {".jpg", ".png"}) {
        const path out = dir / (std::string("covered") + ext);
        const ToolRun r = frame({"-o", out.string(), jpg.string()});
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("of the photo shows inside the frame"), std::string::npos) << ext << ": " << r.output;
        EXPECT_TRUE(mwtest::fs::exists(out));
    }
}
