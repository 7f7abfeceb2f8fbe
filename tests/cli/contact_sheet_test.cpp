// mountwell-frame --contact-sheet: the photo in every frame of the DPI set, each tile the
// desktop program's preview and captioned GROUP/NAME; refusals and a frame with a missing piece.
#include "fixture.h"

#include "cli/contact_sheet.h"
#include "compose/frame_preview.h"
#include "framelib/frame_library.h"
#include "framelib/inset_offsets.h"
#include "imaging/image_io.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sys/wait.h>

namespace {

using mwtest::fs::path;
using Layout = mw::cli::ContactSheetLayout;

struct ToolRun {
    int status = -1;
    std::string output;
};

ToolRun runTool(const std::vector<std::string>& args)
{
    std::string cmd = "'" MW_CLI_EXE "'";
    for (const auto& a : args)
        cmd += " '" + a + "'";
    cmd += " 2>&1 </dev/null";
    ToolRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        r.output.append(buf, n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

double psnr(const mw::Image& sheet, int x0, int y0, const mw::Image& picture)
{
    double sum = 0;
    long n = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const mw::Rgba p = sheet.pixel(x0 + x, y0 + y), q = picture.pixel(x, y);
            // The preview over the sheet's white.
            auto over = [&](int c) { return (c * q.a + 255 * (255 - q.a)) / 255.0; };
            for (double d : {p.r - over(q.r), p.g - over(q.g), p.b - over(q.b)})
                sum += d * d;
            n += 3;
        }
    return 10 * std::log10(255.0 * 255.0 / std::max(sum / double(n), 1e-9));
}

int darkPixels(const mw::Image& sheet, const QRect& r)
{
    int dark = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            dark += sheet.pixel(x, y).r < 100;
    return dark;
}

class ContactSheet : public mwtest::CliFixture {};

TEST_F(ContactSheet, EveryStarterFrameCaptionedUnderItsPreview)
{
    const std::string photo = std::string(MW_FRAMES_DIR) + "/../sample.jpg";
    const path out = dir / "sheet.png";
    const ToolRun r = runTool({"--contact-sheet", out.string(), "--library", MW_FRAMES_DIR, "--dpi", "300",
                               "--scale", "50", photo});
    ASSERT_EQ(r.status, 0) << r.output;
    const QString root = QString::fromLatin1(MW_FRAMES_DIR "/");
    int frames = 0;
    for (const QString& group : mw::listGroups(root, "300dpi"))
        frames += int(mw::listFrames(root + "300dpi/" + group + "/").size());
    ASSERT_GE(frames, 24);
    EXPECT_NE(r.output.find(std::to_string(frames) + " frames"), std::string::npos) << r.output;

    mw::Image full;
    ASSERT_TRUE(mw::readImage(photo, full).isOk());
    mw::Image sheet;
    ASSERT_TRUE(mw::readImage(out.string(), sheet).isOk());
    const Layout layout(frames, full.width(), full.height());
    ASSERT_EQ(sheet.width(), layout.sheetSize().width());
    ASSERT_EQ(sheet.height(), layout.sheetSize().height());

    const int boxW = layout.picture.width(), boxH = layout.picture.height();
    const mw::PreviewPhoto small = mw::shrinkPhotoForPreviews(full, boxW, boxH).value();
    int i = 0;
    for (const QString& group : mw::listGroups(root, "300dpi"))
        for (const QString& thumb : mw::listFrames(root + "300dpi/" + group + "/")) {
            SCOPED_TRACE((group + "/" + mw::frameName(thumb)).toStdString());
            const QString framePath = mw::frameFilePath(thumb);
            const mw::Image preview =
                mw::framePreview(small, mw::loadPreviewPieces(framePath, 1.0).value(), 0.5,
                                 mw::readInsetOffsets(mw::FrameLibrary(), mw::folderOf(framePath), mw::frameName(framePath)),
                                 boxW, boxH)
                    .value();
            const QRect box = layout.pictureBox(i);
            const int x0 = box.left() + (box.width() - preview.width()) / 2;
            const int y0 = box.bottom() + 1 - preview.height();
            EXPECT_GE(psnr(sheet, x0, y0, preview), 30.0);
            // The caption is written under the picture; above the picture the box is empty.
            EXPECT_GT(darkPixels(sheet, layout.captionBox(i)), 20);
            EXPECT_EQ(darkPixels(sheet, QRect(box.left(), box.top(), box.width(), y0 - box.top())), 0);
            ++i;
        }
    EXPECT_EQ(i, frames);
}

struct Refusal {
    const char* name;
    std::vector<std::string> extra;  // after --contact-sheet OUT; "PHOTO" is the fixture photo
    bool outIsPhoto;
    int status;
    const char* message;
};

class ContactSheetRefuses : public mwtest::CliFixture, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ContactSheetRefuses, WithAMessageAndNothingReplaced)
{
    const Refusal& c = GetParam();
    const path p = photo("p.png");
    const auto before = mwtest::fs::file_size(p);
    const path out = c.outIsPhoto ? p : dir / "sheet.jpg";
    std::vector<std::string> args = {"--contact-sheet", out.string(), "--library", library()};
    for (const std::string& a : c.extra)
        args.push_back(a == "PHOTO" ? p.string() : a);
    const ToolRun r = runTool(args);
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_EQ(mwtest::fs::file_size(p), before);
    if (!c.outIsPhoto) {
        EXPECT_FALSE(mwtest::fs::exists(out));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContactSheetRefuses,
    ::testing::Values(Refusal{"OverThePhoto", {"PHOTO"}, true, 1, "would replace the photo"},
                      Refusal{"TwoPhotos", {"PHOTO", "PHOTO"}, false, 2, "exactly one photo"},
                      Refusal{"NoPhoto", {}, false, 2, "exactly one photo"},
                      Refusal{"EmptyDpiSet", {"--dpi", "300", "PHOTO"}, false, 1, "no frames in"},
                      Refusal{"UnreadablePhoto", {"missing.png"}, false, 1, "missing.png"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// A sheet that cannot be created is told as the system words it, and the program ends with a
// failed status rather than on an escaped exception.
TEST_F(ContactSheet, ASheetThatCannotBeCreatedIsTold)
{
    const path out = dir / "nowhere" / "sheet.jpg";
    const ToolRun r = runTool({"--contact-sheet", out.string(), "--library", library(), photo("p.png").string()});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("mountwell-frame: Cannot create file \"" + out.string() + "\"."), std::string::npos)
        << r.output;
    EXPECT_FALSE(mwtest::fs::exists(out));
}

// A frame with a missing piece gets a tile saying so; the sheet is still written, with a
// failed status, and the other frames are tried on as usual.
TEST_F(ContactSheet, FrameWithAMissingPieceIsReportedInItsTile)
{
    for (const char* k : {"01", "02", "03", "04", "06", "07", "08", "09"})
        mwtest::fs::copy_file(group / (std::string("box_") + k + ".png"), group / (std::string("ash_") + k + ".png"));
    mwtest::fs::copy_file(group / "box_thumb.jpg", group / "ash_thumb.jpg");
    mwtest::fs::remove(group / "ash_07.png");
    const path out = dir / "sheet.png";
    const ToolRun r = runTool({"--contact-sheet", out.string(), "--library", library(), photo("p.png").string()});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("Tiny/ash"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("ash_07.png"), std::string::npos) << r.output;
    mw::Image sheet;
    ASSERT_TRUE(mw::readImage(out.string(), sheet).isOk());
    const Layout layout(2, 100, 80);
    // Tile 0 (ash) is the grey card; tile 1 (box) shows the blue frame around the red photo,
    // 100 x 80 as it is (never enlarged).
    const QRect ash = layout.pictureBox(0), box = layout.pictureBox(1);
    EXPECT_EQ(sheet.pixel(ash.left() + 2, ash.top() + 2).r, 236);
    const mw::Rgba frame = sheet.pixel(box.center().x(), box.bottom());
    EXPECT_LT(frame.r, 60);
    EXPECT_GT(frame.b, 150);
    const mw::Rgba inside = sheet.pixel(box.center().x(), box.bottom() - 40);
    EXPECT_GT(inside.r, 150);
    EXPECT_LT(inside.b, 100);
}

// Each tile's box takes the photo's proportions: the framed picture of a landscape photo fills
// its box from the top, with no empty band above the row, and a portrait photo's from side to
// side.
TEST_F(ContactSheet, TilesTakeThePhotosProportions)
{
    struct Case {
        const char* what;
        int width, height;
        QSize picture;
    };
    const Case cases[] = {{"landscape", 800, 400, {320, 160}}, {"portrait", 300, 600, {160, 320}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const path p = photo(std::string(c.what) + ".png", c.width, c.height);
        const path out = dir / (std::string(c.what) + "_sheet.png");
        const ToolRun r = runTool({"--contact-sheet", out.string(), "--library", library(), p.string()});
        ASSERT_EQ(r.status, 0) << r.output;
        mw::Image sheet;
        ASSERT_TRUE(mw::readImage(out.string(), sheet).isOk());
        const Layout layout(1, c.width, c.height);
        EXPECT_EQ(layout.picture, c.picture);
        ASSERT_EQ(sheet.width(), layout.sheetSize().width());
        ASSERT_EQ(sheet.height(), layout.sheetSize().height());
        // The blue frame runs along the box's top edge (landscape) or its left edge (portrait).
        const QRect box = layout.pictureBox(0);
        const bool landscape = c.width > c.height;
        const mw::Rgba edge = landscape ? sheet.pixel(box.center().x(), box.top())
                                        : sheet.pixel(box.left(), box.center().y());
        EXPECT_LT(edge.r, 60);
        EXPECT_GT(edge.b, 150);
    }
}

// The sheet needs a drawing platform, whose start-up notes (a desktop session's runtime folder
// that is not set, as under cron or in a container) are not the tool's to print: the output is
// the tool's own line and nothing else.
TEST_F(ContactSheet, OnlyTheToolsOwnWordsWithoutARuntimeFolder)
{
    const path out = dir / "sheet.png";
    const mwtest::ToolRun r = mwtest::runProgram(
        MW_CLI_EXE, {"--contact-sheet", out.string(), "--library", library(), photo("p.png").string()},
        "unset XDG_RUNTIME_DIR; ");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, out.string() + ": 1 frames\n");
}

} // namespace
