/*
 * Tests for finding the frame library and the shared data folder, listing groups and frames,
 * naming frames from their thumbnails, building piece paths and resolving paths whose case differs
 * on disk. Each test builds its folders in a QTemporaryDir, using touch for empty files and
 * fileNames to compare listings without the temporary prefix.
 */
#include "framelib/frame_library.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <ostream>
#include <string>
#include <utility>
#include <gtest/gtest.h>

namespace {

// Creates the parent folders first, so a path deep in a new tree still gets its empty file.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
}

QStringList fileNames(const QStringList& paths)
{
    QStringList out;
    for (const QString& p : paths)
        out << QFileInfo(p).fileName();
    return out;
}

} // namespace

TEST(FrameLibrary, RootIsBesideTheProgram)
{
    // With a trailing slash or without, the same root comes back with frames/ appended after a
    // single separator.
    EXPECT_EQ(mw::libraryRoot("/opt/mountwell/"), "/opt/mountwell/frames/");
    EXPECT_EQ(mw::libraryRoot("/opt/mountwell"), "/opt/mountwell/frames/");
}

// An install keeps its data in <prefix>/share/mountwell/ beside <prefix>/bin/.
TEST(FrameLibrary, SharedDataFolderIsTheInstallsShareFolder)
{
    EXPECT_EQ(mw::sharedDataFolder("/usr/bin/"), "/usr/share/mountwell/");
    // The folder above bin gets share/mountwell/ appended: /opt/mw/bin gives
    // /opt/mw/share/mountwell/.
    EXPECT_EQ(mw::sharedDataFolder("/opt/mw/bin"), "/opt/mw/share/mountwell/");
}

// What sits beside the program and in the shared data folder, and what is found.
struct DataCase {
    const char* name;
    bool beside;
    bool shared;
    // Whether the test expects the shared folder rather than the one beside the program.
    bool expectShared;
};

// gtest prints the parameter through this in failure messages, showing only the case name.
void PrintTo(const DataCase& c, std::ostream* os)
{
    *os << c.name;
}

class DataFolderRule : public ::testing::TestWithParam<DataCase> {};

TEST_P(DataFolderRule, BesideTheProgramWinsThenTheSharedFolder)
{
    const DataCase& c = GetParam();
    QTemporaryDir dir;
    const QString program = dir.path() + "/bin/";
    // program is dir/bin/, so by the rule above its shared data folder is exactly this path.
    const QString shared = dir.path() + "/share/mountwell/";
    QDir().mkpath(program);
    // Each layout that is present gets a frames/150dpi/Wood group and a sample.jpg.
    for (const auto& [present, folder] : {std::pair{c.beside, program}, std::pair{c.shared, shared}}) {
        if (!present)
            continue;
        QDir().mkpath(folder + "frames/150dpi/Wood");
        touch(folder + "sample.jpg");
    }
    // In the none case neither folder exists and the answers fall back to the folder beside the
    // program.
    const QString expected = c.expectShared ? shared : program;
    EXPECT_EQ(mw::libraryRoot(program), expected + "frames/");
    EXPECT_EQ(mw::samplePhotoPath(program), expected + "sample.jpg");
    // Groups are listed only when some library exists on disk.
    if (c.beside || c.shared) {
        EXPECT_EQ(mw::listGroups(mw::libraryRoot(program), "150dpi"), QStringList{"Wood"});
    }
}

