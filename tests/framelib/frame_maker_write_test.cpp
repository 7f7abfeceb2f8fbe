// Writing a new frame: what lands in the library, the refusals, and that a failure leaves the
// library as it was.
#include "framelib/frame_maker.h"

#include "framelib/frame_library.h"
#include "framelib/frame_pictures.h"
#include "framelib/inset_offsets.h"
#include "imaging/image_io.h"
#include "settings/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using mwtest::Moulding;

// Each test gets a fresh library root under the temp folder. Here the root text has no trailing
// slash, whereas the deep-path test passes one.
class NewFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::temp_directory_path() / ("mw_newframe_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    QString rootText() const { return QString::fromStdString(root.string()); }

    // A 240 x 180 beads picture with a 30-pixel ring and a transparent opening. Its tiles are 12
    // pixels, which the size checks below rely on.
    static mw::Image picture() { return mwtest::drawFramePicture(240, 180, 30, Moulding::Beads, true); }
    static mw::NewFrameRequest request(const char* group, const char* name)
    {
        mw::NewFrameRequest r;
        r.group = group;
        r.name = name;
        return r;
    }
    // Reads an image, records a non-fatal failure naming the path on error, and returns whatever
    // img then holds.
    mw::Image load(const fs::path& p) const
    {
        mw::Image img;
        const mw::Status st = mw::readImage(p.string(), img);
        EXPECT_TRUE(st.isOk()) << p << ": " << st.reason();
        return img;
    }
    // Every file and folder under the root with its bytes, to compare a library before and after.
    std::map<std::string, std::string> snapshot() const
    {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            std::string bytes = "<folder>";
            if (e.is_regular_file()) {
                std::ostringstream s;
                s << std::ifstream(e.path(), std::ios::binary).rdbuf();
                bytes = s.str();
            } else if (e.is_symlink()) {
                bytes = "<link>";
            }
            files[fs::relative(e.path(), root).string()] = bytes;
        }
        return files;
    }
    // Creates missing parent folders and writes the text in binary, so "\r\n" reaches the file
    // unchanged.
    void writeText(const fs::path& p, const std::string& text) const
    {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }

    fs::path root;
};

TEST_F(NewFrame, WritesPiecesThumbnailAndInsetIntoBothSets)
{
    writeText(root / "150dpi" / "Gold" / "settings.ini", "[Other]\r\noffsetLeft=4\r\noffsetTop=4\r\n");
    for (const int dpi : {300, 150}) {
        SCOPED_TRACE(dpi);
        // The 300 and 150 dpi pictures use different names, so the second write does not meet the
        // first frame.
        mw::NewFrameRequest r = request("Gold", dpi == 300 ? "Beads" : "Beads150");
        r.pictureDpi = dpi;
        r.inset = 12;
        const mw::Status st = mw::writeNewFrame(rootText(), picture(), r);
        ASSERT_TRUE(st.isOk()) << st.reason();
        const std::string name = r.name.toStdString();
        for (const char* set : {"150dpi", "300dpi"}) {
            SCOPED_TRACE(set);
            // atof reads the leading number of "150dpi". For a 300 dpi picture the 150 set has
            // factor 0.5 (corner 15, tile 6); for a 150 dpi picture the 300 set has factor 2
            // (corner 60, tile 24).
            const double factor = std::atof(set) / dpi;
            const fs::path group = root / set / "Gold";
            const mw::Image corner = load(group / (name + "_01.png"));
            EXPECT_EQ(corner.width(), int(30 * factor));
            EXPECT_TRUE(corner.hasAlpha());
            EXPECT_EQ(load(group / (name + "_02.png")).width(), int(12 * factor));
            EXPECT_EQ(load(group / (name + "_06.png")).height(), int(12 * factor));
            for (const char* k : {"03", "04", "07", "08", "09"})
                EXPECT_TRUE(fs::is_regular_file(group / (name + "_" + k + ".png"))) << k;
            const mw::Image thumb = load(group / (name + "_thumb.jpg"));
            // The 240 x 180 picture scaled so its longer side is 85 gives a shorter side near 64,
            // inside the 60 bound.
            EXPECT_EQ(std::max(thumb.width(), thumb.height()), 85);
            EXPECT_GE(std::min(thumb.width(), thumb.height()), 60);
            const QString folder = QString::fromStdString(group.string() + "/");
            EXPECT_EQ(mw::readInsetOffsets(mw::FrameLibrary(), folder, r.name), (mw::InsetOffsets{int(12 * factor), int(12 * factor)}));
            const QStringList frames = mw::listFrames(folder);
            EXPECT_TRUE(std::any_of(frames.begin(), frames.end(),
                                    [&](const QString& t) { return mw::frameName(t) == r.name; }));
        }
    }
    EXPECT_EQ(mw::IniFile(QString::fromStdString((root / "150dpi/Gold/settings.ini").string())).readInteger("Other", "offsetLeft", 0), 4);
    // rfind(prefix, 0) == 0 means the name begins with ".mw-new-", so any such folder fails the
    // test.
    for (const auto& e : fs::directory_iterator(root / "300dpi"))
        EXPECT_NE(e.path().filename().string().rfind(".mw-new-", 0), 0u) << "a staging folder was left behind";
}

