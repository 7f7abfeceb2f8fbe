// mountwell-frame writing PDF: the page is the framed picture's print size, or the paper asked
// for with the picture centred; the page holds, byte for byte, the JPEG a .jpg output of the same
// framing is, with the photo's colour profile; pictures larger than the paper are refused.
#include "cli/cli_options.h"
#include "fixture.h"

#include "imaging/image_io.h"
#include "imaging/photo_metadata.h"
#include "support/icc_fixtures.h"
#include "support/pdf_probe.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace {

using mw::cli::parseArguments;
using Args = std::vector<std::string>;
using mwtest::ToolRun;
using mwtest::fs::path;

// Runs the built tool with exactly these arguments; the returned ToolRun gives the exit status and
// the output that the tests search for messages.
ToolRun runTool(const std::vector<std::string>& args) { return mwtest::runProgram(MW_CLI_EXE, args); }

TEST(CliPdfParse, PaperReachesTheOptions) {
    // The upper-case unit and the upper-case .PDF extension are both accepted. 8 in × 25.4 gives
    // 203.2 mm, and 10 in gives 254 mm.
    const auto r = parseArguments(Args{"--frame", "x.png", "--paper", "8x10IN", "-o", "out.PDF", "p.jpg"});
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_NEAR(r.options->paper.widthMm, 203.2, 1e-9);
    EXPECT_NEAR(r.options->paper.heightMm, 254, 1e-9);
    // With no --paper the width stays 0, so later steps can tell that no paper was asked for.
    const auto plain = parseArguments(Args{"--frame", "x.png", "-o", "out.pdf", "p.jpg"});
    ASSERT_TRUE(plain.options) << plain.error;
    EXPECT_EQ(plain.options->paper.widthMm, 0);
}

TEST(CliPdfParse, HelpTellsOfPdfAndPaper) {
    const ToolRun help = runTool({"--help"});
    EXPECT_EQ(help.status, 0);
    // Each phrase only has to appear somewhere in the help text; the failing phrase is streamed so
    // the message names it.
    for (const char* part : {"A .pdf output", "--paper SIZE", "A5, A4, A3, Letter", "never scaled"})
        EXPECT_NE(help.output.find(part), std::string::npos) << part;
}

TEST(CliPdfParse, BadPapersNameTheProblem) {
    const struct {
        Args args;
        const char* says;
    } cases[] = {
        {{"--paper", "tabloid", "-o", "x.pdf"}, "A5, A4, A3, Letter"},
        {{"--paper", "0x8in", "-o", "x.pdf"}, "side of 0"},
        {{"--paper", "10x8", "-o", "x.pdf"}, "needs a unit"},
        {{"--paper", "4x4m", "-o", "x.pdf"}, "unknown unit"},
        {{"--paper", "300mm", "-o", "x.pdf"}, "needs a width and a height"},
        {{"--paper", "A4", "-o", "x.jpg"}, "give -o FILE.pdf"},
        {{"--paper", "A4"}, "give -o FILE.pdf"},
        {{"-o", "x.pdf", "--paper"}, "needs a value"},
    };
    // Each case is appended to a base that is valid on its own, so only the paper or output words
    // can make it fail.
    for (const auto& c : cases) {
        Args args = {"--frame", "x.png", "p.jpg"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = parseArguments(args);
        // c.args[1] names the case on failure: the paper value for most cases, but "x.pdf" for the
        // case where --paper comes last with no value.
        ASSERT_FALSE(r.options) << c.args[1];
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
    }
}

class CliPdf : public mwtest::CliFixture {
protected:
    // Every run gets the test library and the Tiny/box frame first, so callers pass only photos,
    // -o and extra options.
    ToolRun frame(std::vector<std::string> extra) {
        std::vector<std::string> args = {"--library", library(), "--frame", "Tiny/box"};
        args.insert(args.end(), extra.begin(), extra.end());
        return runTool(args);
    }
    // A 100 x 80 photo with a gradient (JPEG coding would flatten a plain one to nothing).
    path photoWith(const std::string& name, const std::vector<uint8_t>& icc) {
        // Channels stay within a byte: x*2 reaches 198, y*3 reaches 237, and 255-x falls to 156.
        mw::Image pixels(100, 80);
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x)
                pixels.setPixel(x, y, mw::Rgba{uint8_t(x * 2), uint8_t(y * 3), uint8_t(255 - x), 255});
        mw::PhotoMetadata metadata;
        // An empty icc vector writes the photo with no profile. The XMP packet gives the --strip
        // case other metadata to remove.
        metadata.icc = icc;
        metadata.xmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>";
        mw::WriteOptions options;
        // options holds the address of the local metadata, which is fine only because writeImage
        // uses it before this function returns.
        options.metadata = &metadata;
        const path p = dir / name;
        EXPECT_TRUE(mw::writeImage(p.string(), pixels, options));
        return p;
    }
};

