// The one table of formats against everything made from it or written beside it: the dialogs'
// entries, the menu entry's MIME types and the manual pages' lists.
#include "imaging/format_table.h"
#include "imaging/image_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

namespace mw {
namespace {

// The path runs two levels up from the test data directory into packaging. A file that cannot be
// opened is reported and read as an empty string, so the finds made on it fail as well.
std::string packagingFile(const std::string& name)
{
    std::ifstream in(std::string(MW_TEST_DATA_DIR) + "/../../packaging/" + name);
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Splits on whitespace, because a row's extensions field and the readable and writable lists hold
// several extensions separated by spaces.
std::vector<std::string> words(const std::string& s)
{
    std::istringstream in(s);
    return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

// Each row must decode or encode, and no extension may appear in more than one row anywhere in the
// table.
TEST(FormatTableTest, EveryExtensionHasOneRowAndEveryRowReadsOrWrites)
{
    std::set<std::string> seen;
    for (const FileFormat& f : fileFormats()) {
        EXPECT_TRUE(f.decode || f.encode) << f.extensions;
        for (const std::string& ext : words(f.extensions))
            EXPECT_TRUE(seen.insert(ext).second) << ext << " is in two rows";
        // A readable format the desktop can hand us needs its MIME type.
        if (f.decode && std::string(f.extensions) != "dcx" && std::string(f.description) != "Video")
            EXPECT_NE(std::string(f.mimeTypes), "") << f.extensions;
    }
    // Lookup ignores case and a leading dot, and it maps jpg and jpeg to the same row.
    EXPECT_EQ(findFileFormat(".JPG"), findFileFormat("jpeg"));
    EXPECT_EQ(findFileFormat("nothing"), nullptr);
}

// Patterns the Open dialog offers whose readers are not written yet: the dialog keeps its
// long-standing entries, and these files get "no reader for the file type".
const std::set<std::string> kOfferedWithoutReader = {
    "emf"};

TEST(FormatTableTest, OpenPatternsHaveReadersExceptTheListedOnes)
{
    for (const DialogEntry& e : openDialogEntries()) {
        for (const std::string& p : e.patterns) {
            if (p == "*.*")
                continue;
            // Every pattern other than *.* must begin with "*.", so substr(2) yields the bare
            // extension.
            ASSERT_EQ(p.substr(0, 2), "*.") << e.description;
            const std::string ext = p.substr(2);
            // Readable and listed must disagree: "emf" gives canRead false and count 1, so false
            // != true passes, while a readable extension that is also listed fails.
            EXPECT_NE(canRead(ext), kOfferedWithoutReader.count(ext) == 1)
                << ext << " in \"" << e.description << "\"";
        }
    }
}

TEST(FormatTableTest, TheFirstOpenEntryShowsEveryReadableExtension)
{
    // The first Open entry must contain "*.ext" for every extension the table can read.
    const std::vector<std::string> common = openDialogEntries().front().patterns;
    for (const std::string& ext : words(readableExtensions()))
        EXPECT_NE(std::find(common.begin(), common.end(), "*." + ext), common.end()) << ext;
}

TEST(FormatTableTest, EnhancedMetafilesAreRefusedByName)
{
    const std::vector<uint8_t> emf(200, 1);
    Image img;
    // The name is given in capitals and the bytes are filler, so the refusal with this exact
    // message comes from the name alone.
    const Status st = decodeImage(emf, "EMF", img);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.reason(), "Enhanced metafiles are not supported");
}

TEST(FormatTableTest, EverySaveEntryWritesAFileItsReaderTakesBack)
{
    Image picture(9, 7);
    picture.fill(Rgba{200, 120, 40, 255});
    for (const DialogEntry& e : saveDialogEntries()) {
        // Each save entry has exactly one pattern, so the extension that substr(2) takes from it
        // is unambiguous.
        ASSERT_EQ(e.patterns.size(), 1u) << e.description;
        const std::string ext = e.patterns.front().substr(2);
        std::vector<uint8_t> file;
        Status st = encodeImage(picture, ext, file);
        ASSERT_TRUE(st) << e.description << ": " << st.reason();
        Image back;
        st = decodeImage(file, ext, back);
        ASSERT_TRUE(st) << e.description << ": " << st.reason();
        // Only the size is compared, so formats that alter colour values still pass.
        EXPECT_EQ(back.width(), 9) << e.description;
        EXPECT_EQ(back.height(), 7) << e.description;
    }
}

TEST(FormatTableTest, MenuEntryAndManualPagesListWhatTheTableSays)
{
    const std::string desktop = packagingFile("mountwell.desktop.in");
    // The newlines on both sides demand the whole line exactly, not a prefix or suffix of a longer
    // one.
    EXPECT_NE(desktop.find("\nMimeType=" + desktopMimeTypes() + "\n"), std::string::npos)
        << "the menu entry's MimeType line should be:\nMimeType=" << desktopMimeTypes();
    for (const char* page : {"mountwell-frame.1.in", "mountwell.1.in"}) {
        const std::string text = packagingFile(page);
        // The readable list must appear quoted after .IR and be followed by " .", while the
        // writable list is followed by " ,".
        EXPECT_NE(text.find(".IR \"" + readableExtensions() + "\" .\n"), std::string::npos)
            << page << ": the list read should be\n" << readableExtensions();
        EXPECT_NE(text.find(".IR \"" + writableExtensions() + "\" ,\n"), std::string::npos)
            << page << ": the list written should be\n" << writableExtensions();
    }
}

} // namespace
} // namespace mw
