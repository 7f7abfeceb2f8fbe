// The user's library over the shared one: what is listed, which settings a frame gets, where an
// edit goes; and that a portable copy and --library stay one library.
#include "framelib/frame_library.h"
#include "framelib/inset_offsets.h"
#include "framelib/layered_library.h"
#include "imaging/status.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void writeFile(const QString& path, const QByteArray& text = {})
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(text);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList fileNames(const QStringList& paths)
{
    QStringList names;
    for (const QString& p : paths)
        names << QFileInfo(p).fileName();
    return names;
}

// shared/: Wood (oak, birch, with settings), Metal (tin); user/: wood (oak again, pine, with a
// section of its own for oak), Mine (x).
class LayeredLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_shared = m_dir.path() + "/shared/";
        m_user = m_dir.path() + "/user/";
        for (const char* f : {"150dpi/Wood/oak_thumb.jpg", "150dpi/Wood/birch_thumb.jpg", "150dpi/Metal/tin_thumb.jpg",
                              "300dpi/Wood/oak_thumb.jpg"})
            writeFile(m_shared + f);
        writeFile(m_shared + "150dpi/Wood/settings.ini",
                  "[transparent offsets]\noffsetLeft=12\noffsetTop=12\n[oak]\noffsetLeft=20\noffsetTop=18\n[birch]\noffsetLeft=3\noffsetTop=4\n");
        for (const char* f : {"150dpi/wood/OAK_thumb.jpg", "150dpi/wood/pine_thumb.jpg", "150dpi/Mine/x_thumb.jpg"})
            writeFile(m_user + f);
        writeFile(m_user + "150dpi/wood/settings.ini", "[oak]\noffsetLeft=5\noffsetTop=6\n");
    }

    mw::FrameLibrary layered() const { return mw::FrameLibrary::layered(m_user, m_shared); }

    QTemporaryDir m_dir;
    QString m_shared, m_user;
};

