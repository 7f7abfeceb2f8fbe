/*
 * Checks the open and save file-type tables, and the helpers built on them, against fixed lists.
 * Descriptions must match word for word and in order. The first open entry must gather every
 * pattern of the typed entries. Each name filter must map back to its index. The extension helpers
 * must follow the cases given to SaveNameTest. The open table is one entry longer than
 * kOpenDescriptions because its first, combined entry is checked by its patterns, not by its text.
 */
#include "workspace/file_types.h"

#include <gtest/gtest.h>

#include <QSet>

#include <iterator>

namespace mw {
namespace {

// The first entry's long-standing patterns, which it lists first and in this order.
const char* const kCommonPatterns[] = {
    "*.tif", "*.gif", "*.jpg", "*.pcx", "*.bmp", "*.ico", "*.cur", "*.png", "*.wmf", "*.emf", "*.tga",
    "*.pxm", "*.wbmp", "*.jp2", "*.j2k", "*.dcx", "*.crw", "*.psd", "*.avi", "*.mpg", "*.wmv"};
// The entries after the first, word for word and in their order; new ones only ever go after them.
const char* const kOpenDescriptions[] = {
    "All Files (*.*)",
    "TIFF Bitmap (*.tif;*.tiff;*.fax;*.g3n;*.g3f;*.xif)",
    "CompuServe Bitmap (*.gif)",
    "JPEG Bitmap (*.jpg;*.jpeg;*.jpe;*.jif)",
    "PaintBrush (*.pcx)",
    "Windows Bitmap (*.bmp;*.dib;*.rle)",
    "Windows Icon (*.ico)",
    "Windows Cursor (*.cur)",
    "Portable Network Graphics (*.png)",
    "Windows Metafile (*.wmf)",
    "Enhanced Windows Metafile (*.emf)",
    "Targa Bitmap (*.tga;*.targa;*.vda;*.icb;*.vst;*.pix)",
    "Portable Pixmap, GrayMap, BitMap (*.pxm;*.ppm;*.pgm;*.pbm)",
    "Wireless Bitmap (*.wbmp)",
    "JPEG2000 (*.jp2)",
    "JPEG2000 Code Stream (*.j2k;*.jpc;*.j2c)",
    "Multipage PCX (*.dcx)",
    "Camera RAW (*.crw;*.cr2;*.nef;*.raw;*.pef;*.raf;*.x3f;*.bay;*.orf;*.srf;*.mrw;*.dcr;*.sr2)",
    "Photoshop PSD (*.psd)",
    "Video for Windows (*.avi)",
    "Mpeg (*.mpeg;*.mpg)",
    "Windows Media Video (*.wmv)",
    "Phone, Web and DNG Photos (*.heic;*.heif;*.avif;*.jxl;*.webp;*.dng)",
};
// Positions here are the save-type numbers the extension helpers take: 0 JPEG, 4 PNG, 5 and 6 the
// two bitmaps, 15 to 17 the newest formats.
const char* const kSaveDescriptions[] = {
    "JPEG Bitmap (JPG)", "CompuServe Bitmap (GIF)", "TIFF Bitmap (TIF)", "PaintBrush (PCX)",
    "Portable Network Graphics (PNG)", "Windows Bitmap (BMP)", "OS/2 Bitmap (BMP)", "Targa Bitmap (TGA)",
    "Portable PixMap (PXM)", "Portable PixMap (PPM)", "Portable GreyMap (PGM)", "Portable Bitmap (PBM)",
    "JPEG2000 (JP2)", "JPEG2000 Code Stream (J2K)", "Multipage PCX (DCX)",
    "WebP Image (WEBP)", "AVIF Image (AVIF)", "JPEG XL (JXL)",
};

TEST(FileTypesTest, OpenListKeepsItsEntriesAndTheFirstShowsEveryFileTheOthersDo)
{
    const auto& types = openFileTypes();
    ASSERT_EQ(types.size(), std::size(kOpenDescriptions) + 1);
    for (size_t i = 1; i < types.size(); ++i)
        EXPECT_EQ(types[i].description, QString::fromLatin1(kOpenDescriptions[i - 1]));
    // Entry 1 starts with one pattern from each of entries 3 to 23, in that order, and then
    // holds every other pattern of entries 3 onwards, each once.
    const QStringList common = types[0].patterns;
    ASSERT_GE(common.size(), qsizetype(std::size(kCommonPatterns)));
    for (size_t i = 0; i < std::size(kCommonPatterns); ++i) {
        EXPECT_EQ(common[qsizetype(i)], QString::fromLatin1(kCommonPatterns[i]));
        // Entry i + 2 is the type whose lead pattern is i. For i 0, *.tif must be in the TIFF
        // entry at 2; for i 20, *.wmv must be in entry 22. The last entry has no lead pattern and
        // is covered only by the loop below.
        EXPECT_TRUE(types[i + 2].patterns.contains(common[qsizetype(i)])) << kCommonPatterns[i];
    }
    // A set drops duplicates, so equal sizes mean no pattern is listed twice.
    EXPECT_EQ(QSet<QString>(common.begin(), common.end()).size(), common.size()) << "a pattern twice";
    // Starts at 2, leaving out the all-files entry, so its catch-all pattern need not appear in
    // the combined list.
    for (size_t i = 2; i < types.size(); ++i)
        for (const QString& p : types[i].patterns)
            EXPECT_TRUE(common.contains(p)) << p.toStdString() << " of " << types[i].description.toStdString();
    // The combined list may hold more than the typed entries: *.arw is in none of the descriptions
    // above, yet it must be here.
    for (const char* photo : {"*.jpeg", "*.heic", "*.webp", "*.avif", "*.jxl", "*.cr2", "*.nef", "*.arw", "*.dng"})
        EXPECT_TRUE(common.contains(QString::fromLatin1(photo))) << photo;
    // Every description ends with its own patterns, as the dialog shows them.
    for (size_t i = 0; i < types.size(); ++i)
        EXPECT_TRUE(types[i].description.endsWith(QLatin1Char('(') + types[i].patterns.join(QLatin1Char(';')) + QLatin1Char(')')))
            << types[i].description.toStdString();
}

TEST(FileTypesTest, SaveListKeepsItsEntriesWithJpegFirstAndTheModernFormatsLast)
{
    const auto& types = saveFileTypes();
    ASSERT_EQ(types.size(), std::size(kSaveDescriptions));
    for (size_t i = 0; i < types.size(); ++i)
        EXPECT_EQ(types[i].description, QString::fromLatin1(kSaveDescriptions[i]));
    // Two descriptions share one extension: picking either bitmap type writes a .bmp file.
    EXPECT_EQ(saveTypeExtension(5), saveTypeExtension(6)) << "both bitmap entries write .bmp";
    EXPECT_EQ(saveTypeExtension(15), QStringLiteral("webp"));
    EXPECT_EQ(saveTypeExtension(16), QStringLiteral("avif"));
    EXPECT_EQ(saveTypeExtension(17), QStringLiteral("jxl"));
    EXPECT_EQ(saveDialogTitle(), QStringLiteral("Save Picture Frame Result"));
    // Matches entry 0, the JPEG type, which comes first in the save list.
    EXPECT_EQ(defaultSaveExtension(), QStringLiteral("jpg"));
}

TEST(FileTypesTest, NameFilterKeepsTheDescriptionAndMatchesBothCases)
{
    const QString f = nameFilter(saveFileTypes()[4]);
    // The filter keeps the whole description and then adds its own patterns, so the description's
    // parentheses are followed by a second pair.
    EXPECT_TRUE(f.startsWith(QStringLiteral("Portable Network Graphics (PNG) (")));
    EXPECT_TRUE(f.contains(QStringLiteral("*.png")));
    EXPECT_TRUE(f.contains(QStringLiteral("*.PNG")));
    // The filter string maps back to the index it was built from, here in the save list and next
    // in the open list.
    EXPECT_EQ(fileTypeIndex(saveFileTypes(), f), 4);
    EXPECT_EQ(fileTypeIndex(openFileTypes(), nameFilter(openFileTypes()[1])), 1);
    EXPECT_TRUE(nameFilter(openFileTypes()[1]).endsWith(QStringLiteral("(*)"))) << "all files, dotted or not";
}

struct NameCase {
    const char* typed;
    int type;
    // What the name becomes as soon as a type is picked.
    const char* afterTypeChange;  // replaceExtensionForType
    // What gets written on confirm: an extension the user typed is kept, and one is added only
    // when none was typed.
    const char* written;          // completeSavePath
};

class SaveNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(SaveNameTest, ExtensionRules)
{
    const NameCase c = GetParam();
    EXPECT_EQ(replaceExtensionForType(QString::fromUtf8(c.typed), c.type), QString::fromUtf8(c.afterTypeChange));
    EXPECT_EQ(completeSavePath(QString::fromUtf8(c.typed), c.type), QString::fromUtf8(c.written));
}

// Traced cases: the dot in my.photos belongs to the folder, so result still gains .bmp; a name
// that starts with a dot counts as having no extension; a trailing dot is filled in, not doubled;
// an empty name stays empty.
INSTANTIATE_TEST_SUITE_P(
    Names, SaveNameTest,
    ::testing::Values(
        NameCase{"/tmp/result", 0, "/tmp/result.jpg", "/tmp/result.jpg"},        // default type appends .jpg
        NameCase{"/tmp/result", 4, "/tmp/result.png", "/tmp/result.png"},
        NameCase{"/tmp/result.png", 0, "/tmp/result.jpg", "/tmp/result.png"},    // typed .png wins on OK
        NameCase{"/tmp/Result.JPG", 2, "/tmp/Result.tif", "/tmp/Result.JPG"},
        NameCase{"/tmp/my.photos/result", 6, "/tmp/my.photos/result.bmp", "/tmp/my.photos/result.bmp"},
        NameCase{"/tmp/.hidden", 4, "/tmp/.hidden.png", "/tmp/.hidden.png"},
        NameCase{"/tmp/trailing.", 0, "/tmp/trailing.jpg", "/tmp/trailing.jpg"},
        NameCase{"", 0, "", ""}));

} // namespace
} // namespace mw
