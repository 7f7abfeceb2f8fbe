/*
 * Checks SettingsDocument, the XML tree behind the settings file, through ReadSetting and
 * WriteSetting, which take a backslash-separated path of element names below the root. Each test
 * builds a document either empty or with fromBytes, changes it, and compares toBytes with the
 * exact expected bytes, usually built with crlfLines. Indentation, line ends, the declaration and
 * the encoding are therefore all part of what is checked. Reading the written bytes back is the
 * usual check that nothing was lost, and the last tests cover parse failures and saving to disk.
 */
#include "settings/settings_document.h"

#include "imaging/status.h"
#include "test_files.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mw {
namespace {

using test::crlfLines;

TEST(SettingsDocument, NewDocumentIsWrittenInTheFileLayout)
{
    // A new document is written with a windows-1252 declaration, two spaces of indent per level
    // and CR LF after every line, and an empty value becomes a self-closing element.
    SettingsDocument doc;
    WriteSetting(doc, "defaults\\lastopened", "/photos/a.jpg");
    WriteSetting(doc, "defaults\\useframes\\150dpi", "True");
    WriteSetting(doc, "defaults\\empty", "");
    WriteSetting(doc, "shadow\\depth", "5");
    EXPECT_EQ(doc.toBytes(), crlfLines({
                                 R"(<?xml version="1.0" encoding="windows-1252"?>)",
                                 "<settings>",
                                 "  <defaults>",
                                 "    <lastopened>/photos/a.jpg</lastopened>",
                                 "    <useframes>",
                                 "      <150dpi>True</150dpi>",
                                 "    </useframes>",
                                 "    <empty/>",
                                 "  </defaults>",
                                 "  <shadow>",
                                 "    <depth>5</depth>",
                                 "  </shadow>",
                                 "</settings>",
                             }));
}

TEST(SettingsDocument, ReadsTheDefaultOnlyWhenAnElementOfThePathIsMissing)
{
    SettingsDocument doc = SettingsDocument::fromBytes(
        "<settings><defaults><view><showhints>True</showhints><blank></blank></view></defaults></settings>").value();
    EXPECT_EQ(ReadSetting(doc, "defaults\\view\\showhints", "x"), "True");
    EXPECT_EQ(ReadSetting(doc, "nothing\\view\\showhints", "x"), "x");    // first element missing
    EXPECT_EQ(ReadSetting(doc, "defaults\\nothing\\showhints", "x"), "x");  // middle element missing
    EXPECT_EQ(ReadSetting(doc, "defaults\\view\\nothing", "x"), "x");
    EXPECT_EQ(ReadSetting(doc, "defaults\\view\\blank", "x"), "");           // present but empty
    // An element that holds only other elements reads as empty text, not as the default.
    EXPECT_EQ(ReadSetting(doc, "defaults\\view", "x"), "");                  // holds only elements
}

TEST(SettingsDocument, NamesMatchInAnyLetterCaseFirstOneWinsAndKeepTheirSpelling)
{
    SettingsDocument doc = SettingsDocument::fromBytes(
        "<settings><SHADOW><Depth>7</Depth><depth>9</depth></SHADOW><shadow><depth>1</depth></shadow></settings>").value();
    // SHADOW comes before shadow, and Depth before depth, so the first match in document order
    // gives 7.
    EXPECT_EQ(ReadSetting(doc, "shadow\\depth", "x"), "7");
    // Writing updates that first Depth in place and keeps its spelling. The new color element goes
    // into the same SHADOW element, after its existing children.
    WriteSetting(doc, "shadow\\DEPTH", "8");
    WriteSetting(doc, "Shadow\\color", "clRed");
    EXPECT_EQ(doc.toBytes(), crlfLines({
                                 "<settings>",
                                 "  <SHADOW>",
                                 "    <Depth>8</Depth>",
                                 "    <depth>9</depth>",
                                 "    <color>clRed</color>",
                                 "  </SHADOW>",
                                 "  <shadow>",
                                 "    <depth>1</depth>",
                                 "  </shadow>",
                                 "</settings>",
                             }));
}

TEST(SettingsDocument, LoadedFileKeepsItsDeclarationRootAndWhatTheProgramDoesNotKnow)
{
    const QByteArray file = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                            "<!-- kept by hand -->\n"
                            "<config><plugin name=\"a &amp; b\" on=\"1\"><path>x</path></plugin>"
                            "<note>text <b>bold</b></note><2nd>two</2nd><shadow><depth>3</depth></shadow></config>\n";
    SettingsDocument doc = SettingsDocument::fromBytes(file).value();
    // The root keeps its own name, and paths are looked up below config here just as they are
    // below settings elsewhere.
    EXPECT_EQ(doc.rootName(), "config");
    // A name that starts with a digit is not a legal XML name, yet it is read like any other.
    EXPECT_EQ(ReadSetting(doc, "2nd", "x"), "two");
    WriteSetting(doc, "shadow\\depth", QString::fromUtf8("6 \xC3\xA9"));
    // The comment, the attributes and their escaped ampersand come through. The mixed text of note
    // is split onto its own lines, and the new value is stored as raw UTF-8 because that is the
    // declared encoding.
    const QByteArray expected = crlfLines({
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)",
        "<!-- kept by hand -->",
        "<config>",
        R"(  <plugin name="a &amp; b" on="1">)",
        "    <path>x</path>",
        "  </plugin>",
        "  <note>text",
        "    <b>bold</b>",
        "  </note>",
        "  <2nd>two</2nd>",
        "  <shadow>",
        "    <depth>6 \xC3\xA9</depth>",
        "  </shadow>",
        "</config>",
    });
    EXPECT_EQ(doc.toBytes(), expected);
    // And the written file reads back to the same document.
    EXPECT_EQ(SettingsDocument::fromBytes(doc.toBytes()).value().toBytes(), expected);
}

