// mountwell-frame --make-frame: exit statuses, messages, and the new frame in --list.
#include "cli/fixture.h"
#include "framelib/frame_pictures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

// Status -1 stands for "no normal exit": either popen failed or the tool was ended by a signal.
struct ToolRun {
    int status = -1;
    std::string output;  // stdout and stderr together
};

// Runs the tool through the shell, wrapping each argument in single quotes; an embedded quote
// becomes '\'' (close, escaped quote, reopen), so it's becomes 'it'\''s'. exec lets pclose report
// the tool's own status, 2>&1 merges the two streams, and /dev/null as input stops the tool from
// waiting on a terminal.
ToolRun tool(const std::vector<std::string>& args)
{
    std::string cmd = std::string("exec '") + MW_CLI_EXE + "'";
    for (const auto& a : args) {
        cmd += " '";
        for (char c : a) cmd += c == '\'' ? std::string("'\\''") : std::string(1, c);
        cmd += "'";
    }
    cmd += " 2>&1 </dev/null";
    ToolRun r;
    FILE* p = popen(cmd.c_str(), "r");
    // If popen fails, the result has status -1 and no output.
    if (!p) return r;
    char buf[4096];
    // Reads 4096-byte chunks until fread returns 0 at end of stream.
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.output.append(buf, n);
    const int st = pclose(p);
    // WEXITSTATUS is read only after WIFEXITED confirms a normal exit.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

class MakeFrame : public mwtest::CliFixture {
protected:
    // Uses EXPECT rather than ASSERT so that it can return a value; after a failed read, the
    // caller gets whatever readImage left in the image.
    static mw::Image load(const fs::path& p)
    {
        mw::Image img;
        const mw::Status st = mw::readImage(p.string(), img);
        EXPECT_TRUE(st.isOk()) << p << ": " << st.reason();
        return img;
    }
    // Writes the picture that --make-frame is fed as beads.png in the test folder; the frame made
    // from it is reported with a 30 px border.
    std::string picture()
    {
        const auto p = dir / "beads.png";
        mwtest::writeOrFail(p, mwtest::drawFramePicture(240, 180, 30, mwtest::Moulding::Beads, true));
        return p.string();
    }
};

TEST_F(MakeFrame, MakesTheFrameThatListThenShows)
{
    const std::string pic = picture();
    const ToolRun made = tool({"--make-frame", pic, "--name", "Gold/Beads", "--library", library(), "--inset", "10"});
    EXPECT_EQ(made.status, 0) << made.output;
    EXPECT_NE(made.output.find("border 30 px"), std::string::npos) << made.output;
    // The frame is made into both the 150 and the 300 dpi sets, so --list finds it at either
    // resolution.
    for (const char* dpi : {"150", "300"}) {
        const ToolRun list = tool({"--list", "--dpi", dpi, "--library", library()});
        EXPECT_EQ(list.status, 0) << list.output;
        EXPECT_NE(list.output.find("Gold/Beads"), std::string::npos) << dpi << ": " << list.output;
    }
    // The new frame frames a photo.
    const ToolRun framed = tool({"--library", library(), "--dpi", "300", "--frame", "Gold/Beads", "-o",
                             (dir / "out.jpg").string(), photo("p.jpg", 300, 200).string()});
    EXPECT_EQ(framed.status, 0) << framed.output;

    // The same name in other letter cases still counts as taken: the tool exits with 1 and points
    // to --force.
    const ToolRun again = tool({"--make-frame", pic, "--name", "gold/BEADS", "--library", library()});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.output.find("mountwell-frame: "), std::string::npos);
    EXPECT_NE(again.output.find("--force"), std::string::npos) << again.output;
    // With --force the frame is rebuilt. Here a 20 px border is drawn at 150 dpi, which becomes 40
    // px in the 300dpi set, the width checked below.
    const ToolRun forced = tool({"--make-frame", pic, "--name", "Gold/Beads", "--library", library(), "--force",
                             "--border", "20", "--picture-dpi", "150"});
    EXPECT_EQ(forced.status, 0) << forced.output;
    // Two levels above the fixture's group folder is the folder that holds the dpi sets.
    EXPECT_EQ(load(group.parent_path().parent_path() / "300dpi/Gold/Beads_01.png").width(), 40);
}

TEST_F(MakeFrame, RefusalsAndUsageErrors)
{
    const std::string pic = picture();
    const std::string lib = library();
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    // Usage errors exit with 2 and are caught before any library is named; refusals exit with 1
    // and are reached with --library given.
    const Case cases[] = {
        {{"--make-frame", pic}, 2, "--name"},
        {{"--make-frame", pic, "--name", "Beads"}, 2, "GROUP/NAME"},
        {{"--make-frame", pic, "--name", "G/B", "--border", "0"}, 2, "--border"},
        {{"--make-frame", pic, "--name", "G/B", "--inset", "501"}, 2, "--inset"},
        {{"--make-frame", pic, "--name", "G/B", "--picture-dpi", "5"}, 2, "--picture-dpi"},
        {{"--make-frame", pic, "--name", "G/B", "photo.jpg"}, 2, "no photos"},
        {{"--frame", "Tiny/box", "--border", "3", "photo.jpg"}, 2, "--make-frame"},
        {{"--make-frame", pic, "--name", "G/Oak_Dark", "--library", lib}, 1, "\"_\""},
        {{"--make-frame", pic, "--name", "G/a/b", "--library", lib}, 1, "\"/\""},
        {{"--make-frame", pic, "--name", "G/B", "--border", "90", "--library", lib}, 1, "half"},
        {{"--make-frame", (dir / "missing.png").string(), "--name", "G/B", "--library", lib}, 1, "missing.png"},
        {{"--make-frame", garbage("junk.png").string(), "--name", "G/B", "--library", lib}, 1, "junk.png"},
        {{"--make-frame", photo("flat.png").string(), "--name", "G/B", "--library", lib}, 1, "No opening"},
    };
    // The joined arguments go into SCOPED_TRACE, so a failure names the command line that caused
    // it.
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        const ToolRun r = tool(c.args);
        EXPECT_EQ(r.status, c.status) << r.output;
        // Every message, usage error or refusal, must start with the tool's name.
        EXPECT_EQ(r.output.rfind("mountwell-frame: ", 0), 0u) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
    // No refused case may leave a 300dpi folder behind under dir/frames.
    EXPECT_FALSE(fs::exists(dir / "frames" / "300dpi"));
    const ToolRun help = tool({"--help"});
    for (const char* option : {"--make-frame", "--border", "--inset", "--picture-dpi", "--force"})
        EXPECT_NE(help.output.find(option), std::string::npos) << option;
}

} // namespace
