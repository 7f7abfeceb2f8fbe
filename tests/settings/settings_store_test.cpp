/*
 * Checks SettingsStore, which reads settings.xml from the folder given to its constructor. Its
 * typed getters take the value to use when a key is absent, and values go back through store,
 * storeMat and writeFormGeometry before save. Conversion failures and a damaged file are not
 * thrown; they are collected as messages that takeProblems hands over and clears. The fixture
 * gives each test a fresh temporary folder, so a store starts with no file unless the test writes
 * one first. Several tests build a second store on the same folder to see what a later run reads.
 */
#include "settings/settings_store.h"

#include "imaging/status.h"
#include "test_files.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mw {
namespace {

using test::crlfLines;
using test::readBytes;
using test::writeBytes;

class SettingsStoreTest : public ::testing::Test {
protected:
    // file() appends settings.xml directly to this, so the trailing slash has to be part of
    // folder().
    QString folder() const { return m_dir.path() + "/"; }
    QString file() const { return folder() + "settings.xml"; }
    QTemporaryDir m_dir;
};

TEST_F(SettingsStoreTest, FirstRunWritesEveryKeyInTheFileLayout)
{
    SettingsStore store(folder());
    // No file exists yet, and that is not reported as a problem.
    EXPECT_TRUE(store.takeProblems().isEmpty());
    SettingsStore::Values values;
    values.lastOpened = "/home/ann/sample.jpg";
    values.showHints = true;
    values.splitterPosition = 477;
    values.shadowDepth = 5;
    values.shadowDirection = 0;
    values.shadowButtonImage = 23;
    values.shadowColor = Color{0, 0, 0};
    values.backgroundColor = Color{0xFF, 0xFF, 0xFF};
    values.use150dpi = true;
    // Colours that have an identifier are written as that name, so black and white appear as
    // clBlack and clWhite. tryOnPhoto stays off and no mat is set, so neither appears in the file.
    store.store(values);
    // Form geometry goes under defaults as left, top, width and height, after the elements that
    // store wrote.
    store.writeFormGeometry(SettingsStore::mainFormName, QRect(10, 20, 677, 484));
    store.writeFormGeometry(SettingsStore::optionsFormName, QRect(612, 302, 190, 180));
    store.save();
    EXPECT_EQ(readBytes(file()), crlfLines({
                                     R"(<?xml version="1.0" encoding="windows-1252"?>)",
                                     "<settings>",
                                     "  <defaults>",
                                     "    <lastopened>/home/ann/sample.jpg</lastopened>",
                                     "    <view>",
                                     "      <showhints>True</showhints>",
                                     "      <splitterposition>477</splitterposition>",
                                     "    </view>",
                                     "    <useframes>",
                                     "      <150dpi>True</150dpi>",
                                     "    </useframes>",
                                     "    <MWMainForm>",
                                     "      <left>10</left>",
                                     "      <top>20</top>",
                                     "      <width>677</width>",
                                     "      <height>484</height>",
                                     "    </MWMainForm>",
                                     "    <OptionsForm>",
                                     "      <left>612</left>",
                                     "      <top>302</top>",
                                     "      <width>190</width>",
                                     "      <height>180</height>",
                                     "    </OptionsForm>",
                                     "  </defaults>",
                                     "  <shadow>",
                                     "    <depth>5</depth>",
                                     "    <direction>0</direction>",
                                     "    <buttonimage>23</buttonimage>",
                                     "    <color>clBlack</color>",
                                     "  </shadow>",
                                     "  <background>",
                                     "    <color>clWhite</color>",
                                     "  </background>",
                                     "</settings>",
                                 }));
}

TEST_F(SettingsStoreTest, MissingKeysGiveTheirDefaults)
{
    SettingsStore store(folder());
    EXPECT_TRUE(store.showHints());
    // A missing showhints means on, and a missing 150dpi means use300dpi is off.
    EXPECT_FALSE(store.use300dpi());
    EXPECT_EQ(store.formGeometry("MWMainForm", QRect(1, 2, 3, 4)), QRect(1, 2, 3, 4));
    EXPECT_FALSE(store.hasFormPosition("MWMainForm"));
    // The splitter default is derived from the argument, not returned as it is: 677 gives 477,
    // which is 200 less.
    EXPECT_EQ(store.splitterPosition(677), 477);
    EXPECT_EQ(store.shadowDepth(5), 5);
    EXPECT_EQ(store.shadowButtonImage(23), 23);
    EXPECT_EQ(store.shadowColor(Color{1, 2, 3}), (Color{1, 2, 3}));
    EXPECT_TRUE(store.takeProblems().isEmpty());
}

struct FlagCase {
    const char* hints;
    const char* dpi150;
    bool showHints;
    bool use300dpi;
};

// Adds a FlagCase parameter to the fixture, so each case gets its own temporary folder.
class StoredFlags : public SettingsStoreTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(StoredFlags, OnlyTheExactTextCounts)
{
    writeBytes(file(), QByteArray("<settings><defaults><view><showhints>") + GetParam().hints +
                           "</showhints></view><useframes><150dpi>" + GetParam().dpi150 +
                           "</150dpi></useframes></defaults></settings>");
    SettingsStore store(folder());
    EXPECT_EQ(store.showHints(), GetParam().showHints);
    EXPECT_EQ(store.use300dpi(), GetParam().use300dpi);
    EXPECT_TRUE(store.takeProblems().isEmpty());
}

// Only True switches hints on, and only False in 150dpi switches 300 dpi on. Other spellings,
// empty text and other words give off for both, unlike a missing showhints, and none of them is
// reported.
INSTANTIATE_TEST_SUITE_P(Cases, StoredFlags,
                         ::testing::Values(FlagCase{"True", "True", true, false},
                                           FlagCase{"False", "False", false, true},
                                           FlagCase{"true", "false", false, false},
                                           FlagCase{"TRUE", "FALSE", false, false},
                                           FlagCase{"", "", false, false},
                                           FlagCase{"yes", "no", false, false}));

TEST_F(SettingsStoreTest, LastOpenedFallsBackToTheBareSampleName)
{
    const QString program = folder() + "program/";
    QDir().mkpath(program);
    const QString photo = folder() + "photo.jpg";
    writeBytes(photo, "x");
    // Removes any earlier file and writes one only when stored is not null, then asks a new store,
    // so each call sees just its own value. The argument is the sample beside the program.
    auto lastOpened = [&](const QByteArray& stored) {
        QFile::remove(file());
        if (!stored.isNull())
            writeBytes(file(), "<settings><defaults><lastopened>" + stored + "</lastopened></defaults></settings>");
        return SettingsStore(folder()).lastOpened(program + "sample.jpg");
    };
    // A stored path that exists is returned as it is.
    EXPECT_EQ(lastOpened(photo.toUtf8()), photo);
    // A stored path that no longer exists falls back to the sample, and with no sample file beside
    // the program the bare name is used.
    EXPECT_EQ(lastOpened((folder() + "gone.jpg").toUtf8()), "sample.jpg");
    EXPECT_EQ(lastOpened(QByteArray()), "sample.jpg");  // no sample beside the program either
    writeBytes(program + "sample.jpg", "x");
    // Once the sample exists beside the program, its full path is returned.
    EXPECT_EQ(lastOpened(QByteArray()), program + "sample.jpg");
}

TEST_F(SettingsStoreTest, ValuesThatDoNotConvertGiveTheirDefaultsAndAreEachReportedOnce)
{
    writeBytes(file(), "<settings><defaults><view><splitterposition>wide</splitterposition></view>"
                       "<MWMainForm><left>12</left><top></top><width>$1F4</width><height>9x</height></MWMainForm>"
                       "</defaults><shadow><depth>7</depth><color>clYellowish</color></shadow></settings>");
    SettingsStore store(folder());
    // left 12 converts, and the empty top gives its default 2. $1F4 is read as hexadecimal 500
    // without a report, and 9x gives the default height 4.
    EXPECT_EQ(store.formGeometry("MWMainForm", QRect(1, 2, 3, 4)), QRect(12, 2, 500, 4));
    // wide fails, so the default derived from 500 is used: 500 less 200 gives 300.
    EXPECT_EQ(store.splitterPosition(500), 300);
    EXPECT_EQ(store.shadowDepth(5), 7);
    EXPECT_EQ(store.shadowColor(Color{0, 0, 0}), (Color{0, 0, 0}));
    // Each message names the path, the text and the reason, and the list matches the order of the
    // reads above. An unknown colour name is reported with the same integer message.
    EXPECT_EQ(store.takeProblems(),
              (QStringList{"defaults\\MWMainForm\\top: '' is not a valid integer value",
                           "defaults\\MWMainForm\\height: '9x' is not a valid integer value",
                           "defaults\\view\\splitterposition: 'wide' is not a valid integer value",
                           "shadow\\color: 'clYellowish' is not a valid integer value"}));
    // takeProblems clears the list, so a second call is empty.
    EXPECT_TRUE(store.takeProblems().isEmpty());
}

class DamagedSettingsFile : public SettingsStoreTest, public ::testing::WithParamInterface<QByteArray> {};

TEST_P(DamagedSettingsFile, StartsWithDefaultsAndKeepsTheFileBeside)
{
    const QByteArray damaged = GetParam();
    writeBytes(file(), damaged);
    // An older backup already holds the .bad name, so the store picks .bad2 and leaves it alone.
    writeBytes(file() + ".bad", "an older one");
    SettingsStore store(folder());
    const QStringList problems = store.takeProblems();
    // The single problem names both the damaged file and where it is kept.
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains(file())) << problems[0].toStdString();
    EXPECT_EQ(store.badFilePath(), file() + ".bad2");
    EXPECT_TRUE(problems[0].contains(store.badFilePath()));
    EXPECT_EQ(store.shadowDepth(5), 5);
    EXPECT_TRUE(store.showHints());