TEST(SettingsDocument, TextIsEscapedWithTheFiveEntitiesAndReadBack)
{
    SettingsDocument doc;
    // Holds each of the five characters XML escapes: ampersand, apostrophe, less-than,
    // greater-than and quotation mark.
    const QString path = "/photos/Tom & Ann's <best> \"day\".jpg";
    WriteSetting(doc, "defaults\\lastopened", path);
    EXPECT_TRUE(doc.toBytes().contains(
        "<lastopened>/photos/Tom &amp; Ann&apos;s &lt;best&gt; &quot;day&quot;.jpg</lastopened>"));
    EXPECT_EQ(ReadSetting(SettingsDocument::fromBytes(doc.toBytes()).value(), "defaults\\lastopened", ""), path);
}

struct EncodingCase {
    const char* declaration;  // empty: no declaration line
    QString text;
    QByteArray stored;        // how the text appears in the file
};

class SettingsEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(SettingsEncoding, EveryCharacterSurvivesInTheFilesOwnEncoding)
{
    // An empty declaration field means the file starts straight with the root element.
    const QByteArray declaration = GetParam().declaration;
    QByteArray file = declaration.isEmpty() ? QByteArray()
                                            : "<?xml version=\"1.0\" encoding=\"" + declaration + "\"?>\r\n";
    file += "<settings>\r\n</settings>\r\n";
    SettingsDocument doc = SettingsDocument::fromBytes(file).value();
    WriteSetting(doc, "defaults\\lastopened", GetParam().text);
    const QByteArray bytes = doc.toBytes();
    // Characters that the declared encoding has appear as its bytes, and the rest appear as
    // decimal character references.
    EXPECT_TRUE(bytes.contains("<lastopened>" + GetParam().stored + "</lastopened>")) << bytes.toStdString();
    // The first line of the output equals that of the input. The declaration is kept as written,
    // and a file without one still starts at <settings> and gains none.
    EXPECT_TRUE(bytes.startsWith(file.left(file.indexOf("\r\n"))));
    EXPECT_EQ(ReadSetting(SettingsDocument::fromBytes(bytes).value(), "defaults\\lastopened", ""), GetParam().text);
}

const QString kMixed = QString::fromUtf8("/f\xC3\xA9\xE2\x82\xAC/\xCE\xA3\xE6\x96\x87"); // /fé€/Σ文

// Windows-1252 stores two of the four non-ASCII characters as bytes, ISO-8859-1 stores one and
// KOI8-R none, so the references grow from two to four. UTF-8 stores them all as bytes, whether it
// is declared or is the default of a file without a declaration.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsEncoding,
    ::testing::Values(EncodingCase{"windows-1252", kMixed, "/f\xE9\x80/&#931;&#25991;"},
                      EncodingCase{"ISO-8859-1", kMixed, "/f\xE9&#8364;/&#931;&#25991;"},
                      EncodingCase{"UTF-8", kMixed, kMixed.toUtf8()},
                      EncodingCase{"", kMixed, kMixed.toUtf8()},
                      EncodingCase{"KOI8-R", kMixed, "/f&#233;&#8364;/&#931;&#25991;"}));

