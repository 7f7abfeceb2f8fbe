/*
 * Writes a one-page PDF holding a single picture: either a JPEG copied byte for byte under
 * /DCTDecode, or an RGBA image deflated row by row under /FlateDecode. Both writePdfPage overloads
 * validate their input before any byte is written. They then drive PdfWriter in a fixed order:
 * startPage writes objects 1 to 4, colourSpace chooses the picture's space and may reserve object
 * 6 for the profile, the caller writes object 5 (plus a length object for deflated data), and
 * finish writes the profile, the cross-reference table and the trailer. PdfWriter counts every
 * byte it puts so that each cross-reference entry holds its object's start. writePdfFile wraps one
 * page in an AtomicFileWriter and commits it only after the page succeeds.
 */
#include "imaging/pdf_page.h"

#include "imaging/atomic_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <zlib.h>

namespace mw {

namespace {

constexpr double kPointsPerInch = 72.0;
constexpr double kMmPerInch = 25.4;
// How far a picture may overhang its page: a picture made for a paper at 300 dpi comes out a
// fraction of a pixel larger (A4 is 3507.87 pixels high, the picture 3508), and refusing it, or
// scaling it, for 0.01 mm would be absurd. 0.18 mm is still far below any print shop's trim.
constexpr double kSlackPoints = 0.5;

// A number as PDF writes it: plain decimal, no exponent, and never the locale's comma.
std::string pdfNumber(double v)
{
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
    std::string s(buf, ec == std::errc() ? end : buf);
    // Trailing zeros, and then a bare point, are trimmed. For example, 595.2760 becomes 595.276
    // and 72.0000 becomes 72.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.')
            s.pop_back();
    }
    // A tiny negative such as -0.00001 prints as -0.0000, which trims to "-0" and is written as 0.
    return s == "-0" ? "0" : s;
}

int be16(const uint8_t* p)
{
    // Reads a big-endian 16-bit value, the order in which JPEG stores its segment lengths and
    // sizes.
    return p[0] << 8 | p[1];
}

// The channels an ICC profile describes, from its header: 3 for RGB, 1 for grey, 0 for
// anything else or a header that is not there.
int profileChannels(std::span<const uint8_t> icc)
{
    // The ICC header puts its "acsp" signature at offset 36 and the data colour space at offset
    // 16, so anything shorter than the header and its tag count is not read.
    if (icc.size() < 132 || std::memcmp(icc.data() + 36, "acsp", 4) != 0)
        return 0;
    if (std::memcmp(icc.data() + 16, "RGB ", 4) == 0)
        return 3;
    if (std::memcmp(icc.data() + 16, "GRAY", 4) == 0)
        return 1;
    return 0;
}

Status checkPlacement(const PdfPlacement& p)
{
    auto finite = [](double v) { return std::isfinite(v); };
    // isfinite is needed because comparisons alone let NaN through: NaN <= 0 is false.
    if (!finite(p.pageWidth) || !finite(p.pageHeight) || p.pageWidth <= 0 || p.pageHeight <= 0)
        return Status::fail("PDF: the page size must be above 0, not " + pdfNumber(p.pageWidth) + " x " +
                            pdfNumber(p.pageHeight) + " points.");
    // kMaxPdfPageSide is about 8503.94 points. The 0.01 lets a page of exactly 3 m pass despite
    // rounding in the conversion.
    if (p.pageWidth > kMaxPdfPageSide + 0.01 || p.pageHeight > kMaxPdfPageSide + 0.01)
        return Status::fail("PDF: a page of " + pdfNumber(p.pageWidth * kMmPerInch / kPointsPerInch) + " x " +
                            pdfNumber(p.pageHeight * kMmPerInch / kPointsPerInch) +
                            " mm is beyond the 3 metres a side a page may have.");
    // The picture may overhang each page edge by kSlackPoints. A width and height of 0 pass here
    // and mean the whole page (see startPage).
    if (!finite(p.x) || !finite(p.y) || !finite(p.width) || !finite(p.height) || p.width < 0 || p.height < 0 ||
        p.x < -kSlackPoints || p.y < -kSlackPoints || p.x + p.width > p.pageWidth + kSlackPoints ||
        p.y + p.height > p.pageHeight + kSlackPoints)
        return Status::fail("PDF: the picture's place is not on the page.");
    return Status::ok();
}

// The page's objects around the picture, each object's offset noted for the cross-reference
// table. Object numbers: 1 catalogue, 2 page tree, 3 page, 4 page content, 5 picture,
// then the profile and the picture's length when there are.
class PdfWriter {
public:
    explicit PdfWriter(AtomicFileWriter& file) : m_file(file) {}

