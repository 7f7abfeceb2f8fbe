/*
 * Holds the program's format table and derives every format list from it. Each row pairs
 * extensions with a decoder and an encoder. The write wrappers adapt the shared WriteOptions to
 * each codec's own arguments, adding metadata blocks, resolution or the colour profile where the
 * format carries them. findFileFormat matches a lower-cased, dot-stripped extension against the
 * rows. The dialog, MIME and extension lists walk the rows in table order, so a row's position
 * decides where it appears in each list.
 */
#include "imaging/format_table.h"

#include "imaging/jp2_colour_box.h"
#include "imaging/print_resolution.h"

#include <algorithm>
#include <cctype>

namespace mw {

// Metadata chunks come first, then pHYs when a resolution is set; with neither, the result is
// empty.
std::vector<uint8_t> pngChunksFor(const Image& image, const WriteOptions& w)
{
    std::vector<uint8_t> chunks =
        w.metadata ? pngMetadataChunks(writtenMetadata(w), image.width(), image.height()) : std::vector<uint8_t>{};
    // A zero or negative resolution records no pHYs chunk.
    if (w.dotsPerInch > 0) {
        const std::vector<uint8_t> phys = pngPhysChunk(w.dotsPerInch);
        chunks.insert(chunks.end(), phys.begin(), phys.end());
    }
    return chunks;
}
// Only metadata becomes markers; writeJpeg passes the resolution to the encoder separately.
std::vector<JpegMarker> markersFor(const Image& image, const WriteOptions& w)
{
    return w.metadata ? jpegMetadataMarkers(writtenMetadata(w), image.width(), image.height())
                      : std::vector<JpegMarker>{};
}

namespace {

Status writePng(const Image& i, std::vector<uint8_t>& o, const WriteOptions& w)
{
    return codecs::encodePng(i, o, w.pngCompression, pngChunksFor(i, w));
}
Status writeJpeg(const Image& i, std::vector<uint8_t>& o, const WriteOptions& w)
{
    return codecs::encodeJpeg(i, o, w.jpegQuality, markersFor(i, w), w.dotsPerInch);
}
// A JP2 file has room for the photo's colour profile only (no camera data).
Status writeJp2(const Image& i, std::vector<uint8_t>& o, const WriteOptions& w)
{
    // Passes false where writeJ2k passes true; the profile is patched into the bytes only after a
    // successful encode.
    Status st = codecs::encodeJp2(i, o, false);
    // A refused profile does not fail the write: the patch result is discarded and st stays the
    // encoder's.
    if (st && w.metadata && !w.metadata->icc.empty())
        (void)putJp2IccProfile(o, w.metadata->icc);  // best effort, as for the other blocks
    return st;
}
// The bare code stream gets neither metadata nor resolution.
Status writeJ2k(const Image& i, std::vector<uint8_t>& o, const WriteOptions&) { return codecs::encodeJp2(i, o, true); }
Status writeTiff(const Image& i, std::vector<uint8_t>& o, const WriteOptions& w)
{
    return codecs::encodeTiff(i, o, w.dotsPerInch);
}
Status writeGif(const Image& i, std::vector<uint8_t>& o, const WriteOptions&) { return codecs::encodeGif(i, o); }
Status writeBmp(const Image& i, std::vector<uint8_t>& o, const WriteOptions& w)
{
    // The ICC profile is the only metadata block the BMP encoder gets; without metadata an empty
    // span is passed.
    return codecs::encodeBmp(i, o, w.metadata ? std::span<const uint8_t>(w.metadata->icc) : std::span<const uint8_t>(),
                             w.dotsPerInch);
}
Status writeTga(const Image& i, std::vector<uint8_t>& o, const WriteOptions&) { return codecs::encodeTga(i, o); }
Status writePcx(const Image& i, std::vector<uint8_t>& o, const WriteOptions&) { return codecs::encodePcx(i, o); }
Status writeDcx(const Image& i, std::vector<uint8_t>& o, const WriteOptions&) { return codecs::encodeDcx(i, o); }

// Works on a copy so the caller's image keeps its depth; the forced bit depth makes encodePnm
// write the kind that depth calls for.
Status writePnmAs(const Image& image, std::vector<uint8_t>& out, int bits)
{
    Image copy(image);
    copy.setBitsPerPixel(bits);
    return codecs::encodePnm(copy, out);
}
// .pbm/.pgm/.ppm force their own kind; .pxm/.pnm follow the image's depth.
Status writePnm(const Image& i, std::vector<uint8_t>& o, const WriteOptions&) { return codecs::encodePnm(i, o); }
Status writePbm(const Image& i, std::vector<uint8_t>& o, const WriteOptions&) { return writePnmAs(i, o, 1); }
Status writePgm(const Image& i, std::vector<uint8_t>& o, const WriteOptions&) { return writePnmAs(i, o, 8); }
Status writePpm(const Image& i, std::vector<uint8_t>& o, const WriteOptions&) { return writePnmAs(i, o, 24); }

// Gathers the options shared by WebP, AVIF and JPEG XL: the JPEG quality clamped into 1..100 (0
// becomes 1, 150 becomes 100), the lossless flag, and the metadata fitted to the picture's size.
codecs::ModernWriteOptions modern(const Image& image, const WriteOptions& w)
{
    codecs::ModernWriteOptions m;
    m.quality = std::clamp(w.jpegQuality, 1, 100);
    m.lossless = w.lossless;
    if (w.metadata)
        m.metadata = metadataForPicture(writtenMetadata(w), image.width(), image.height());
    return m;
}
Status writeWebp(const Image& i, std::vector<uint8_t>& o, const WriteOptions& w) { return codecs::encodeWebp(i, o, modern(i, w)); }
Status writeAvif(const Image& i, std::vector<uint8_t>& o, const WriteOptions& w) { return codecs::encodeAvif(i, o, modern(i, w)); }
Status writeJxl(const Image& i, std::vector<uint8_t>& o, const WriteOptions& w) { return codecs::encodeJxl(i, o, modern(i, w)); }

// The formats with Save entries come first, in the Save dialog's order.
const FileFormat kFormats[] = {
    {"jpg jpeg jpe jif jfif", "JPEG", "image/jpeg;", codecs::decodeJpeg, writeJpeg, "JPEG Bitmap (JPG)"},
    {"gif", "GIF", "image/gif;", codecs::decodeGif, writeGif, "CompuServe Bitmap (GIF)"},
    {"tif tiff fax g3n g3f xif", "TIFF", "image/tiff;", codecs::decodeTiff, writeTiff, "TIFF Bitmap (TIF)"},
    {"pcx", "PCX", "image/vnd.zbrush.pcx;", codecs::decodePcx, writePcx, "PaintBrush (PCX)"},
    {"png", "PNG", "image/png;", codecs::decodePng, writePng, "Portable Network Graphics (PNG)"},
    {"bmp dib rle", "Windows bitmap", "image/bmp;", codecs::decodeBmp, writeBmp,
     "Windows Bitmap (BMP)|OS/2 Bitmap (BMP)"},
    {"tga targa vda icb vst pix", "Targa", "image/x-tga;", codecs::decodeTga, writeTga, "Targa Bitmap (TGA)"},
    {"pxm pnm", "Portable anymap", "image/x-portable-anymap;", codecs::decodePnm, writePnm, "Portable PixMap (PXM)"},
    {"ppm", "Portable pixmap", "image/x-portable-pixmap;", codecs::decodePnm, writePpm, "Portable PixMap (PPM)"},
    {"pgm", "Portable greymap", "image/x-portable-graymap;", codecs::decodePnm, writePgm, "Portable GreyMap (PGM)"},
    {"pbm", "Portable bitmap", "image/x-portable-bitmap;", codecs::decodePnm, writePbm, "Portable Bitmap (PBM)"},
    {"jp2", "JPEG 2000", "image/jp2;", codecs::decodeJp2, writeJp2, "JPEG2000 (JP2)"},
    {"j2k jpc j2c", "JPEG 2000 code stream", "image/x-jp2-codestream;", codecs::decodeJp2, writeJ2k,
     "JPEG2000 Code Stream (J2K)"},
    {"dcx", "Multipage PCX", "", codecs::decodeDcx, writeDcx, "Multipage PCX (DCX)"},
    {"webp", "WebP", "image/webp;", codecs::decodeWebp, writeWebp, "WebP Image (WEBP)"},
    {"avif", "AVIF", "image/avif;", codecs::decodeHeif, writeAvif, "AVIF Image (AVIF)"},
    {"jxl", "JPEG XL", "image/jxl;", codecs::decodeJxl, writeJxl, "JPEG XL (JXL)"},
    {"heic heif hif", "HEIF", "image/heif;image/heic;", codecs::decodeHeif, nullptr, ""},
    {"wbmp", "Wireless bitmap", "image/vnd.wap.wbmp;", codecs::decodeWbmp, nullptr, ""},
    {"ico cur", "Windows icon", "image/vnd.microsoft.icon;", codecs::decodeIco, nullptr, ""},
    {"dng crw cr2 cr3 nef nrw raw pef raf x3f bay orf srf sr2 arw mrw dcr kdc rw2 3fr erf mef mos iiq rwl srw "
     "ari cap cine fff k25 kc2 mdc mfw ori ptx pxn qtk sti",
     "Camera RAW",
     "image/x-adobe-dng;image/x-canon-crw;image/x-canon-cr2;image/x-canon-cr3;image/x-nikon-nef;image/x-nikon-nrw;"
     "image/x-panasonic-raw;image/x-pentax-pef;image/x-fuji-raf;image/x-sigma-x3f;image/x-olympus-orf;"
     "image/x-sony-srf;image/x-sony-sr2;image/x-sony-arw;image/x-minolta-mrw;image/x-kodak-dcr;image/x-kodak-kdc;"
     "image/x-panasonic-rw2;image/x-samsung-srw;",
     codecs::decodeRaw, nullptr, ""},
    {"avi mpg mpeg wmv", "Video", "video/x-msvideo;video/mpeg;video/x-ms-wmv;", codecs::decodeVideo, nullptr, ""},
    // Read when picked through All Files; not offered to the desktop as a video player.
    {"mp4 m4v mov mkv webm", "Video", "", codecs::decodeVideo, nullptr, ""},
    {"wmf", "Windows Metafile", "image/wmf;image/x-wmf;", codecs::decodeWmf, nullptr, ""},
    {"psd psb", "Photoshop PSD", "image/vnd.adobe.photoshop;", codecs::decodePsd, nullptr, ""},
};

// Lower-cases through unsigned char so bytes above 127 never reach tolower as negative values,
// then drops one leading dot: ".JPG" becomes "jpg".
std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (!s.empty() && s.front() == '.')
        s.erase(0, 1);
    return s;
}

// Splits on sep and drops empty pieces: "a;;b;" gives {"a", "b"}, and an empty string gives an
// empty vector.
std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        const size_t at = s.find(sep, from);
        // When at is npos, at - from is still huge, so substr takes the rest of the string.
        if (s.substr(from, at - from).size())
            parts.push_back(s.substr(from, at - from));
        if (at == std::string::npos)
            return parts;
        from = at + 1;
    }
}