// The 10 px frame without insets lies over the photo's edge: the 100 x 80 photo makes a 100 x 80
// picture, which the 150 dpi set at 100 % prints at 150 dpi.
TEST_F(CliPdf, ThePageHoldsTheJpegOutputAtItsPrintSize) {
    const std::vector<uint8_t> srgb = mwtest::srgbProfile();
    const struct {
        const char* name;
        const char* photo;  // its extension chooses the streamed or the whole-picture way
        bool profile;
        Args extra;
        double dpi;
        const char* colour;
    } cases[] = {
        {"jpeg_photo", "p.jpg", false, {}, 150, "rgb"},
        {"jpeg_photo_profile", "p.jpg", true, {}, 150, "icc"},
        {"png_photo_profile", "p.png", true, {}, 150, "icc"},
        {"profile_kept_without_camera_data", "p.jpg", true, {"--strip"}, 150, "icc"},
        {"dpi_out", "p.jpg", true, {"--dpi-out", "300"}, 300, "icc"},
        {"scale_half", "p.png", false, {"--scale", "50"}, 75, "rgb"},
        {"shadow", "p.jpg", true, {"--shadow", "lower-right", "--depth", "3"}, 150, "icc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name prefixes the photo's file name, so each case writes its own photo in dir.
        const path photo = photoWith(std::string(c.name) + "_" + c.photo, c.profile ? srgb : std::vector<uint8_t>{});
        const path jpg = dir / (std::string(c.name) + ".jpg"), pdf = dir / (std::string(c.name) + ".pdf");
        Args extra = c.extra;
        // "-o" is pushed with an empty value that is filled in before each run, so the .jpg run
        // and the .pdf run differ only in the output path.
        extra.insert(extra.end(), {photo.string(), "-o", ""});
        extra.back() = jpg.string();
        ToolRun r = frame(extra);
        ASSERT_EQ(r.status, 0) << r.output;
        extra.back() = pdf.string();
        r = frame(extra);
        ASSERT_EQ(r.status, 0) << r.output;

        // The .jpg output's own size gives the reference picture size, whatever --scale or the
        // frame made of it.
        mw::Image picture;
        ASSERT_TRUE(mw::readImage(jpg.string(), picture));
        const std::vector<uint8_t> jpegBytes = mw::readFileBytes(jpg.string());
        const std::vector<uint8_t> pdfBytes = mw::readFileBytes(pdf.string());
        // The whole JPEG file must appear unchanged inside the PDF, not as a second encoding.
        EXPECT_NE(mwtest::findBytes(pdfBytes, jpegBytes), std::string::npos) << "the PDF holds another JPEG";
        // Bounds the PDF to the JPEG, plus the profile when one is embedded, plus under 1200 bytes
        // of PDF structure.
        EXPECT_LT(pdfBytes.size(), jpegBytes.size() + (c.profile ? srgb.size() : 0) + 1200);
        // An empty string from xrefFault is the passing result.
        EXPECT_EQ(mwtest::xrefFault(pdfBytes), "");

        const mwtest::PdfSeen seen = mwtest::seePdf(pdf.string());
        ASSERT_EQ(seen.problem, "");
        // The page is the print size in points: pixels × 72 / dpi. For example, 100 px at 150 dpi
        // is 48 pt.
        EXPECT_NEAR(seen.pageWidth, picture.width() * 72.0 / c.dpi, 0.01);
        EXPECT_NEAR(seen.pageHeight, picture.height() * 72.0 / c.dpi, 0.01);
        ASSERT_EQ(seen.pictures.size(), 1u);
        EXPECT_EQ(seen.pictures[0].width, picture.width());
        EXPECT_EQ(seen.pictures[0].height, picture.height());
        EXPECT_EQ(seen.pictures[0].encoding, "jpeg");
        EXPECT_EQ(seen.pictures[0].colour, c.colour);
        // The resolution read back from the page is allowed to be off by 1 ppi from the asked dpi.
        EXPECT_NEAR(seen.pictures[0].xPpi, c.dpi, 1);
        EXPECT_NEAR(seen.pictures[0].yPpi, c.dpi, 1);
    }
}

TEST_F(CliPdf, OnAPaperTheTruePrintSizeIsCentred) {
    // The same 100 × 80 photo, with no profile, is used on every paper.
    const path photo = photoWith("p.jpg", {});
    const struct {
        const char* paper;
        double width, height;  // the page in points
    } cases[] = {
        {"A4", 841.89, 595.276},        // turned: the picture is wider than tall
        {"letter", 792, 612},
        {"10x8in", 720, 576},
        {"20 x 30 cm", 850.394, 566.929},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paper);
        // Every case writes the same output path, each run replacing the last.
        const path out = dir / "on_paper.pdf";
        const ToolRun r = frame({"--paper", c.paper, photo.string(), "-o", out.string()});
        ASSERT_EQ(r.status, 0) << r.output;
        const mwtest::PdfSeen seen = mwtest::seePdf(out.string());
        ASSERT_EQ(seen.problem, "");
        EXPECT_NEAR(seen.pageWidth, c.width, 0.01);
        EXPECT_NEAR(seen.pageHeight, c.height, 0.01);
        ASSERT_EQ(seen.pictures.size(), 1u);
        EXPECT_EQ(seen.pictures[0].width, 100);
        EXPECT_NEAR(seen.pictures[0].xPpi, 150, 1) << "the picture keeps its print size";
        // The picture's place: 100 x 80 px at 150 dpi is 48 x 38.4 points, in the middle.
        const std::vector<uint8_t> bytes = mw::readFileBytes(out.string());
        const std::string text(bytes.begin(), bytes.end());
        // Finds the command that draws the picture, then backs up to the "q" before it so the "cm"
        // matrix can be read.
        const size_t draw = text.find(" cm\n/Im0 Do");
        ASSERT_NE(draw, std::string::npos);
        double w = 0, h = 0, x = 0, y = 0;
        // The matrix must read as "w 0 0 h x y cm", which means no rotation or skew; all four
        // numbers have to parse.
        ASSERT_EQ(std::sscanf(text.c_str() + text.rfind("q\n", draw) + 2, "%lf 0 0 %lf %lf %lf cm", &w, &h, &x, &y), 4);
        EXPECT_NEAR(w, 48, 1e-3);
        EXPECT_NEAR(h, 38.4, 1e-3);
        // The picture is centred. For Letter, x = (792 − 48) / 2 = 372 and y = (612 − 38.4) / 2 =
        // 286.8.
        EXPECT_NEAR(x, (c.width - 48) / 2, 1e-2);
        EXPECT_NEAR(y, (c.height - 38.4) / 2, 1e-2);
    }
}