TEST_F(LayeredLibrary, ListsTheUnionAndTheUsersFrameWins)
{
    struct Case {
        const char* name;
        mw::FrameLibrary library;
        QStringList groups;       // of 150dpi
        QStringList woodFrames;   // file names in group Wood
    };
    const Case cases[] = {
        {"installed", layered(), {"Metal", "Mine", "wood"}, {"birch_thumb.jpg", "OAK_thumb.jpg", "pine_thumb.jpg"}},
        {"shared alone (--library)", mw::FrameLibrary::single(m_shared), {"Metal", "Wood"},
         {"birch_thumb.jpg", "oak_thumb.jpg"}},
        {"user's alone (--library)", mw::FrameLibrary::single(m_user), {"Mine", "wood"},
         {"OAK_thumb.jpg", "pine_thumb.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.library.groups("150dpi"), c.groups);
        EXPECT_EQ(fileNames(c.library.frames("150dpi", "Wood")), c.woodFrames);
        // Listing by a folder of either layer gives the same union.
        EXPECT_EQ(fileNames(c.library.framesOfFolder(c.library.groupFolder("150dpi", "WOOD"))), c.woodFrames);
    }
    // The user's oak is the one listed; the shared set that only the shared library has still lists.
    EXPECT_TRUE(layered().frames("150dpi", "Wood").contains(m_user + "150dpi/wood/OAK_thumb.jpg"));
    EXPECT_TRUE(layered().hasDpiSet("300dpi"));
    EXPECT_EQ(layered().relativeFolder(m_user + "150dpi/wood/pine_thumb.jpg"), "150dpi/wood/");
    EXPECT_EQ(layered().relativeFolder(m_shared + "150dpi/Wood/birch_thumb.jpg"), "150dpi/Wood/");
}

TEST_F(LayeredLibrary, SectionsOfTheUsersFileComeFirst)
{
    struct Case {
        const char* folder;  // relative to the temporary folder
        const char* frame;
        mw::InsetOffsets expected;
    };
    const Case cases[] = {
        {"shared/150dpi/Wood/", "oak", {5, 6}},    // the user's section over the shared one
        {"user/150dpi/wood/", "oak", {5, 6}},      // from either layer's folder
        {"shared/150dpi/Wood/", "birch", {3, 4}},  // only the shared file has it
        {"user/150dpi/wood/", "pine", {12, 12}},   // the shared group default reaches user frames
        {"shared/150dpi/Metal/", "tin", {0, 0}},   // no file anywhere
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + c.frame);
        EXPECT_EQ(mw::readInsetOffsets(layered(), m_dir.path() + "/" + c.folder, c.frame), c.expected);
    }
    // Without the layering each folder stands alone.
    const mw::FrameLibrary single = mw::FrameLibrary::single(m_shared);
    EXPECT_EQ(mw::readInsetOffsets(single, m_shared + "150dpi/Wood/", "oak"), (mw::InsetOffsets{20, 18}));
    EXPECT_EQ(mw::readInsetOffsets(single, m_user + "150dpi/wood/", "pine"), (mw::InsetOffsets{0, 0}));
}

TEST_F(LayeredLibrary, EditsGoToTheUsersFileAndNeverToTheShared)
{
    const QByteArray sharedBefore = readFile(m_shared + "150dpi/Wood/settings.ini");
    // birch's own section lives in the shared file: the user's file gets a copy with the new values.
    mw::writeInsetOffsets(layered(), m_shared + "150dpi/Wood/", "birch", {7, 8});
    EXPECT_EQ(mw::readInsetOffsets(layered(), m_shared + "150dpi/Wood/", "birch"), (mw::InsetOffsets{7, 8}));
    // A frame without a section edits the group default, in the user's file too.
    mw::writeInsetOffsets(layered(), m_shared + "150dpi/Wood/", "pine", {30, 31});
    EXPECT_EQ(mw::readInsetOffsets(layered(), m_user + "150dpi/wood/", "pine"), (mw::InsetOffsets{30, 31}));
    EXPECT_EQ(readFile(m_shared + "150dpi/Wood/settings.ini"), sharedBefore);
    const mw::IniFile user(m_user + "150dpi/wood/settings.ini");
    EXPECT_EQ(user.readInteger("birch", "offsetLeft", 0), 7);
    EXPECT_EQ(user.readInteger("transparent offsets", "offsetTop", 0), 31);
    EXPECT_EQ(user.readInteger("oak", "offsetLeft", 0), 5);  // the rest of the file is kept

    // A group only the shared library has gets the user's folder and file on the first edit.
    mw::writeInsetOffsets(layered(), m_shared + "150dpi/Metal/", "tin", {1, 2});
    EXPECT_TRUE(QFileInfo(m_user + "150dpi/Metal/settings.ini").isFile());
    EXPECT_FALSE(QFileInfo::exists(m_shared + "150dpi/Metal/settings.ini"));
    EXPECT_EQ(mw::readInsetOffsets(layered(), m_shared + "150dpi/Metal/", "tin"), (mw::InsetOffsets{1, 2}));

    // A group that is nowhere gets no folders: the write fails as in a one-library copy.
    const QString nowhere = m_shared + "150dpi/" + mw::kNoFrameSection + "/";
    EXPECT_THROW(mw::writeInsetOffsets(layered(), nowhere, "noframe", {1, 1}), mw::FileError);
    EXPECT_FALSE(QFileInfo::exists(m_user + "150dpi/noframe"));
}

TEST_F(LayeredLibrary, AFailedEditNamesTheUsersFileAndWritesNothing)
{
    // A file where the user's group folder would go: even root cannot make the folder.
    writeFile(m_user + "150dpi/Metal", "in the way");
    const QString target = m_user + "150dpi/Metal/settings.ini";
    try {
        mw::writeInsetOffsets(layered(), m_shared + "150dpi/Metal/", "tin", {9, 9});
        ADD_FAILURE() << "the write should fail";
    } catch (const mw::FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + target.toStdString());
    }
    EXPECT_FALSE(QFileInfo::exists(m_shared + "150dpi/Metal/settings.ini"));
    EXPECT_EQ(readFile(m_user + "150dpi/Metal"), "in the way");
    EXPECT_EQ(QDir(m_user + "150dpi").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 3);
}

TEST(ProgramLibrary, PortableCopyIsOneLibraryAndAnInstalledOneIsLayered)
{
    QTemporaryDir dir;
    const QByteArray savedXdg = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + "/data"));
    EXPECT_EQ(mw::userLibraryRoot(), dir.path() + "/data/mountwell/frames/");

    writeFile(dir.path() + "/portable/frames/150dpi/Wood/oak_thumb.jpg");
    const mw::FrameLibrary portable = mw::FrameLibrary::forProgram(dir.path() + "/portable/");
    EXPECT_FALSE(portable.isLayered());
    EXPECT_EQ(portable.writableRoot(), dir.path() + "/portable/frames/");

    const mw::FrameLibrary installed = mw::FrameLibrary::forProgram(dir.path() + "/usr/bin/");
    ASSERT_TRUE(installed.isLayered());
    EXPECT_EQ(installed.writableRoot(), dir.path() + "/data/mountwell/frames/");
    EXPECT_EQ(installed.mainRoot(), mw::libraryRoot(dir.path() + "/usr/bin/"));

    qputenv("XDG_DATA_HOME", "relative/path");  // not absolute: ignored, as the desktop does
    EXPECT_EQ(mw::userLibraryRoot(), QDir::homePath() + "/.local/share/mountwell/frames/");
    if (savedXdg.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", savedXdg);
}

} // namespace