// "Windows Bitmap (*.bmp;*.dib;*.rle)": the patterns are the last parentheses' content.
DialogEntry openEntry(const char* description)
{
    const std::string d = description;
    // The patterns lie between the last '(' and the final character, which must be ')': "Mpeg
    // (*.mpeg;*.mpg)" gives {"*.mpeg", "*.mpg"}.
    const size_t open = d.rfind('(');
    return {d, split(d.substr(open + 1, d.size() - open - 2), ';')};
}

} // namespace

std::span<const FileFormat> fileFormats()
{
    return kFormats;
}

// Matches whole words by padding both the list and the extension with spaces, so "pg" never
// matches inside "jpg". The first row that lists the extension wins, and an empty or dot-only
// input gives nullptr.
const FileFormat* findFileFormat(const std::string& extension)
{
    const std::string ext = lower(extension);
    if (ext.empty())
        return nullptr;
    for (const FileFormat& f : kFormats) {
        const std::string list = std::string(" ") + f.extensions + " ";
        if (list.find(" " + ext + " ") != std::string::npos)
            return &f;
    }
    return nullptr;
}

namespace {

// The first entry, selected when the dialog opens: the long-standing patterns, then every other
// extension the program reads, so no photo a user has is hidden until another entry is picked.
DialogEntry commonGraphicFiles()
{
    // Starts from the fixed list, which includes patterns with no table row, such as *.emf. Every
    // other readable extension not already there is then appended in table order, and the
    // description is rebuilt from the merged list.
    DialogEntry e = openEntry("Common Graphic Files (*.tif;*.gif;*.jpg;*.pcx;*.bmp;*.ico;*.cur;*.png;*.wmf;*.emf;"
                              "*.tga;*.pxm;*.wbmp;*.jp2;*.j2k;*.dcx;*.crw;*.psd;*.avi;*.mpg;*.wmv)");
    // The find keeps extensions already in the fixed list from appearing twice.
    for (const std::string& ext : split(readableExtensions(), ' '))
        if (std::find(e.patterns.begin(), e.patterns.end(), "*." + ext) == e.patterns.end())
            e.patterns.push_back("*." + ext);
    std::string list;
    for (const std::string& p : e.patterns)
        list += (list.empty() ? "" : ";") + p;
    e.description = "Common Graphic Files (" + list + ")";
    return e;
}

} // namespace

