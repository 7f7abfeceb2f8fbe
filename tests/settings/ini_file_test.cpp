/*
 * Tests the INI reader and writer: which texts parseInteger accepts, case-insensitive lookup of
 * sections and keys with the default returned for missing or unreadable values, writes that keep
 * comments, blank lines and line endings, saves that either replace the file whole or throw
 * FileError and keep the old one, and erasing keys and sections. Each test makes its files inside
 * a QTemporaryDir with writeFile and compares the saved file byte for byte through readFile.
 * Neither helper checks whether its open succeeded.
 */
#include "settings/ini_file.h"

#include "imaging/status.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using mw::IniFile;

namespace {

QString writeFile(const QTemporaryDir& dir, const QByteArray& bytes, const QString& name = "test.ini")
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

// An empty expected value means parseInteger must refuse the text.
struct IntegerCase {
    const char* text;
    std::optional<int> expected;
};

class IniIntegerParse : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IniIntegerParse, ReadsLikeTheProfileFunctions)
{
    EXPECT_EQ(IniFile::parseInteger(QString::fromLatin1(GetParam().text)), GetParam().expected)
        << GetParam().text;
}

// Hex comes as 0x or $ and is read as 32 bits, so $FFFFFFFF wraps to -1 while 0x100000000 is
// refused. Decimal beyond the int range, such as 2147483648, is refused. Spaces around the number
// are skipped but not inside it, and a leading zero stays decimal: 010 is 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniIntegerParse,
    ::testing::Values(IntegerCase{"12", 12}, IntegerCase{"  -7 ", -7}, IntegerCase{"+5", 5},
                      IntegerCase{"0x10", 16}, IntegerCase{"0X1f", 31}, IntegerCase{"$10", 16},
                      IntegerCase{"-$10", -16}, IntegerCase{"$FFFFFFFF", -1}, IntegerCase{"2147483647", 2147483647},
                      IntegerCase{"-2147483648", std::numeric_limits<int>::min()},
                      IntegerCase{"2147483648", std::nullopt}, IntegerCase{"0x100000000", std::nullopt},
                      IntegerCase{"", std::nullopt}, IntegerCase{"$", std::nullopt}, IntegerCase{"0x", std::nullopt},
                      IntegerCase{"12px", std::nullopt}, IntegerCase{"1 2", std::nullopt}, IntegerCase{"ten", std::nullopt},
                      IntegerCase{"010", 10}, IntegerCase{"1.5", std::nullopt}));

TEST(IniFile, SectionsAndKeysIgnoreCaseAndMissingOrBadValuesGiveTheDefault)
{
    QTemporaryDir dir;
    // The last value, $c, is hex for 12, and it sits in a section whose name contains a space.
    const QString path = writeFile(dir, "; comment\n[Oak]\nOffsetLeft=20\noffsettop = bad\n\n[TRANSPARENT offsets]\noffsetLeft=$c\n");
    IniFile ini(path);
    EXPECT_EQ(ini.readInteger("oak", "offsetleft", -1), 20);
    EXPECT_EQ(ini.readInteger("OAK", "offsetTop", 3), 3);          // unreadable value
    EXPECT_EQ(ini.readInteger("oak", "missing", 4), 4);            // missing key
    EXPECT_EQ(ini.readInteger("birch", "offsetLeft", -1), -1);     // missing section
    EXPECT_EQ(ini.readInteger("transparent offsets", "OFFSETLEFT", 0), 12);
    // A value that does not read as an integer is still available as its raw text.
    EXPECT_EQ(ini.readString("oak", "offsettop"), "bad");
}

TEST(IniFile, MissingFileIsEmpty)
{
    QTemporaryDir dir;
    IniFile ini;
    const mw::Status read = ini.load(dir.filePath("none.ini"));
    EXPECT_FALSE(read);
    // load reports the missing file in its Status reason and leaves no sections, so every read
    // falls back to its default.
    EXPECT_EQ(read.reason(), "Cannot open file \"" + dir.filePath("none.ini").toStdString() + "\". No such file or directory");
    EXPECT_TRUE(ini.sections().isEmpty());
    EXPECT_EQ(ini.readInteger("a", "b", 9), 9);
}