    // After saving, the damaged bytes sit in .bad2, the older backup is untouched, and a new store
    // reads settings.xml without problems under the usual settings root.
    store.store(SettingsStore::Values{});
    store.save();
    EXPECT_EQ(readBytes(file() + ".bad2"), damaged);
    EXPECT_EQ(readBytes(file() + ".bad"), "an older one");
    SettingsStore again(folder());
    EXPECT_TRUE(again.takeProblems().isEmpty());
    EXPECT_EQ(again.document().rootName(), "settings");
}

// The cases are an empty file, binary bytes with NULs, and XML cut off before its elements close.
// The explicit length 9 keeps the leading NUL byte in the array.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedSettingsFile,
                         ::testing::Values(QByteArray(""), QByteArray("\x00\x01garbage", 9),
                                           QByteArray("<?xml version=\"1.0\"?>\r\n<settings>\r\n  <defaults>")));

TEST_F(SettingsStoreTest, ElementsAddedByHandSurviveARun)
{
    writeBytes(file(), "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<prefs><mine keep=\"1\">x</mine>"
                       "<SHADOW><Depth>4</Depth></SHADOW></prefs>\r\n");
    SettingsStore store(folder());
    SettingsStore::Values values;
    // The value read through the hand-spelled SHADOW and Depth is stored back, which has to update
    // that element and not add a lower-case one.
    values.shadowDepth = store.shadowDepth(5);
    store.store(values);
    store.save();
    const QByteArray saved = readBytes(file());
    // The declaration, the prefs root, the unknown element with its attribute and the original
    // spellings all come first as they were, reformatted with CR LF.
    EXPECT_TRUE(saved.startsWith("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<prefs>\r\n"
                                 "  <mine keep=\"1\">x</mine>\r\n  <SHADOW>\r\n    <Depth>4</Depth>\r\n"))
        << saved.toStdString();
    EXPECT_EQ(saved.count("<Depth>"), 1);
    EXPECT_FALSE(saved.contains("<depth>"));
}