TEST_F(CliPdf, APictureLargerThanThePaperIsRefusedAlone) {
    const path small = photoWith("small.jpg", {});
    // The photo helper makes a plain 1300 × 900 photo, large enough to overflow A5 but not A4.
    const path large = photo("large.png", 1300, 900);
    // 1300 x 900 px at 150 dpi print 220 x 152 mm: beyond A5 (210 x 148 mm turned).
    const path out = dir / "out";
    // The output path names a .pdf inside a folder, yet two photos still make -o a folder, so the
    // run stops with status 2.
    const ToolRun r = frame({"--paper", "a5", small.string(), large.string(), "-o", (out / "x.pdf").string()});
    EXPECT_EQ(r.status, 2) << "several photos make -o a folder of JPEGs, and --paper needs PDFs: " << r.output;
    EXPECT_NE(r.output.find("give -o FILE.pdf"), std::string::npos) << r.output;

    // A single photo on A5 reaches framing and fails there with status 1, naming both sizes in mm.
    const ToolRun one = frame({"--paper", "a5", large.string(), "-o", (dir / "large.pdf").string()});
    EXPECT_EQ(one.status, 1) << one.output;
    EXPECT_NE(one.output.find("prints at 220 x 152 mm, larger than the paper's 210 x 148 mm"), std::string::npos)
        << one.output;
    // The refused picture leaves no PDF behind.
    EXPECT_FALSE(mwtest::fs::exists(dir / "large.pdf"));
    // A4 turned is 297 × 210 mm, which holds 220 × 152 mm, so the same picture is written.
    const ToolRun fits = frame({"--paper", "a4", large.string(), "-o", (dir / "large.pdf").string()});
    EXPECT_EQ(fits.status, 0) << fits.output;
}