    void put(std::string_view text) { put(reinterpret_cast<const uint8_t*>(text.data()), text.size()); }
    void put(const uint8_t* data, size_t size)
    {
        // m_at counts every byte handed to the file, so it is the offset the cross-reference
        // entries are measured in.
        if (!m_file.write(data, size))
            m_file.throwIfFailed();
        m_at += size;
    }
    void beginObject(int number)
    {
        // The offsets table grows on demand. Object numbers are used consecutively, so no slot
        // after 0 stays empty.
        if (size_t(number) >= m_offsets.size())
            m_offsets.resize(size_t(number) + 1, 0);
        m_offsets[size_t(number)] = m_at;
        put(std::to_string(number) + " 0 obj\n");
    }
    void endObject() { put("endobj\n"); }
    uint64_t at() const { return m_at; }

    // The header, the catalogue, the page tree, the page and its content: the picture drawn
    // once, scaled to its place.
    void startPage(const PdfPlacement& p)
    {
        // The four bytes above 127 on the comment line are what mark the file as binary.
        put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");  // the second line marks the file as binary
        beginObject(1);
        put("<< /Type /Catalog /Pages 2 0 R >>\n");
        endObject();
        beginObject(2);
        put("<< /Type /Pages /Kids [3 0 R] /Count 1 >>\n");
        endObject();
        beginObject(3);
        put("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + pdfNumber(p.pageWidth) + " " + pdfNumber(p.pageHeight) +
            "] /Resources << /XObject << /Im0 5 0 R >> >> /Contents 4 0 R >>\n");
        endObject();
        const bool whole = p.width <= 0 || p.height <= 0;
        // The cm matrix [w 0 0 h x y] maps the image's unit square onto its place. For a whole A4
        // page it is 595.2756 0 0 841.8898 0 0 before trimming.
        const std::string content = "q\n" + pdfNumber(whole ? p.pageWidth : p.width) + " 0 0 " +
                                    pdfNumber(whole ? p.pageHeight : p.height) + " " +
                                    pdfNumber(whole ? 0 : p.x) + " " + pdfNumber(whole ? 0 : p.y) +
                                    " cm\n/Im0 Do\nQ\n";
        beginObject(4);
        // /Length counts only the content, not the newline before endstream; PDF treats that
        // newline as the end-of-line marker.
        put("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream\n");
        endObject();
    }

    // The picture's colour space: the profile's object when it describes `components`
    // channels (written after the picture as object `profileObject`), else the device space.
    std::string colourSpace(std::span<const uint8_t> icc, int components, int profileObject)
    {
        // The profile is used only when its channel count matches the picture. A CMYK profile, or
        // an RGB profile on a grey JPEG, falls back to the device space.
        if (!icc.empty() && profileChannels(icc) == components) {
            // Only a view is kept here, so the profile's bytes must outlive the later call to
            // finish(), which writes them.
            m_profile = icc;
            m_profileObject = profileObject;
            return "[/ICCBased " + std::to_string(profileObject) + " 0 R]";
        }
        return components == 1 ? "/DeviceGray" : "/DeviceRGB";
    }

    // The object colourSpace() gave the profile; 0 when the device space was chosen.
    int profileObject() const { return m_profileObject; }