TEST_F(SettingsStoreTest, TryOnPhotoIsStoredOnceSwitchedOn)
{
    // Each call saves with a fresh store and reads tryOnPhoto with another, so the file from the
    // previous call is what the next store starts from.
    auto saveWith = [&](bool on) {
        SettingsStore store(folder());
        SettingsStore::Values values;
        values.tryOnPhoto = on;
        store.store(values);
        store.save();
        return SettingsStore(folder()).tryOnPhoto();
    };
    // Off from the start: the file keeps its usual elements only.
    EXPECT_FALSE(saveWith(false));
    EXPECT_FALSE(readBytes(file()).contains("tryonphoto"));
    EXPECT_TRUE(saveWith(true));
    EXPECT_TRUE(readBytes(file()).contains("<tryonphoto>True</tryonphoto>"));
    // Switched off again, it is stored as off.
    EXPECT_FALSE(saveWith(false));
    EXPECT_TRUE(readBytes(file()).contains("<tryonphoto>False</tryonphoto>"));
}

// The mat is written once one has been set, then kept (a mat taken off again is stored as
// width 0); a file without it reads as the window's defaults; a value that is not a length
// is reported and gives its default.
TEST_F(SettingsStoreTest, TheMatIsStoredOnceSet)
{
    SettingsStore::MatValues defaults;
    defaults.colour = Color{244, 241, 232};
    // Each save also stores default Values, so only the mat differs between runs; set tells
    // storeMat whether a mat was chosen.
    auto saveWith = [&](const SettingsStore::MatValues& mat, bool set) {
        SettingsStore store(folder());
        store.store(SettingsStore::Values{});
        store.storeMat(mat, set);
        store.save();
    };
    saveWith(defaults, false);
    const QByteArray firstRun = readBytes(file());
    // The mat was never set, so the first file has no mat element.
    EXPECT_FALSE(firstRun.contains("<mat>"));

    SettingsStore::MatValues chosen;
    chosen.widthMm = 50;
    chosen.colour = Color{0x10, 0x20, 0x30};
    chosen.bevelMm = 2.5;
    chosen.innerMm = 4;
    chosen.innerColour = Color{255, 0, 0};
    chosen.bottomMm = 12.5;
    chosen.keepProportions = true;
    saveWith(chosen, true);
    const QByteArray saved = readBytes(file());
    EXPECT_TRUE(saved.contains("<width>50</width>")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("<bottom>12.5</bottom>")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("<keepproportions>True</keepproportions>")) << saved.toStdString();
    // Everything that was there before is where it was: the mat follows it.
    EXPECT_TRUE(saved.startsWith(firstRun.left(firstRun.indexOf("</settings>"))));

    SettingsStore read(folder());
    // Every field comes back as written, including the fractional millimetre values, and no
    // problem is reported.
    const SettingsStore::MatValues back = read.matValues(defaults);
    EXPECT_EQ(back.widthMm, 50);
    EXPECT_EQ(back.colour, (Color{0x10, 0x20, 0x30}));
    EXPECT_EQ(back.bevelMm, 2.5);
    EXPECT_EQ(back.innerMm, 4);
    EXPECT_EQ(back.innerColour, (Color{255, 0, 0}));
    EXPECT_EQ(back.bottomMm, 12.5);
    EXPECT_TRUE(back.keepProportions);
    EXPECT_TRUE(read.takeProblems().isEmpty());

    // Taken off again, it is stored as no mat.
    saveWith(defaults, false);
    // The element now exists with width 0 and is read, so the 50 from the argument is not used.
    EXPECT_EQ(SettingsStore(folder()).matValues(chosen).widthMm, 0);

    // A damaged value: reported, and its default used.
    QByteArray damaged = readBytes(file());
    damaged.replace("<width>0</width>", "<width>wide</width>");
    writeBytes(file(), damaged);
    SettingsStore broken(folder());
    // wide does not convert, so the width from the argument, 50, is used, and one problem names
    // mat\width.
    EXPECT_EQ(broken.matValues(chosen).widthMm, 50);
    const QStringList problems = broken.takeProblems();
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains("mat\\width")) << problems[0].toStdString();
}

} // namespace
} // namespace mw
