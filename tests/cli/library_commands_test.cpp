// The batch tool on the library itself: the user's frames over an installed library, and the
// library check.
#include "fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

using mwtest::fs::path;

// Splits the tool's output at newlines with getline, so a trailing newline adds no empty last line
// and empty output gives no lines at all; the tests count these lines, so that difference matters.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Makes the parent folders first, so a file can land in a folder that no frame has created yet;
// binary mode writes the text byte for byte, and an empty string leaves a zero-byte file.
void writeText(const path& p, const std::string& text) {
    mwtest::fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A frame of 10 x 10 pieces (thicknesses all agree) in <root>/<dpi>/<group>/.
void writeFrame(const path& root, const std::string& dpi, const std::string& group, const std::string& name,
                mw::Rgba colour = mwtest::kFrameBlue) {
    // An ASSERT in a void helper returns only from the helper, so the calling test carries on even
    // when a frame could not be written.
    const mw::Status st = mwtest::writeSolidFrame(root / dpi / group, name, colour);
    ASSERT_TRUE(st.isOk()) << st.reason();
}

class LibraryCommands : public mwtest::CliFixture {};

// Six frames go into both dpi sets and each one is then broken in a different way, so every
// expected line comes from a single cause.
TEST_F(LibraryCommands, CheckNamesOneFaultPerFrame) {
    const path root = dir / "lib";
    for (const char* dpi : {"150dpi", "300dpi"})
        for (const char* name : {"good", "gone", "broken", "empty", "thick", "badthumb"})
            writeFrame(root, dpi, "G", name);
    // Written in the 150dpi set only, so that the check reports it as absent from the 300dpi set.
    writeFrame(root, "150dpi", "G", "lonely");
    const path g = root / "150dpi" / "G";
    mwtest::fs::remove(g / "gone_07.png");
    writeText(g / "broken_02.png", "not a picture");
    writeText(g / "empty_04.png", "");
    // Piece 02 is 12 pixels tall while 01 and 03 stay 10, which is why the message lists "01: 10,
    // 02: 12, 03: 10".
    mwtest::writeOrFail(g / "thick_02.png", mw::Image(10, 12, true, mwtest::kFrameBlue));
    writeText(g / "badthumb_thumb.jpg", "garbage");
    // The 300dpi set's settings carry a value that is not a number, an offsetLeft of 501 just past
    // the 0 to 500 range, and a -1 under [good] that must draw no line.
    writeText(root / "300dpi" / "G" / "settings.ini",
              "[transparent offsets]\noffsetLeft=12\noffsetTop=wide\n[good]\noffsetLeft=-1\noffsetTop=3\n"
              "[thick]\noffsetLeft=501\n");

    // Exit status 1 because faults were found; the sound-library test below gets 0.
    const mwtest::ToolRun r = mwtest::runProgram(MW_CLI_EXE, {"--check-library", "--library", root.string()});
    EXPECT_EQ(r.status, 1) << r.output;
    const std::vector<std::string> lines = linesOf(r.output);
    struct Expected {
        const char* prefix;
        const char* part;
    };
    // Each entry's prefix must start a line and its part may appear anywhere after it; the order
    // of the lines is not checked.
    const Expected expected[] = {
        {"G/gone: ", "missing piece gone_07.png"},
        {"G/broken: ", "piece broken_02.png does not decode"},
        {"G/empty: ", "piece empty_04.png"},
        {"G/thick: ", "top pieces are not equally thick (01: 10, 02: 12, 03: 10 pixels)"},
        {"G/badthumb: ", "the thumbnail does not decode"},
        {"G/lonely: ", "only in the 150dpi set, not in the 300dpi set"},
        {"G: ", "[transparent offsets] offsetTop \"wide\" is not a whole number"},
        {"G/thick: ", "[thick] offsetLeft 501 lies outside 0 to 500"},
    };
    for (const Expected& e : expected) {
        const bool found = std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            // rfind with position 0 matches only at the start, so this is a starts-with test.
            return line.rfind(e.prefix, 0) == 0 && line.find(e.part) != std::string::npos;
        });
        EXPECT_TRUE(found) << e.prefix << e.part << "\nin:\n" << r.output;
    }
    // Eight expected entries against eight lines, so no further line, such as a summary, may
    // appear beside the faults.
    EXPECT_EQ(lines.size(), std::size(expected)) << r.output;  // nothing about the sound frame or -1
    for (const std::string& line : lines) EXPECT_EQ(line.find("G/good"), std::string::npos) << line;
}