    // The profile kept by colourSpace(), the cross-reference table and the trailer.
    void finish()
    {
        if (m_profileObject > 0) {
            // colourSpace only keeps a profile whose channel count matches 1 or 3 components, so n
            // is 1 or 3 here.
            const int n = profileChannels(m_profile);
            beginObject(m_profileObject);
            put("<< /N " + std::to_string(n) + " /Alternate " + (n == 1 ? "/DeviceGray" : "/DeviceRGB") +
                " /Length " + std::to_string(m_profile.size()) + " >>\nstream\n");
            put(m_profile.data(), m_profile.size());
            put("\nendstream\n");
            endObject();
        }
        const uint64_t xref = m_at;
        // Entry 0 heads the free list. Each entry is exactly 20 bytes (ten digits, space, five
        // digits, space, letter, space, newline), as the table format needs.
        std::string table = "xref\n0 " + std::to_string(m_offsets.size()) + "\n0000000000 65535 f \n";
        for (size_t i = 1; i < m_offsets.size(); ++i) {
            char entry[24];
            std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(m_offsets[i]));
            table += entry;
        }
        // startxref gives the offset recorded before the table was written.
        table += "trailer\n<< /Size " + std::to_string(m_offsets.size()) + " /Root 1 0 R >>\nstartxref\n" +
                 std::to_string(xref) + "\n%%EOF\n";
        put(table);
        m_file.throwIfFailed();
    }

private:
    AtomicFileWriter& m_file;
    uint64_t m_at = 0;
    // Slot 0 stands for the free object 0 and is never written through beginObject.
    std::vector<uint64_t> m_offsets = {0};
    std::span<const uint8_t> m_profile;
    int m_profileObject = 0;
};

// A zlib stream ended on every way out.
struct Deflater {
    // Level 3: on photographs hardly larger than level 6 and several times faster, as the PNG
    // writer found.
    Deflater()
    {
        // A failed zlib setup is reported as std::bad_alloc.
        if (deflateInit(&stream, 3) != Z_OK)
            throw std::bad_alloc();
    }
    // The destructor frees zlib's state even when a write throws partway through a stream.
    ~Deflater() { deflateEnd(&stream); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    z_stream stream{};
};

// This is the shared start of both image dictionaries; the caller appends the width first.
const char* kImageHead = "<< /Type /XObject /Subtype /Image /Width ";

// True when every pixel is grey (R = G = B), so one channel says all.
bool isGrey(const Image& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const uint8_t* p = image.row(y);
        // Pixels are 4 bytes each with R, G and B first; the fourth byte is not compared.
        for (int x = 0; x < image.width(); ++x, p += 4)
            if (p[0] != p[1] || p[1] != p[2])
                return false;
    }
    return true;
}

} // namespace

PdfPlacement wholePage(int widthPixels, int heightPixels, double dotsPerInch)
{
    // A dpi of 0 or less becomes 72, so a pixel is one point. For example, 2480 pixels at 300 dpi
    // give 595.2 points (210 mm).
    const double dpi = dotsPerInch > 0 ? dotsPerInch : kPointsPerInch;
    PdfPlacement p;
    p.pageWidth = widthPixels * kPointsPerInch / dpi;
    p.pageHeight = heightPixels * kPointsPerInch / dpi;
    return p;
}

Result<PdfPlacement> centredOnPaper(int widthPixels, int heightPixels, double dotsPerInch, double paperWidthMm,
                                    double paperHeightMm)
{
    const PdfPlacement picture = wholePage(widthPixels, heightPixels, dotsPerInch);
    // The paper's sides are sorted, so 210 x 297 and 297 x 210 give the same page; orientation
    // comes from the picture alone.
    double shortSide = std::min(paperWidthMm, paperHeightMm), longSide = std::max(paperWidthMm, paperHeightMm);
    // Written as !(x > 0) so that NaN is refused as well.
    if (!(shortSide > 0))
        return Status::fail("The paper needs a width and a height above 0.");
    // A square picture counts as portrait.
    const bool landscape = widthPixels > heightPixels;
    PdfPlacement p = picture;
    p.pageWidth = (landscape ? longSide : shortSide) * kPointsPerInch / kMmPerInch;
    p.pageHeight = (landscape ? shortSide : longSide) * kPointsPerInch / kMmPerInch;
    p.width = picture.pageWidth;
    p.height = picture.pageHeight;
    // For example, 3508 x 2480 pixels at 300 dpi are 841.92 x 595.2 points. Landscape A4 is 841.89
    // x 595.28 points, so the 0.03 overhang is under the slack and passes.
    if (p.width > p.pageWidth + kSlackPoints || p.height > p.pageHeight + kSlackPoints) {
        auto mm = [](double points) { return pdfNumber(std::round(points * kMmPerInch / kPointsPerInch)); };
        return Status::fail("The picture prints at " + mm(p.width) + " x " + mm(p.height) +
                            " mm, larger than the paper's " + mm(p.pageWidth) + " x " + mm(p.pageHeight) +
                            " mm; it is not scaled down.");
    }
    // In that example x comes out at -0.015, which checkPlacement's slack accepts.
    p.x = (p.pageWidth - p.width) / 2;
    p.y = (p.pageHeight - p.height) / 2;
    return p;
}