// Only sharedOnly expects the shared folder; in both, the folder beside the program wins. The
// lambda turns each case's name into its test name suffix.
INSTANTIATE_TEST_SUITE_P(Layouts, DataFolderRule,
                         ::testing::Values(DataCase{"both", true, true, false},
                                           DataCase{"besideOnly", true, false, false},
                                           DataCase{"sharedOnly", false, true, true},
                                           DataCase{"none", false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FrameLibrary, GroupsAreEverySubFolderSortedWithoutRegardToCase)
{
    QTemporaryDir dir;
    const QString root = dir.path() + "/frames/";
    for (const char* g : {"wood", "Metal", "classic", ".hidden"})
        QDir().mkpath(root + "150dpi/" + g);
    touch(root + "150dpi/notes.txt");  // a file is not a group
    // The sort ignores case, so Metal falls between classic and wood, and .hidden sorts first;
    // hidden folders count as groups while plain files do not.
    EXPECT_EQ(mw::listGroups(root, "150dpi"), (QStringList{".hidden", "classic", "Metal", "wood"}));
    EXPECT_TRUE(mw::listGroups(root, "300dpi").isEmpty());
    // A missing dpi folder gives an empty list rather than an error.
    EXPECT_FALSE(mw::dpiFolderExists(root, "300dpi"));
    EXPECT_TRUE(mw::dpiFolderExists(root, "150dpi"));
}

TEST(FrameLibrary, DpiFolderIsFoundWithoutRegardToCase)
{
    QTemporaryDir dir;
    const QString root = dir.path() + "/frames/";
    QDir().mkpath(root + "150DPI/Wood");
    EXPECT_EQ(mw::listGroups(root, "150dpi"), QStringList{"Wood"});
}

TEST(FrameLibrary, FramesAreThumbnailsInAnyCaseSorted)
{
    QTemporaryDir dir;
    const QString group = dir.path() + "/frames/150dpi/Wood/";
    // Only names ending in _thumb with a jpg extension in any case, directly in the group, are
    // frames: thumb.jpg has no underscore, oak_01.png is a piece and sub/ is not searched.
    for (const char* f : {"oak_thumb.jpg", "Birch_thumb.JPG", "gold_leaf_thumb.jpg", "oak_01.png", "notes.txt",
                          "thumb.jpg", "sub/inner_thumb.jpg"})
        touch(group + f);
    const QStringList frames = mw::listFrames(group);
    EXPECT_EQ(fileNames(frames), (QStringList{"Birch_thumb.JPG", "gold_leaf_thumb.jpg", "oak_thumb.jpg"}));
    // Listings are full paths, and Birch comes first because the sort ignores case.
    EXPECT_EQ(frames.first(), group + "Birch_thumb.JPG");
    QStringList names;
    for (const QString& f : frames)
        names << mw::frameName(f);
    EXPECT_EQ(names, (QStringList{"Birch", "gold", "oak"}));
    EXPECT_TRUE(mw::listFrames(dir.path() + "/missing/").isEmpty());
}

struct NamingCase {
    const char* thumb;
    const char* name;
    const char* frameFile;
};

class FrameNaming : public ::testing::TestWithParam<NamingCase> {};

TEST_P(FrameNaming, NameIsTextBeforeTheFirstUnderscore)
{
    const NamingCase& c = GetParam();
    EXPECT_EQ(mw::frameName(c.thumb), QString(c.name));
    EXPECT_EQ(mw::frameFilePath(c.thumb), QString(c.frameFile));
}

// _thumb.jpg gives an empty name; the dot in my.group leaves the extension alone; .JPG becomes
// .png too; a name with neither underscore nor extension is kept whole and gets .png appended.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameNaming,
    ::testing::Values(NamingCase{"/f/150dpi/Wood/oak_thumb.jpg", "oak", "/f/150dpi/Wood/oak_thumb.png"},
                      NamingCase{"/f/Wood/gold_leaf_thumb.jpg", "gold", "/f/Wood/gold_leaf_thumb.png"},
                      NamingCase{"/f/Wood/_thumb.jpg", "", "/f/Wood/_thumb.png"},
                      NamingCase{"/f/my.group/gilt_oak_thumb.JPG", "gilt", "/f/my.group/gilt_oak_thumb.png"},
                      NamingCase{"/f/my.group/plain", "plain", "/f/my.group/plain.png"}));

TEST(FrameLibrary, PiecePathsFollowTheKeypadAndTheFrameName)
{
    QTemporaryDir dir;
    const QString group = dir.path() + "/Wood/";
    const QString frame = group + "gilt_oak_thumb.png";
    QStringList got;
    // kPieceNumbers skips 5, so eight paths come back in keypad order 1 to 4 and 6 to 9.
    for (int k : mw::kPieceNumbers)
        got << mw::piecePath(frame, k);
    QStringList expected;
    // Only the text before the first underscore is kept: gilt_oak_thumb gives gilt_01.png.
    for (const char* s : {"01", "02", "03", "04", "06", "07", "08", "09"})
        expected << group + "gilt_" + s + ".png";
    EXPECT_EQ(got, expected);  // nothing exists: the exact paths
}

TEST(FrameLibrary, PiecesAndFoldersResolveWithoutRegardToCase)
{
    QTemporaryDir dir;
    touch(dir.path() + "/Frames/150DPI/Wood/OAK_01.PNG");
    touch(dir.path() + "/Frames/150DPI/Wood/oak_02.png");
    // The frame path is all lower case while the folders and files on disk are not, so every path
    // segment is matched on its own.
    const QString frame = dir.path() + "/frames/150dpi/wood/oak_thumb.png";
    EXPECT_EQ(mw::piecePath(frame, 1), dir.path() + "/Frames/150DPI/Wood/OAK_01.PNG");
    EXPECT_EQ(mw::piecePath(frame, 2), dir.path() + "/Frames/150DPI/Wood/oak_02.png");
    // Not there in any case: the path asked for comes back unchanged.
    EXPECT_EQ(mw::piecePath(frame, 3), dir.path() + "/frames/150dpi/wood/oak_03.png");
    // A folder path keeps its trailing slash after resolving.
    EXPECT_EQ(mw::resolveCaseInsensitive(dir.path() + "/frames/150dpi/"), dir.path() + "/Frames/150DPI/");
}

TEST(FrameLibrary, AnExactMatchWinsOverAnotherCase)
{
    QTemporaryDir dir;
    touch(dir.path() + "/g/oak_01.png");
    // Both spellings exist side by side here, so each request must come back exactly as asked.
    touch(dir.path() + "/g/OAK_01.png");
    EXPECT_EQ(mw::resolveCaseInsensitive(dir.path() + "/g/OAK_01.png"), dir.path() + "/g/OAK_01.png");
    EXPECT_EQ(mw::resolveCaseInsensitive(dir.path() + "/g/oak_01.png"), dir.path() + "/g/oak_01.png");
}