TEST_F(NewFrame, RefusesWithTheReasonAndWritesNothing)
{
    // Bars at the top and bottom only: the transparent middle runs out at the sides.
    mw::Image bars(100, 80, true, mw::Rgba{0, 0, 0, 0});
    for (int y : {0, 1, 2, 77, 78, 79})
        for (int x = 0; x < 100; ++x)
            bars.setPixel(x, y, mw::Rgba{100, 70, 40, 255});
    // An opaque pattern with no uniform middle region; the uint8_t casts wrap the products to
    // 0..255.
    mw::Image noisy(60, 60, false);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            noisy.setPixel(x, y, mw::Rgba{uint8_t(x * 37 + y * 101), uint8_t(x * 13 ^ y * 7), uint8_t(x * y), 255});
    // reason is a substring that the refusal's text must contain. -1 is passed for border or inset
    // where a case does not test them.
    struct Refusal {
        const char* what;
        mw::Image picture;
        QString group, name;
        int border;
        int inset;
        const char* reason;
    };
    const mw::Image good = picture();
    const Refusal cases[] = {
        {"empty picture", mw::Image(), "G", "F", -1, -1, "empty"},
        {"1 x 1 picture", mw::Image(1, 1, true, mw::Rgba{0, 0, 0, 0}), "G", "F", -1, -1, "too small"},
        {"opening out to the edge", bars, "G", "F", -1, -1, "reaches its edge"},
        {"noise, no plain middle", noisy, "G", "F", -1, -1, "No opening"},
        {"border of half the height", good, "G", "F", 90, -1, "half the picture"},
        {"border of 0", good, "G", "F", 0, -1, "at least 1"},
        {"empty group", good, "", "F", -1, -1, "group name is empty"},
        {"empty name", good, "G", "", -1, -1, "frame name is empty"},
        {"slash in group", good, "a/b", "F", -1, -1, "\"/\""},
        {"slash in name", good, "G", "x/y", -1, -1, "\"/\""},
        {"dot group", good, ".", "F", -1, -1, "cannot be"},
        {"dot-dot group", good, "..", "F", -1, -1, "cannot be"},
        {"dot-dot name", good, "G", "..", -1, -1, "cannot be"},
        {"dot-dot path", good, "../G", "F", -1, -1, "\"/\""},
        {"underscore", good, "G", "Oak_Dark", -1, -1, "\"_\""},
        {"NUL", good, "G", QString("O") + QChar(0) + "k", -1, -1, "control character"},
        {"tab", good, "G\tH", "F", -1, -1, "control character"},
        {"too long", good, "G", QString(250, u'x'), -1, -1, "too long"},
        {"inset too large", good, "G", "F", -1, 501, "more than 500"},
        {"negative inset", good, "G", "F", -1, -5, "0 or more"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        mw::NewFrameRequest r = request("", "");
        r.group = c.group;
        r.name = c.name;
        r.border = c.border;
        r.inset = c.inset;
        const mw::Status st = mw::writeNewFrame(rootText(), c.picture, r);
        ASSERT_FALSE(st.isOk());
        EXPECT_NE(st.reason().find(c.reason), std::string::npos) << st.reason();
    }
    // Not even the dpi folders may have been created by any refusal.
    EXPECT_TRUE(snapshot().empty());
}

TEST_F(NewFrame, AnExistingFrameIsReplacedOnlyWhenAsked)
{
    ASSERT_TRUE(mw::writeNewFrame(rootText(), picture(), request("Gold", "Beads")).isOk());
    // Only in the 300 dpi set, in another case.
    fs::remove_all(root / "150dpi");
    const auto before = snapshot();
    for (const char* name : {"Beads", "BEADS", "beads"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(mw::frameExists(rootText(), "gold", name));
        const mw::Status st = mw::writeNewFrame(rootText(), picture(), request("GOLD", name));
        ASSERT_FALSE(st.isOk());
        EXPECT_NE(st.reason().find("already"), std::string::npos) << st.reason();
    }
    // None of the three refused writes touched the library, and "Bead" does not match "Beads".
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(mw::frameExists(rootText(), "Gold", "Bead"));

    // Replacing with a different spelling and a border of 20, so the new files can be told from
    // the old ones.
    mw::NewFrameRequest r = request("gold", "BEADS");
    r.replace = true;
    r.border = 20;
    ASSERT_TRUE(mw::writeNewFrame(rootText(), picture(), r).isOk());
    // The old files, spelled "Beads", are gone; the group folder kept its spelling.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root / "300dpi" / "Gold"))
        names.push_back(e.path().filename().string());
    // Nine files, each beginning "BEADS_", so nothing under the old spelling "Beads" remains in
    // the folder.
    EXPECT_EQ(names.size(), 9u);
    for (const std::string& n : names)
        EXPECT_EQ(n.rfind("BEADS_", 0), 0u) << n;
    EXPECT_EQ(load(root / "300dpi/Gold/BEADS_01.png").width(), 20);
}

TEST_F(NewFrame, AFailureInTheSecondSetLeavesTheLibraryAsItWas)
{
    // An old frame and another frame's offsets in the 150 dpi group; the 300 dpi group's place
    // taken by a link to nowhere, so the move into place fails after the 150 dpi set is in.
    ASSERT_TRUE(mw::writeNewFrame(rootText(), picture(), request("Gold", "Beads")).isOk());
    writeText(root / "150dpi/Gold/settings.ini", "[Other]\r\noffsetLeft=4\r\n");
    fs::remove_all(root / "300dpi" / "Gold");
    // The link points at a folder that does not exist, so moving the 300 dpi set into place fails
    // after the 150 dpi set has been written.
    fs::create_symlink(root / "nowhere", root / "300dpi" / "Gold");
    auto before = snapshot();
    mw::NewFrameRequest r = request("Gold", "Beads");
    r.replace = true;
    r.inset = 8;
    r.border = 25;
    mw::Status st = mw::writeNewFrame(rootText(), picture(), r);
    ASSERT_FALSE(st.isOk());
    EXPECT_NE(st.reason().find("300dpi"), std::string::npos) << st.reason();
    // The old frame, the other frame's settings.ini and the dangling link must all be exactly as
    // they were.
    EXPECT_EQ(snapshot(), before);

    // The 300 dpi set cannot even be made: a file in its place. A new library is left empty.
    fs::remove_all(root);
    fs::create_directories(root);
    // A file named 300dpi means the 300 dpi set cannot be written at all.
    writeText(root / "300dpi", "not a folder");
    before = snapshot();
    st = mw::writeNewFrame(rootText(), picture(), request("Gold", "Beads"));
    ASSERT_FALSE(st.isOk());
    EXPECT_EQ(snapshot(), before);
}

} // namespace

TEST_F(NewFrame, AFreshAccountGetsTheWholeWayDownToItsLibrary)
{
    // The user's library of an account that never had one: several folders above it are missing.
    const fs::path deep = root / "home" / ".local" / "share" / "mountwell" / "frames";
    // Only root exists; home/.local/share/mountwell/frames and the dpi and group folders below it
    // must all be created by writeNewFrame.
    const mw::Status st = mw::writeNewFrame(QString::fromStdString(deep.string() + "/"), picture(), request("Gold", "Beads"));
    ASSERT_TRUE(st.isOk()) << st.reason();
    for (const char* set : {"150dpi", "300dpi"})
        EXPECT_TRUE(fs::is_regular_file(deep / set / "Gold" / "Beads_09.png")) << set;
}
