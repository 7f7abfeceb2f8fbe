// Every reader against damaged and hostile input: cut-off files, garbage, an empty file,
// headers claiming no pixels or absurd sizes, and a good file under the wrong extension.
// Each must come back as a failure with a reason and never crash; the sanitizer build runs this
// too. What a cut-off file must do is stated per format in the table below.
#include "imaging/image.h"
#include "imaging/image_io.h"
#include "support/camera_fixtures.h"
#include "support/psd_fixtures.h"
#include "support/dng_fixtures.h"
#include "support/video_fixtures.h"
#include "support/wmf_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <unistd.h>

namespace mw {
namespace {

using Bytes = std::vector<uint8_t>;

struct Writer {
    Bytes b;
    Writer& u8(unsigned v) { b.push_back(uint8_t(v)); return *this; }
    Writer& le16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    Writer& le32(uint32_t v) { return le16(v & 0xFFFF).le16(v >> 16); }
    Writer& be16(unsigned v) { return u8((v >> 8) & 0xFF).u8(v & 0xFF); }
    Writer& be32(uint32_t v) { return be16(v >> 16).be16(v & 0xFFFF); }
    Writer& str(const std::string& s) { b.insert(b.end(), s.begin(), s.end()); return *this; }
    Writer& zeros(size_t n) { b.insert(b.end(), n, 0); return *this; }
    Writer& append(const Bytes& v) { b.insert(b.end(), v.begin(), v.end()); return *this; }
};

uint32_t crc32(const uint8_t* p, size_t n)
{
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

// Sizes wider than a format's fields saturate at the field's maximum, which is still refused.
unsigned sat16(int64_t v) { return unsigned(std::min<int64_t>(v, 0xFFFF)); }

Bytes j2kCodestream(uint32_t w, uint32_t h)
{
    Writer c;
    c.be16(0xFF4F);                                  // SOC
    c.be16(0xFF51).be16(41).be16(0);                 // SIZ, one component
    c.be32(w).be32(h).be32(0).be32(0).be32(w ? w : 1).be32(h ? h : 1).be32(0).be32(0);
    c.be16(1).u8(7).u8(1).u8(1);
    c.be16(0xFFD9);                                  // EOC
    return c.b;
}

// A header that claims w x h and carries (almost) no pixel data.
Bytes headerClaiming(const std::string& ext, int64_t w, int64_t h)
{
    Writer f;
    const uint32_t w32 = uint32_t(w), h32 = uint32_t(h);
    if (ext == "png") {
        Writer ihdr;
        ihdr.str("IHDR").be32(w32).be32(h32).u8(8).u8(6).u8(0).u8(0).u8(0);
        f.u8(0x89).str("PNG\r\n\x1a\n").be32(13).append(ihdr.b).be32(crc32(ihdr.b.data(), ihdr.b.size()));
        f.be32(0).str("IEND").be32(crc32(reinterpret_cast<const uint8_t*>("IEND"), 4));
    } else if (ext == "jpg" || ext == "jpeg" || ext == "jpe" || ext == "jif" || ext == "jfif") {
        f.be16(0xFFD8).be16(0xFFC0).be16(17).u8(8).be16(sat16(h)).be16(sat16(w)).u8(3);
        f.u8(1).u8(0x22).u8(0).u8(2).u8(0x11).u8(1).u8(3).u8(0x11).u8(1).be16(0xFFD9);
    } else if (ext == "j2k" || ext == "jpc" || ext == "j2c") {
        f.append(j2kCodestream(w32, h32));
    } else if (ext == "jp2") {
        const Bytes cs = j2kCodestream(w32, h32);
        f.be32(12).str("jP  ").be32(0x0D0A870A);
        f.be32(20).str("ftyp").str("jp2 ").be32(0).str("jp2 ");
        f.be32(45).str("jp2h");
        f.be32(22).str("ihdr").be32(h32).be32(w32).be16(1).u8(7).u8(7).u8(0).u8(0);
        f.be32(15).str("colr").u8(1).u8(0).u8(0).be32(17);
        f.be32(uint32_t(8 + cs.size())).str("jp2c").append(cs);
    } else if (ext == "tif" || ext == "tiff" || ext == "fax" || ext == "g3n" || ext == "g3f" || ext == "xif") {
        f.str("II").le16(42).le32(8).le16(8);
        auto entry = [&f](unsigned tag, unsigned type, uint32_t value) { f.le16(tag).le16(type).le32(1).le32(value); };
        entry(256, 4, w32);  // width
        entry(257, 4, h32);  // height
        entry(258, 3, 8);    // bits per sample
        entry(259, 3, 1);    // no compression
        entry(262, 3, 1);    // grey
        entry(273, 4, 8 + 2 + 8 * 12 + 4);
        entry(278, 4, h32);
        entry(279, 4, 4);
        f.le32(0).zeros(4);
    } else if (ext == "gif") {
        f.str("GIF89a").le16(sat16(w)).le16(sat16(h)).u8(0).u8(0).u8(0);
        f.u8(0x2C).le16(0).le16(0).le16(sat16(w)).le16(sat16(h)).u8(0).u8(2).u8(0).u8(0x3B);
    } else if (ext == "webp") {
        // VP8X stores the canvas size minus one in 24 bits.
        auto put24 = [&f](int64_t v) {
            const uint32_t m = uint32_t(std::clamp<int64_t>(v - 1, 0, 0xFFFFFF));
            f.u8(m & 0xFF).u8((m >> 8) & 0xFF).u8(m >> 16);
        };
        f.str("RIFF").le32(4 + 18).str("WEBP").str("VP8X").le32(10).le32(0);
        put24(w);
        put24(h);
    } else if (ext == "bmp" || ext == "dib" || ext == "rle") {
        f.str("BM").le32(0).le32(0).le32(54).le32(40).le32(w32).le32(h32).le16(1).le16(24).le32(0).zeros(20).zeros(16);
    } else if (ext == "tga" || ext == "targa" || ext == "vda" || ext == "icb" || ext == "vst" || ext == "pix") {
        f.u8(0).u8(0).u8(2).zeros(5).le16(0).le16(0).le16(sat16(w)).le16(sat16(h)).u8(24).u8(0x20).zeros(16);
    } else if (ext == "pxm" || ext == "pnm" || ext == "pbm" || ext == "pgm" || ext == "ppm") {
        f.str("P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n").zeros(16);
    } else if (ext == "pcx" || ext == "dcx") {
        Writer p;
        // A zero width is xMax one below xMin.
        p.u8(0x0A).u8(5).u8(1).u8(8).le16(w ? 0 : 1).le16(h ? 0 : 1);
        p.le16(w ? sat16(w - 1) : 0).le16(h ? sat16(h - 1) : 0).zeros(65 - 12).u8(3).le16(sat16(w + 1)).zeros(60).zeros(16);
        if (ext == "dcx")
            f.le32(0x3ADE68B1).le32(12).le32(0).append(p.b);
        else
            f.append(p.b);
    } else if (ext == "wbmp") {
        auto multi = [&f](uint32_t v) {
            Bytes groups;
            do {
                groups.insert(groups.begin(), uint8_t(v & 0x7F));
                v >>= 7;
            } while (v);
            for (size_t i = 0; i + 1 < groups.size(); ++i)
                groups[i] |= 0x80;
            f.append(groups);
        };
        f.u8(0).u8(0);
        multi(w32);
        multi(h32);
        f.zeros(16);
    } else if (ext == "ico" || ext == "cur") {
        f.le16(0).le16(ext == "ico" ? 1 : 2).le16(1);
        f.u8(0).u8(0).u8(0).u8(0).le16(1).le16(32).le32(40 + 16).le32(22);
        f.le32(40).le32(w32).le32(h32 * 2).le16(1).le16(32).zeros(24).zeros(16);
    } else if (ext == "heic" || ext == "heif" || ext == "hif" || ext == "avif") {
        // A file type box, then a meta box whose image spatial extents claim the size and
        // whose picture is missing.
        f.be32(20).str("ftyp").str(ext == "avif" ? "avif" : "heic").be32(0).str("mif1");
        Writer ispe;
        ispe.be32(20).str("ispe").be32(0).be32(w32).be32(h32);
        Writer iprp;
        iprp.be32(8 + 8 + uint32_t(ispe.b.size())).str("iprp").be32(8 + uint32_t(ispe.b.size())).str("ipco").append(ispe.b);
        Writer hdlr;
        hdlr.be32(33).str("hdlr").be32(0).be32(0).str("pict").zeros(12).u8(0);
        f.be32(12 + uint32_t(hdlr.b.size() + iprp.b.size())).str("meta").be32(0).append(hdlr.b).append(iprp.b);
    } else if (ext == "wmf") {
        // One unit per inch: the frame's units are inches.
        mwtest::WmfSpec s;
        s.right = int16_t(std::min<int64_t>(w, 32767));
        s.bottom = int16_t(std::min<int64_t>(h, 32767));
        s.inch = 1;
        f.append(mwtest::makeWmf(s));
    } else if (ext == "avi") {
        // The headers of a one-stream MPEG-4 video claiming the size, and no pictures.
        Writer strl, hdrl;
        strl.str("strh").le32(56).str("vids").str("FMP4").le32(0).le32(0).le32(0).le32(1).le32(10).le32(0).le32(1);
        strl.le32(0).le32(0xFFFFFFFF).le32(0).le16(0).le16(0).le16(sat16(w)).le16(sat16(h));
        strl.str("strf").le32(40).le32(40).le32(w32).le32(h32).le16(1).le16(24).str("FMP4").zeros(20);
        hdrl.str("avih").le32(56).le32(100000).le32(0).le32(0).le32(0).le32(1).le32(0).le32(1).le32(0);
        hdrl.le32(w32).le32(h32).zeros(16);
        hdrl.str("LIST").le32(uint32_t(4 + strl.b.size())).str("strl").append(strl.b);
        Writer body;
        body.str("AVI ").str("LIST").le32(uint32_t(4 + hdrl.b.size())).str("hdrl").append(hdrl.b);
        body.str("LIST").le32(4).str("movi");
        f.str("RIFF").le32(uint32_t(body.b.size())).append(body.b);
    } else if (ext == "dng") {
        mwtest::DngSpec s;
        s.claim = true;
        s.claimedWidth = w32;
        s.claimedHeight = h32;
        f.append(mwtest::makeDng(s));
    } else if (ext == "psd" || ext == "psb") {
        f.str("8BPS").be16(ext == "psb" ? 2 : 1).zeros(6).be16(3).be32(h32).be32(w32).be16(8).be16(3);
        f.be32(0).be32(0).zeros(ext == "psb" ? 8 : 4).be16(0).zeros(16);
    } else if (ext == "jxl") {
        // The bare code stream's signature and a size header of the largest small form.
        f.u8(0xFF).u8(0x0A).u8(w || h ? 0xFF : 0x00).u8(0xFF).u8(0xFF).u8(0xFF).zeros(8);
    }
    return f.b;
}

Image sampleImage()
{
    Image img(13, 9, true);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, Rgba{uint8_t(x * 19), uint8_t(y * 27), uint8_t((x ^ y) * 11), uint8_t(100 + x * y)});
    return img;
}

// A small file the reader accepts: written by our own writer where there is one.
Bytes validFile(const std::string& ext)
{
    if (canWrite(ext)) {
        Bytes out;
        Status st = encodeImage(sampleImage(), ext, out);
        EXPECT_TRUE(st) << ext << ": " << st.reason();
        return out;
    }
    if (ext == "wbmp") {
        Writer f;
        f.u8(0).u8(0).u8(13).u8(9);
        for (int i = 0; i < 9 * 2; ++i)
            f.u8(uint8_t(0x5A + i * 7));
        return f.b;
    }
    if (ext == "ico" || ext == "cur") {
        Bytes dib;
        Writer d;
        d.le32(40).le32(13).le32(18).le16(1).le16(24).zeros(24);
        for (int i = 0; i < 9 * 40; ++i)
            d.u8(uint8_t(i * 13));
        d.zeros(9 * 4);
        Writer f;
        f.le16(0).le16(ext == "ico" ? 1 : 2).le16(1);
        f.u8(13).u8(9).u8(0).u8(0).le16(1).le16(24).le32(uint32_t(d.b.size())).le32(22).append(d.b);
        return f.b;
    }
    if (ext == "heic" || ext == "heif" || ext == "hif" || ext == "avif" || ext == "jxl") {
        Bytes rgb;
        for (int i = 0; i < 13 * 9; ++i)
            rgb.insert(rgb.end(), {uint8_t(i * 7), uint8_t(i * 3), uint8_t(255 - i)});
        return ext == "jxl" ? mwtest::makeJxl(13, 9, rgb, {}) : mwtest::makeHeif(ext == "avif", 13, 9, rgb, {});
    }
    if (ext == "wmf")
        return mwtest::makeWmf({});
    if (ext == "avi") {
        char name[] = "/tmp/mw_robust_XXXXXX";
        const int fd = mkstemp(name);
        close(fd);
        const std::string path = std::string(name) + ".avi";
        mwtest::VideoSpec s;
        s.frames = 3;
        EXPECT_TRUE(mwtest::makeVideo(path, s));
        Bytes bytes = readFileBytes(path);
        std::remove(path.c_str());
        std::remove(name);
        return bytes;
    }
    if (ext == "dng") {
        mwtest::DngSpec s;
        s.width = 32;  // LibRaw takes nothing under 22 pixels on a side
        s.height = 24;
        return mwtest::makeDng(s);
    }
    if (ext == "psd" || ext == "psb")
        return mwtest::makeRgbPsd(13, 9, true, ext == "psb");
    if (ext == "webp") {
        std::ifstream in(std::string(MW_TEST_DATA_DIR) + "/robustness/tiny.webp", std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ADD_FAILURE() << "no valid sample for " << ext;
    return {};
}

Bytes garbage(size_t n, uint32_t seed)
{
    Bytes b(n);
    for (auto& v : b) {
        seed = seed * 1664525u + 1013904223u;
        v = uint8_t(seed >> 24);
    }
    return b;
}

// What a file cut off anywhere must do.
enum class CutOff {
    Refuse,       // fail with a reason, wherever the cut
    FirstPicture, // fail, or give the whole file's picture when its first picture is all there
                  // (a video cut after it)
    TrailerOnly,  // fail, except when only the closing bytes after the last pixel are gone (GIF's
                  // trailer byte, the TGA 2.0 footer, a TIFF's last directory link): then every pixel
                  // is there and the picture decodes exactly as the whole file
};

struct Format {
    const char* ext;
    CutOff cutOff;
};
void PrintTo(const Format& f, std::ostream* os) { *os << f.ext; }

const Format kReadable[] = {
    {"png", CutOff::Refuse},       {"jpg", CutOff::Refuse},       {"jpeg", CutOff::Refuse},
    {"jpe", CutOff::Refuse},       {"jif", CutOff::Refuse},       {"jfif", CutOff::Refuse},
    {"jp2", CutOff::Refuse},       {"j2k", CutOff::Refuse},       {"jpc", CutOff::Refuse},
    {"j2c", CutOff::Refuse},       {"tif", CutOff::Refuse},       {"tiff", CutOff::Refuse},
    {"fax", CutOff::Refuse},       {"g3n", CutOff::Refuse},       {"g3f", CutOff::Refuse},
    {"xif", CutOff::Refuse},       {"gif", CutOff::TrailerOnly},  {"webp", CutOff::Refuse},
    {"bmp", CutOff::Refuse},       {"dib", CutOff::Refuse},       {"rle", CutOff::Refuse},
    {"tga", CutOff::TrailerOnly},  {"targa", CutOff::TrailerOnly}, {"vda", CutOff::TrailerOnly},
    {"icb", CutOff::TrailerOnly},  {"vst", CutOff::TrailerOnly},  {"pix", CutOff::TrailerOnly},
    {"pxm", CutOff::Refuse},       {"pnm", CutOff::Refuse},       {"pbm", CutOff::Refuse},
    {"pgm", CutOff::Refuse},       {"ppm", CutOff::Refuse},       {"pcx", CutOff::Refuse},
    {"dcx", CutOff::Refuse},       {"wbmp", CutOff::Refuse},      {"ico", CutOff::Refuse},
    {"cur", CutOff::Refuse},       {"heic", CutOff::Refuse},      {"heif", CutOff::Refuse},
    {"hif", CutOff::Refuse},       {"avif", CutOff::Refuse},      {"jxl", CutOff::Refuse},
    {"psd", CutOff::Refuse},       {"psb", CutOff::Refuse},       {"dng", CutOff::TrailerOnly},
    {"avi", CutOff::FirstPicture}, {"wmf", CutOff::Refuse}};

// The closing bytes a TrailerOnly format may lose: GIF's one-byte trailer, the 26-byte TGA
// footer, the zero "next directory" offset that ends libtiff's DNG.
size_t trailerBytes(const std::string& ext) { return ext == "gif" ? 1 : ext == "dng" ? 4 : 26; }

class RobustnessTest : public ::testing::TestWithParam<Format> {};

TEST_P(RobustnessTest, HostileInputFailsWithAReasonAndNeverCrashes)
{
    const std::string ext = GetParam().ext;
    ASSERT_TRUE(canRead(ext));

    struct Input {
        std::string what;
        Bytes bytes;
        bool mayDecode;  // only the trailer is gone: decodes to the whole file's picture
        Image picture;   // what it must decode to when it may; empty: the whole file's picture
    };
    std::vector<Input> inputs;

    const Bytes valid = validFile(ext);
    ASSERT_FALSE(valid.empty());
    Image whole;
    {
        Status st = decodeImage(valid, ext, whole);
        ASSERT_TRUE(st) << "the sample itself must decode: " << st.reason();
    }
    const bool tga = GetParam().cutOff == CutOff::TrailerOnly && ext != "gif" && ext != "dng";
    for (size_t cut : {size_t(1), size_t(2), size_t(7), size_t(16), size_t(40), valid.size() / 3,
                       valid.size() / 2, valid.size() * 3 / 4, valid.size() - 1}) {
        if (cut > 0 && cut < valid.size()) {
            const bool trailerOnly =
                (GetParam().cutOff == CutOff::TrailerOnly && cut >= valid.size() - trailerBytes(ext)) ||
                GetParam().cutOff == CutOff::FirstPicture;
            inputs.push_back({"cut to " + std::to_string(cut) + " bytes",
                              Bytes(valid.begin(), valid.begin() + long(cut)), trailerOnly});
        }
    }
    if (tga)  // the footer's first byte gone: every pixel is still there
        inputs.push_back({"footer cut", Bytes(valid.begin(), valid.end() - long(trailerBytes(ext))), true});
    inputs.push_back({"garbage 64 bytes", garbage(64, 1), false});
    inputs.push_back({"garbage 4000 bytes", garbage(4000, 2), false});
    inputs.push_back({"empty file", {}, false});
    inputs.push_back({"claims 0 x 0", headerClaiming(ext, 0, 0), false});
    inputs.push_back({"claims 100000 x 100000", headerClaiming(ext, 100000, 100000), false});
    inputs.push_back({"claims 65535 x 65535", headerClaiming(ext, 65535, 65535), false});
    // A good file of another kind: BMP for everyone, PNM for the BMP reader. Its signature
    // sends it to its own reader (content_type_test checks the pixels).
    const bool bmpFamily = ext == "bmp" || ext == "dib" || ext == "rle";
    Bytes other;
    ASSERT_TRUE(encodeImage(sampleImage(), bmpFamily ? "ppm" : "bmp", other));
    Image otherPicture;
    ASSERT_TRUE(decodeImage(other, bmpFamily ? "ppm" : "bmp", otherPicture));
    inputs.push_back({"a good file with a signature under the wrong extension", other, true, otherPicture});
    // One without a signature (TGA; PCX for the TGA reader) stays with the extension's reader.
    const bool tgaFamily = std::string(" tga targa vda icb vst pix ").find(" " + ext + " ") != std::string::npos;
    Bytes unsigned_;
    ASSERT_TRUE(encodeImage(sampleImage(), tgaFamily ? "pcx" : "tga", unsigned_));
    inputs.push_back({"a good file without a signature under the wrong extension", unsigned_, false});

    for (const Input& in : inputs) {
        Image img;
        Status st = Status::ok();
        EXPECT_NO_THROW(st = decodeImage(in.bytes, ext, img)) << in.what;
        if (st) {
            EXPECT_TRUE(in.mayDecode) << ext << ", " << in.what << ": decoded to " << img.width() << " x "
                                      << img.height() << " instead of failing";
            EXPECT_TRUE(img == (in.picture.isEmpty() ? whole : in.picture))
                << ext << ", " << in.what << ": not the picture the file holds";
        } else {
            EXPECT_FALSE(st.reason().empty()) << ext << ", " << in.what;
            EXPECT_TRUE(img.isEmpty()) << ext << ", " << in.what;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryReader, RobustnessTest, ::testing::ValuesIn(kReadable),
                         [](const auto& info) { return std::string(info.param.ext); });

} // namespace
} // namespace mw