TEST(IniFile, WritingKeepsEverythingElseAndReplacesTheFile)
{
    QTemporaryDir dir;
    const QByteArray original =
        "; frame offsets\r\n[oak]\r\noffsetLeft=20\r\n; keep me\r\n\r\n[Birch]\r\nOffsetTop=4\r\nnote=x y\r\n";
    const QString path = writeFile(dir, original);
    IniFile ini(path);
    ini.writeInteger("OAK", "OFFSETLEFT", 25);   // existing key keeps its spelling
    ini.writeInteger("oak", "offsetTop", 18);    // new key at the end of its section
    ini.writeString("new one", "offsetLeft", "7");
    ini.save();

    // Every line keeps the old file's CRLF endings, the new lines included. The new key goes after
    // the section's last line, the comment, and before the blank line. The new section is appended
    // after a blank line of its own.
    EXPECT_EQ(readFile(path),
              QByteArray("; frame offsets\r\n[oak]\r\noffsetLeft=25\r\n; keep me\r\noffsetTop=18\r\n\r\n"
                         "[Birch]\r\nOffsetTop=4\r\nnote=x y\r\n\r\n[new one]\r\noffsetLeft=7\r\n"));
    IniFile again(path);
    EXPECT_EQ(again.readInteger("oak", "offsettop", 0), 18);
    EXPECT_EQ(again.readInteger("birch", "offsettop", 0), 4);
    EXPECT_EQ(again.readInteger("New One", "offsetleft", 0), 7);
}

TEST(IniFile, WritingCreatesAMissingFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.ini");
    IniFile ini(path);
    ini.writeInteger("transparent offsets", "offsetLeft", 12);
    ini.writeInteger("transparent offsets", "offsetTop", -3);
    ini.save();
    // With no old file to follow, lines end in a bare LF and no blank line comes before the first
    // section.
    EXPECT_EQ(readFile(path), QByteArray("[transparent offsets]\noffsetLeft=12\noffsetTop=-3\n"));
}

TEST(IniFile, AFailedSaveThrowsAndLeavesNoFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("no such folder/settings.ini");
    IniFile ini(path);
    ini.writeInteger("s", "k", 1);
    try {
        // The folder does not exist, so creating the file fails, and save must throw FileError
        // carrying the path and the system's message.
        ini.save();
        FAIL() << "save into a missing folder succeeded";
    } catch (const mw::FileError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot create file \"" + path.toStdString() + "\". No such file or directory");
    }
    EXPECT_FALSE(QFile::exists(path));
}

// A save replaces the old file whole or not at all: a write the file system refuses part way
// (a full disk, played by a file size limit with SIGXFSZ ignored) leaves the old file as it
// was and no temporary file beside it.
TEST(IniFile, ASaveReplacesTheOldFileWholeOrLeavesItAsItWas)
{
    struct Case {
        const char* what;
        rlim_t sizeLimit;
        bool replaced;
    };
    // The 64-byte limit is far below the size of the 40 entries written next, so the limited save
    // fails part way through.
    const Case cases[] = {{"room for it", RLIM_INFINITY, true}, {"the disk fills up", 64, false}};
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QByteArray old = "[old]\nkey=kept\n";
        const QString path = writeFile(dir, old, "options.ini");
        IniFile ini(path);
        for (int i = 0; i < 40; ++i)
            ini.writeString("RecentFiles", "File" + QString::number(i), "/photos/a long enough name.jpg");

        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Past the file size limit the kernel sends SIGXFSZ, whose default action ends the
        // process; while it is ignored, the write fails with an error instead.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = c.sizeLimit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        bool threw = false;
        try {
            ini.save();
        } catch (const mw::FileError& e) {
            threw = true;
            EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + path.toStdString() + "\". File too large")
                << c.what;
        }
        // The limit and the handler are restored before any check, so the next case and later
        // tests write without the limit.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        EXPECT_EQ(threw, !c.replaced) << c.what;
        // A replaced file holds exactly what toBytes renders, and a refused save leaves the old
        // bytes in place.
        EXPECT_EQ(readFile(path), c.replaced ? ini.toBytes() : old) << c.what;
        // Hidden is included so that a leftover temporary file with a dot-prefixed name would also
        // appear in the listing.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"options.ini"}) << c.what;
    }
}

TEST(IniFile, EraseKeyAndSection)
{
    QTemporaryDir dir;
    IniFile ini(writeFile(dir, "[a]\nx=1\ny=2\n[b]\nz=3\n"));
    ini.eraseKey("A", "X");
    ini.eraseSection("B");
    // Erasing ignores case just as the reads do, and removing section b also removes its key z.
    EXPECT_EQ(ini.toBytes(), QByteArray("[a]\ny=2\n"));
}
