#include "settings/recent_files.h"

#include "test_files.h"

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

TEST_P(PutOnTop, MovesAnEntryInAnyLetterCaseOrInsertsANewOne)
{
    QStringList list = GetParam().list;
    putOnTop(list, QString::fromLatin1(GetParam().path));
    EXPECT_EQ(list, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PutOnTop,
                         ::testing::Values(TopCase{{}, "/a.jpg", {"/a.jpg"}},
                                           TopCase{{"/a.jpg", "/b.jpg"}, "/c.jpg", {"/c.jpg", "/a.jpg", "/b.jpg"}},
                                           TopCase{{"/a.jpg", "/B.jpg"}, "/b.JPG", {"/B.jpg", "/a.jpg"}},
                                           TopCase{{"/a.jpg", "/b.jpg"}, "/A.jpg", {"/a.jpg", "/b.jpg"}}));

TEST(RecentFiles, KeyNamesGiveTheCountAndValuesComeFromFile0File1InOrder)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("options.ini");
    // File1 was deleted by hand: two keys, read as File0 and File1.
    test::writeBytes(ini, "[RecentFiles]\r\nFile0=/p/one.jpg\r\nFile2=/p/three.jpg\r\n");
    const QStringList existing{"/p/one.jpg", "/p/three.jpg"};
    auto exists = [&](const QString& path) { return existing.contains(path); };
    EXPECT_EQ(readRecentFiles(IniFile(ini), exists), QStringList{"/p/one.jpg"});

    test::writeBytes(ini, "[RecentFiles]\r\nFile0=/p/gone.jpg\r\nFile1=/p/three.jpg\r\nFile2=/p/one.jpg\r\n");
    EXPECT_EQ(readRecentFiles(IniFile(ini), exists), (QStringList{"/p/three.jpg", "/p/one.jpg"}));
}

TEST(RecentFiles, WritingReplacesTheSectionAndLeavesTheOthers)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("options.ini");
    test::writeBytes(path, "[Window]\r\nState=2\r\n\r\n[recentfiles]\r\nFile0=/old.jpg\r\nFile5=/x.jpg\r\n\r\n"
                           "[Other]\r\nKey=v\r\n");
    IniFile ini(path);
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