// The first entry is built from the table on each call; the rest are parsed from fixed
// descriptions, so their patterns are not checked against the table.
std::vector<DialogEntry> openDialogEntries()
{
    static const char* const kEntries[] = {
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
    std::vector<DialogEntry> entries{commonGraphicFiles()};
    for (const char* d : kEntries)
        entries.push_back(openEntry(d));
    return entries;
}

std::vector<DialogEntry> saveDialogEntries()
{
    std::vector<DialogEntry> entries;
    for (const FileFormat& f : kFormats) {
        // Every save entry of a row gets only the row's first extension, so the BMP row yields two
        // entries, Windows and OS/2, both "*.bmp". Rows whose saveEntries is "" yield none,
        // because split drops empty pieces.
        const std::string ext = split(f.extensions, ' ').front();
        for (const std::string& d : split(f.saveEntries, '|'))
            entries.push_back({d, {"*." + ext}});
    }
    return entries;
}

// Each row's types already end in ';', so plain concatenation keeps them separated; a row with ""
// adds nothing.
std::string desktopMimeTypes()
{
    std::string types;
    for (const FileFormat& f : kFormats)
        if (f.decode)
            types += f.mimeTypes;
    return types;
}

namespace {
// The extensions of every format that has the given codec, space-separated.
template <class Codec>
std::string extensionsWith(Codec FileFormat::*codec)
{
    // The member pointer selects which codec field to test, so one loop serves both decode and
    // encode. A matching row's whole extension list is appended, one space after the previous
    // row's.
    std::string list;
    for (const FileFormat& f : kFormats) {
        if (!(f.*codec))
            continue;
        if (!list.empty())
            list += ' ';
        list += f.extensions;
    }
    return list;
}
} // namespace

std::string readableExtensions()
{
    return extensionsWith(&FileFormat::decode);
}

// Only rows with an encoder contribute, so the read-only rows at the table's end add nothing.
std::string writableExtensions()
{
    return extensionsWith(&FileFormat::encode);
}

} // namespace mw
