/*
 * Checks the recent-file helpers: putOnTop reorders an in-memory list, readRecentFiles turns an
 * INI section into paths that pass an exists check, and writeRecentFiles puts a list back into an
 * IniFile. The reading tests write the INI bytes themselves with CR LF line ends. The writing test
 * saves and reopens the file, so the result is what a later run would read.
 */
#include "settings/recent_files.h"

#include "test_files.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mw {
namespace {

struct TopCase {
    QStringList list;
    const char* path;
    QStringList expected;
};

class PutOnTop : public ::testing::TestWithParam<TopCase> {};

TEST_P(PutOnTop, MovesAnEntryOrInsertsANewOne)
{
    QStringList list = GetParam().list;
    putOnTop(list, QString::fromLatin1(GetParam().path));
    EXPECT_EQ(list, GetParam().expected);
}

// The cases cover an empty list, a new path going in front of the rest, and an existing path
// moving up without being duplicated.
INSTANTIATE_TEST_SUITE_P(Cases, PutOnTop,
                         ::testing::Values(TopCase{{}, "/a.jpg", {"/a.jpg"}},
                                           TopCase{{"/a.jpg", "/b.jpg"}, "/c.jpg", {"/c.jpg", "/a.jpg", "/b.jpg"}},
                                           TopCase{{"/a.jpg", "/b.jpg"}, "/b.jpg", {"/b.jpg", "/a.jpg"}},
                                           // Names that differ in letter case are two files here.
                                           TopCase{{"/a.jpg", "/B.jpg"}, "/b.JPG", {"/b.JPG", "/a.jpg", "/B.jpg"}}));

TEST(RecentFiles, TwoPhotosWhoseNamesDifferInCaseAreTwoEntriesAndALinkIsItsFile)
{
    QTemporaryDir dir;
    const QString lower = dir.filePath("case.jpg"), upper = dir.filePath("Case.jpg"), link = dir.filePath("link.jpg");
    test::writeBytes(lower, "a");
    test::writeBytes(upper, "b");
    ASSERT_TRUE(QFile::link(lower, link));
    QStringList list{lower};
    putOnTop(list, upper);
    EXPECT_EQ(list, (QStringList{upper, lower}));
    // The link points at the lower-case file, so that existing entry moves to the top instead of
    // the link path being added, and the list ends as lower then upper.
    putOnTop(list, link);
    EXPECT_EQ(list, (QStringList{lower, upper}));
}

TEST(RecentFiles, KeyNamesGiveTheCountAndValuesComeFromFile0File1InOrder)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("options.ini");
    // File1 was deleted by hand: two keys, read as File0 and File1.
    test::writeBytes(ini, "[RecentFiles]\r\nFile0=/p/one.jpg\r\nFile2=/p/three.jpg\r\n");
    const QStringList existing{"/p/one.jpg", "/p/three.jpg"};
    auto exists = [&](const QString& path) { return existing.contains(path); };
    // Two keys mean File0 and File1 are read. File1 is absent and File2 is never looked at, which
    // leaves only the first path.
    EXPECT_EQ(readRecentFiles(IniFile(ini), exists), QStringList{"/p/one.jpg"});

    test::writeBytes(ini, "[RecentFiles]\r\nFile0=/p/gone.jpg\r\nFile1=/p/three.jpg\r\nFile2=/p/one.jpg\r\n");
    // With three keys, File0 to File2 are all read, and the first path is dropped because the
    // exists check rejects it.
    EXPECT_EQ(readRecentFiles(IniFile(ini), exists), (QStringList{"/p/three.jpg", "/p/one.jpg"}));
}

TEST(RecentFiles, WritingReplacesTheSectionAndLeavesTheOthers)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("options.ini");
    test::writeBytes(path, "[Window]\r\nState=2\r\n\r\n[recentfiles]\r\nFile0=/old.jpg\r\nFile5=/x.jpg\r\n\r\n"
                           "[Other]\r\nKey=v\r\n");
    IniFile ini(path);
    // The existing section is spelled in lower case and is still the one replaced: File5 is gone
    // afterwards, and only File0 and File1 remain.
    writeRecentFiles(ini, {"/new.jpg", "/old.jpg"});
    ini.save();
    const IniFile back(path);
    EXPECT_EQ(back.readString("Window", "State"), "2");
    EXPECT_EQ(back.readString("Other", "Key"), "v");
    EXPECT_EQ(back.keys("RecentFiles"), (QStringList{"File0", "File1"}));
    EXPECT_EQ(readRecentFiles(back, [](const QString&) { return true; }), (QStringList{"/new.jpg", "/old.jpg"}));
}

} // namespace
} // namespace mw