// Pieces of unequal thickness build as they are: a note, not a fault.
TEST_F(LibraryCommands, UnequalPieceThicknessIsANoteAndTheCheckSucceeds) {
    const path root = dir / "lib";
    for (const char* dpi : {"150dpi", "300dpi"}) writeFrame(root, dpi, "G", "thick");
    // Only the 150dpi copy gets the 12-pixel piece, so the note names that set and the 300dpi set
    // stays sound.
    mwtest::writeOrFail(root / "150dpi" / "G" / "thick_02.png", mw::Image(10, 12, true, mwtest::kFrameBlue));
    const mwtest::ToolRun r = mwtest::runProgram(MW_CLI_EXE, {"--check-library", "--library", root.string()});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("G/thick: 150dpi: note: the top pieces are not equally thick"), std::string::npos)
        << r.output;
}

TEST_F(LibraryCommands, CheckOfASoundLibrarySaysSoAndSucceeds) {
    const path root = dir / "lib";
    for (const char* dpi : {"150dpi", "300dpi"}) writeFrame(root, dpi, "G", "good");
    const mwtest::ToolRun r = mwtest::runProgram(MW_CLI_EXE, {"--check-library", "--library", root.string()});
    EXPECT_EQ(r.status, 0) << r.output;
    // A sound library gives exactly one line, the summary; the frame present in both dpi sets
    // counts as one frame.
    EXPECT_EQ(linesOf(r.output).size(), 1u) << r.output;
    EXPECT_NE(r.output.find("no faults in 1 frames in 1 groups"), std::string::npos) << r.output;
}

// A plain TEST without the fixture: it checks the folder named by MW_FRAMES_DIR, not a library
// built by the test.
TEST(StarterLibraryCheck, EveryStarterFrameIsSound) {
    const mwtest::ToolRun r = mwtest::runProgram(MW_CLI_EXE, {"--check-library", "--library", MW_FRAMES_DIR});
    EXPECT_EQ(r.status, 0) << r.output;
}

// An installed copy: the tool in <prefix>/bin, the shared library in <prefix>/share/mountwell,
// the user's frames in $XDG_DATA_HOME.
TEST_F(LibraryCommands, AnInstalledToolSeesTheUsersFramesOverTheShared) {
    const path bin = dir / "usr" / "bin";
    mwtest::fs::create_directories(bin);
    // The copy runs from <prefix>/bin, so the shared frames at <prefix>/share/mountwell/frames sit
    // where the installed layout puts them.
    mwtest::fs::copy_file(MW_CLI_EXE, bin / "mountwell-frame");
    const path shared = dir / "usr" / "share" / "mountwell" / "frames";
    const path user = dir / "data" / "mountwell" / "frames";
    writeFrame(shared, "150dpi", "Wood", "oak");
    writeFrame(shared, "150dpi", "Wood", "ash");
    writeFrame(shared, "150dpi", "Metal", "tin");
    // The user's group is spelt "wood" where the shared one is "Wood", and this oak is green
    // rather than the default blue.
    writeFrame(user, "150dpi", "wood", "oak", mw::Rgba{0, 200, 0, 255});
    writeFrame(user, "150dpi", "Mine", "pine");
    // A shell prefix handed to runProgram; shellQuote keeps a folder path with spaces or quotes as
    // one word.
    const std::string env = "export XDG_DATA_HOME=" + mwtest::shellQuote((dir / "data").string()) + "; ";
    const std::string exe = (bin / "mountwell-frame").string();

    const mwtest::ToolRun list = mwtest::runProgram(exe, {"--list"}, env);
    ASSERT_EQ(list.status, 0) << list.output;
    // The groups merge whatever their case and the listing uses the user's spelling, so the shared
    // ash appears as wood/ash and only one oak is listed.
    EXPECT_EQ(list.output, "Metal/tin\nMine/pine\nwood/ash\nwood/oak\n");

    // The user's oak (green) is the one framed; --library names one library alone.
    const path p = photo("p.png", 100, 80);
    const path out = dir / "out.png";
    // The frame is asked for in the shared spelling "Wood/oak", yet it must resolve to the user's
    // copy.
    const mwtest::ToolRun framed = mwtest::runProgram(exe, {"--frame", "Wood/oak", "-o", out.string(), p.string()}, env);
    ASSERT_EQ(framed.status, 0) << framed.output;
    mw::Image img;
    ASSERT_TRUE(mw::readImage(out.string(), img).isOk());
    // Pixel (0, 0) lies on the frame, so a green value of 200 shows that the user's green pieces
    // were used, not the blue shared ones.
    EXPECT_EQ(img.pixel(0, 0).g, 200);
    // With --library, only the shared folder is read: the user's frames vanish and the group keeps
    // the spelling "Wood".
    const mwtest::ToolRun alone = mwtest::runProgram(exe, {"--library", shared.string(), "--list"}, env);
    EXPECT_EQ(alone.output, "Metal/tin\nWood/ash\nWood/oak\n");
}

} // namespace
