#include "imaging/content_type.h"

#include <cstring>

namespace mw {

namespace {

bool startsWith(std::span<const uint8_t> data, const char* magic, size_t n, size_t at = 0)
{
    return data.size() >= at + n && std::memcmp(data.data() + at, magic, n) == 0;
}

bool isPnm(std::span<const uint8_t> d)
{
    // "P1".."P6" and a separator: a word starting with P is not enough.
    return d.size() >= 3 && d[0] == 'P' && d[1] >= '1' && d[1] <= '6' &&
           (d[2] == ' ' || d[2] == '\t' || d[2] == '\n' || d[2] == '\r' || d[2] == '#');
}

bool isBmp(std::span<const uint8_t> d)
{
    // "BM" then the file size, two reserved words and the pixel offset; the info header that
    // follows says its own size, one of the few the format knows.
    if (d.size() < 18 || d[0] != 'B' || d[1] != 'M')
        return false;
    const uint32_t info = uint32_t(d[14]) | uint32_t(d[15]) << 8 | uint32_t(d[16]) << 16 | uint32_t(d[17]) << 24;
    return info == 12 || info == 16 || info == 40 || info == 52 || info == 56 || info == 64 || info == 108 ||
           info == 124;
}

// An ISO media file whose brand is one libheif reads: "....ftypheic", "....ftypavif", ...
bool isHeif(std::span<const uint8_t> d)
{
    if (!startsWith(d, "ftyp", 4, 4) || d.size() < 12)
        return false;
    const std::string brand(reinterpret_cast<const char*>(d.data()) + 8, 4);
    for (const char* known : {"heic", "heix", "hevc", "hevx", "heim", "heis", "hevm", "hevs", "mif1", "msf1",
                              "avif", "avis"})
        if (brand == known)
            return true;
    return false;
}

} // namespace

std::string contentExtension(std::span<const uint8_t> d)
{
    if (startsWith(d, "\x89PNG\r\n\x1a\n", 8))
        return "png";
    if (d.size() >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF)
        return "jpg";
    if (startsWith(d, "GIF87a", 6) || startsWith(d, "GIF89a", 6))
        return "gif";
    if (startsWith(d, "II*\0", 4) || startsWith(d, "MM\0*", 4))
        return "tif";
    if (startsWith(d, "RIFF", 4) && startsWith(d, "WEBP", 4, 8))
        return "webp";
    if (startsWith(d, "\0\0\0\x0cjP  \r\n\x87\n", 12))
        return "jp2";
    if (startsWith(d, "\xFF\x4F\xFF\x51", 4))
        return "j2k";
    if (startsWith(d, "\xFF\x0A", 2) || startsWith(d, "\0\0\0\x0cJXL \r\n\x87\n", 12))
        return "jxl";
    if (isHeif(d))
        return "heic";
    if (startsWith(d, "8BPS", 4))
        return "psd";
    if (startsWith(d, "\xB1\x68\xDE\x3A", 4))
        return "dcx";
    if (isBmp(d))
        return "bmp";
    if (isPnm(d))
        return "pnm";
    return {};
}

} // namespace mw