TEST(SettingsDocument, NewDocumentStoresCharactersOutsideWindows1252AsReferences)
{
    SettingsDocument doc;
    // With no file to follow, a new document uses windows-1252, so the same two references appear
    // as in the windows-1252 case above.
    WriteSetting(doc, "defaults\\lastopened", kMixed);
    EXPECT_TRUE(doc.toBytes().contains("/f\xE9\x80/&#931;&#25991;"));
    EXPECT_EQ(ReadSetting(SettingsDocument::fromBytes(doc.toBytes()).value(), "defaults\\lastopened", ""), kMixed);
}

TEST(SettingsDocument, Utf16FileIsWrittenBackInUtf16)
{
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<settings/>\r\n");
    // FF FE is the UTF-16 little-endian byte order mark, and the text follows as its 16-bit code
    // units.
    QByteArray file("\xFF\xFE", 2);
    file.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    SettingsDocument doc = SettingsDocument::fromBytes(file).value();
    WriteSetting(doc, "defaults\\lastopened", kMixed);
    const QByteArray bytes = doc.toBytes();
    // The output starts with the same mark followed by the declaration in UTF-16, so the encoding
    // is kept on writing.
    ASSERT_TRUE(bytes.startsWith(QByteArray("\xFF\xFE<\0?\0x\0", 8)));
    EXPECT_EQ(ReadSetting(SettingsDocument::fromBytes(bytes).value(), "defaults\\lastopened", ""), kMixed);
}

TEST(SettingsDocument, NamesThatLookLikeTheParsersWorkaroundStayAsTheyAre)
{
    // Names beginning with a digit are hidden from the parser under a prefix; a name that
    // already has that prefix, and markup inside a comment, must come through unchanged.
    const QByteArray file = "<settings><!-- <1st> --><mw-n.x>a</mw-n.x><mw-n.2>b</mw-n.2><2>c</2></settings>";
    SettingsDocument doc = SettingsDocument::fromBytes(file).value();
    // A name that already has the prefix is found only by its full spelling; looking up x alone
    // gives the default.
    EXPECT_EQ(ReadSetting(doc, "mw-n.x", ""), "a");
    EXPECT_EQ(ReadSetting(doc, "mw-n.2", ""), "b");
    EXPECT_EQ(ReadSetting(doc, "2", ""), "c");
    EXPECT_EQ(ReadSetting(doc, "x", "none"), "none");
    // The comment keeps the <1st> inside it unchanged, and 2 is written back without any prefix.
    EXPECT_EQ(doc.toBytes(), crlfLines({"<settings>", "  <!-- <1st> -->", "  <mw-n.x>a</mw-n.x>",
                                        "  <mw-n.2>b</mw-n.2>", "  <2>c</2>", "</settings>"}));
}

class UnparsableSettings : public ::testing::TestWithParam<const char*> {};

TEST_P(UnparsableSettings, FailWithTheReason)
{
    // The Result converts to false on failure, and reason() then holds a non-empty message.
    const Result<SettingsDocument> doc = SettingsDocument::fromBytes(GetParam());
    ASSERT_FALSE(doc) << "parsed: " << GetParam();
    EXPECT_NE(doc.reason(), "");
}

// The cases are empty input, plain text, a declaration with no root, an unmatched closing tag, an
// unclosed root, and a comment with no root.
INSTANTIATE_TEST_SUITE_P(Cases, UnparsableSettings,
                         ::testing::Values("", "not xml at all", "<?xml version=\"1.0\"?>\r\n",
                                           "<settings><defaults></settings>", "<settings>",
                                           "<!-- only a comment -->"));

TEST(SettingsDocument, SaveReplacesTheFileAndAFailedSaveLeavesItAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.xml");
    test::writeBytes(path, "old");
    SettingsDocument doc;
    WriteSetting(doc, "a", "1");
    // The saved bytes are exactly toBytes, and afterwards the folder holds no other file.
    doc.save(path);
    EXPECT_EQ(test::readBytes(path), doc.toBytes());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"settings.xml"});  // no leftovers

    const QString nowhere = dir.filePath("missing/settings.xml");
    // The folder missing does not exist, so the save throws FileError and no file appears at that
    // path.
    EXPECT_THROW(doc.save(nowhere), FileError);
    EXPECT_FALSE(QFile::exists(nowhere));
}

} // namespace
} // namespace mw