// A PDF cut short is made again by --skip-existing; a whole one is passed over.
TEST_F(CliPdf, SkipExistingKnowsAWholePdf) {
    const path photo = photoWith("p.jpg", {});
    const path out = dir / "p.pdf";
    // A first plain run gives the complete PDF that later runs are compared with.
    ASSERT_EQ(frame({photo.string(), "-o", out.string()}).status, 0);
    const std::vector<uint8_t> whole = mw::readFileBytes(out.string());
    ToolRun r = frame({"--skip-existing", "--report", "json", photo.string(), "-o", out.string()});
    EXPECT_NE(r.output.find("\"status\":\"skipped\""), std::string::npos) << r.output;
    // Cutting the last 10 bytes makes the file incomplete; --skip-existing must notice that rather
    // than go by the file's mere presence.
    mwtest::fs::resize_file(out, whole.size() - 10);
    r = frame({"--skip-existing", "--report", "json", photo.string(), "-o", out.string()});
    EXPECT_NE(r.output.find("\"status\":\"written\""), std::string::npos) << r.output;
    // The rewritten file equals the first byte for byte, so a repeat run of the same framing gives
    // the same PDF.
    EXPECT_EQ(mw::readFileBytes(out.string()), whole);
}

// A PDF the file system stops part way leaves the old one whole and no temporary beside it.
TEST_F(CliPdf, AWriteCutShortLeavesTheOldPdf) {
    mw::Image noise(600, 600);
    // A fixed seed gives the same noise on every run, and noise keeps the JPEG large, so it cannot
    // fit under the size cap.
    uint32_t seed = 7;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            noise.setPixel(x, y, mw::Rgba{uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8), 255});
        }
    const path folder = dir / "out";
    mwtest::fs::create_directories(folder);
    const path big = dir / "big.jpg", out = folder / "big.pdf";
    mwtest::writeOrFail(big, noise);
    // Puts a 3-byte file at the output path, which must survive the failed write.
    std::ofstream(out) << "old";
    // 64 blocks: 32 or 64 KB, as the shell counts them; the picture's JPEG takes hundreds.
    const ToolRun r = mwtest::runProgram(MW_CLI_EXE, {"--library", library(), "--frame", "Tiny/box", big.string(), "-o",
                                                      out.string()},
                                         "ulimit -f 64; trap '' XFSZ; ");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("File too large"), std::string::npos) << r.output;
    // The old file's bytes are unchanged, so the new PDF never replaced or truncated it in place.
    EXPECT_EQ(mw::readFileBytes(out.string()), (std::vector<uint8_t>{'o', 'l', 'd'}));
    // Only the old file is in the folder, so no partial temporary stayed.
    EXPECT_EQ(std::distance(mwtest::fs::directory_iterator(folder), mwtest::fs::directory_iterator{}), 1)
        << "a temporary was left";
}

TEST_F(CliPdf, NoFlattenCannotBeAPdf) {
    // --no-flatten with a .pdf output is refused as a usage error, status 2, before any framing.
    const ToolRun r = frame({"--no-flatten", photoWith("p.jpg", {}).string(), "-o", (dir / "p.pdf").string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("needs a .png or .tif output"), std::string::npos) << r.output;
}

} // namespace