Result<JpegFrameHeader> readJpegFrameHeader(std::span<const uint8_t> jpeg)
{
    const uint8_t* d = jpeg.data();
    const size_t size = jpeg.size();
    // A JPEG starts with the SOI marker FF D8.
    if (size < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return Status::fail("JPEG: the data does not start as a JPEG file does.");
    size_t at = 2;
    for (;;) {
        if (at >= size || d[at] != 0xFF)
            return Status::fail("JPEG: the data ends or breaks off before the frame header.");
        // Any run of FF fill bytes before a marker code is skipped.
        while (at < size && d[at] == 0xFF)
            ++at;
        if (at >= size)
            return Status::fail("JPEG: the data ends before the frame header.");
        const int marker = d[at++];
        // TEM (01) and RST0 to RST7 carry no length field.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;  // markers without a length
        // EOI or SOS seen before any SOF means no frame header.
        if (marker == 0xD9 || marker == 0xDA)
            return Status::fail("JPEG: there is no frame header before the picture data.");
        if (at + 2 > size)
            return Status::fail("JPEG: the data ends before the frame header.");
        // The length counts its own two bytes, so at + length is the next marker.
        const size_t length = size_t(be16(d + at));
        if (length < 2 || at + length > size)
            return Status::fail("JPEG: a marker segment runs past the end of the data.");
        // SOF0 to SOF15, leaving out C4 (DHT), C8 (JPG) and CC (DAC), which share that range but
        // are not frame headers.
        const bool frameHeader = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                                 marker != 0xCC;
        if (!frameHeader) {
            at += length;
            continue;
        }
        // Only C0, C1 and C2 remain. C1 may still be 12-bit, which the precision check below
        // refuses.
        if (marker > 0xC2)
            return Status::fail("JPEG: lossless, hierarchical or arithmetic-coded data does not go into a PDF.");
        if (length < 8)
            return Status::fail("JPEG: the frame header is cut short.");
        // From the length field: +2 is the precision, +3 the height, +5 the width and +7 the
        // component count.
        if (d[at + 2] != 8)
            return Status::fail("JPEG: samples of " + std::to_string(d[at + 2]) +
                                " bits do not go into a PDF; only 8-bit ones do.");
        JpegFrameHeader h;
        h.height = be16(d + at + 3);
        h.width = be16(d + at + 5);
        h.components = d[at + 7];
        if (h.width == 0 || h.height == 0)
            return Status::fail("JPEG: the frame header gives a size of " + std::to_string(h.width) + " x " +
                                std::to_string(h.height) + " pixels.");
        if (const Status st = checkImageSize(h.width, h.height); !st)
            return Status::fail("JPEG: " + st.reason());
        if (h.components == 4)
            return Status::fail("JPEG: a CMYK JPEG does not go into the PDF page; only grey and RGB ones do.");
        if (h.components != 1 && h.components != 3)
            return Status::fail("JPEG: " + std::to_string(h.components) +
                                " colour components; only grey and RGB JPEGs go into a PDF.");
        // Each component takes 3 bytes after the 8 fixed ones.
        if (length < 8 + size_t(h.components) * 3)
            return Status::fail("JPEG: the frame header is cut short.");
        return h;
    }
}

Status writePdfPage(AtomicFileWriter& file, std::span<const uint8_t> jpeg, const PdfPlacement& placement,
                    std::span<const uint8_t> icc)
{
    const Result<JpegFrameHeader> header = readJpegFrameHeader(jpeg);
    if (!header)
        return header.status();
    if (Status st = checkPlacement(placement); !st)
        return st;
    PdfWriter pdf(file);
    pdf.startPage(placement);
    // Number 6 is used because the profile is written after the picture (object 5) in finish(),
    // keeping object numbers consecutive.
    const std::string space = pdf.colourSpace(icc, header->components, 6);
    pdf.beginObject(5);
    pdf.put(kImageHead + std::to_string(header->width) + " /Height " + std::to_string(header->height) +
            " /ColorSpace " + space + " /BitsPerComponent 8 /Filter /DCTDecode /Length " +
            std::to_string(jpeg.size()) + " >>\nstream\n");
    // The JPEG's bytes go in unchanged, and /Length is their exact count.
    pdf.put(jpeg.data(), jpeg.size());
    pdf.put("\nendstream\n");
    pdf.endObject();
    pdf.finish();
    return Status::ok();
}

Status writePdfPage(AtomicFileWriter& file, const Image& image, const PdfPlacement& placement,
                    std::span<const uint8_t> icc)
{
    if (image.isEmpty())
        return Status::fail("PDF: there is no picture to put on the page.");
    if (Status st = checkPlacement(placement); !st)
        return st;
    // One channel when a grey profile describes a grey picture: the profile then fits it.
    const int components = profileChannels(icc) == 1 && isGrey(image) ? 1 : 3;
    PdfWriter pdf(file);
    pdf.startPage(placement);
    const std::string space = pdf.colourSpace(icc, components, 6);
    // Deflated a row at a time straight into the file; the length follows as an object of its own.
    const int lengthObject = pdf.profileObject() > 0 ? 7 : 6;
    pdf.beginObject(5);
    pdf.put(kImageHead + std::to_string(image.width()) + " /Height " + std::to_string(image.height()) +
            " /ColorSpace " + space + " /BitsPerComponent 8 /Filter /FlateDecode /Length " +
            std::to_string(lengthObject) + " 0 R >>\nstream\n");
    // This is measured after "stream\n", so the length counts only deflated bytes.
    const uint64_t streamStart = pdf.at();

    Deflater z;
    std::vector<uint8_t> row(size_t(image.width()) * size_t(components));
    std::vector<uint8_t> out(size_t(1) << 16);
    auto drain = [&](int flush) {
        // deflate is called again while it fills the whole buffer, since more output may be
        // pending. After Z_FINISH the loop ends at the first call that leaves room.
        do {
            z.stream.next_out = out.data();
            z.stream.avail_out = uInt(out.size());
            if (deflate(&z.stream, flush) == Z_STREAM_ERROR)
                throw std::logic_error("deflate was called out of order");
            pdf.put(out.data(), out.size() - z.stream.avail_out);
        } while (z.stream.avail_out == 0);
    };
    for (int y = 0; y < image.height(); ++y) {
        const uint8_t* p = image.row(y);
        uint8_t* q = row.data();
        if (components == 1) {
            // One channel keeps R, which equals G and B here because isGrey held. In both branches
            // the fourth byte is dropped.
            for (int x = 0; x < image.width(); ++x, p += 4)
                *q++ = p[0];
        } else {
            for (int x = 0; x < image.width(); ++x, p += 4, q += 3)
                std::memcpy(q, p, 3);
        }
        z.stream.next_in = row.data();
        z.stream.avail_in = uInt(row.size());
        drain(Z_NO_FLUSH);
    }
    drain(Z_FINISH);
    // The newline before endstream comes after this point and is not counted.
    const uint64_t streamLength = pdf.at() - streamStart;
    pdf.put("\nendstream\n");
    pdf.endObject();
    pdf.beginObject(lengthObject);
    pdf.put(std::to_string(streamLength) + "\n");
    pdf.endObject();
    pdf.finish();
    return Status::ok();
}

Status writePdfFile(const std::string& path, std::span<const uint8_t> jpeg, const PdfPlacement& placement,
                    std::span<const uint8_t> icc)
{
    AtomicFileWriter file(path);
    // commit is reached only when the whole page was written; a refused input returns before it.
    if (Status st = writePdfPage(file, jpeg, placement, icc); !st)
        return st;
    file.commit();
    return Status::ok();
}

Status writePdfFile(const std::string& path, const Image& image, const PdfPlacement& placement,
                    std::span<const uint8_t> icc)
{
    AtomicFileWriter file(path);
    if (Status st = writePdfPage(file, image, placement, icc); !st)
        return st;
    file.commit();
    return Status::ok();
}

} // namespace mw
