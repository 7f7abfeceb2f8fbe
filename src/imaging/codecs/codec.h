#pragma once
// One decoder and/or encoder per file format. Decoders never trust the data: every length,
// offset and dimension is checked against the buffer and against checkImageSize() before a
// pixel buffer is allocated, and a failure comes back as Status::fail(reason). No longjmp
// (libpng, libjpeg) ever crosses a C++ frame outside the codec's own file.
#include "imaging/image.h"
#include "imaging/photo_metadata.h"
#include "imaging/status.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mw {
class AtomicFileWriter;
}

namespace mw::codecs {

using Bytes = std::span<const uint8_t>;

struct DecodeExtras {
    int orientation = 1;  // out: EXIF / TIFF orientation 1..8 found in the file, 1 when none
    int reserveMargin = 0; // in: pixels per side a decoder may reserve for growing the canvas
    // in: a decoder that can scale while it decodes (JPEG) may deliver the picture reduced,
    // but never below this size; 0 x 0 asks for the full size
    int minWidth = 0, minHeight = 0;
};

Status decodePng(Bytes in, Image& out, DecodeExtras& extras);
// `chunks` are whole PNG chunks (the photo's metadata) that go right after the header chunk.
Status encodePng(const Image& image, std::vector<uint8_t>& out, int compression,
                 std::span<const uint8_t> chunks = {});
// Straight into the file, a stripe of rows at a time.
Status encodePng(const Image& image, AtomicFileWriter& file, int compression,
                 std::span<const uint8_t> chunks = {});

Status decodeJpeg(Bytes in, Image& out, DecodeExtras& extras);
// `markers` (the photo's metadata) follow the header.
// `dotsPerInch` above 0 goes into the JFIF header as the density.
Status encodeJpeg(const Image& image, std::vector<uint8_t>& out, int quality,
                  std::span<const JpegMarker> markers = {}, double dotsPerInch = 0.0);
// Straight into the file as the rows are encoded, with no buffer the size of the file.
Status encodeJpeg(const Image& image, AtomicFileWriter& file, int quality,
                  std::span<const JpegMarker> markers = {}, double dotsPerInch = 0.0);

// JPEG 2000: .jp2 files and raw code streams (.j2k, .jpc, .j2c).
Status decodeJp2(Bytes in, Image& out, DecodeExtras& extras);
Status encodeJp2(const Image& image, std::vector<uint8_t>& out, bool codestream);

Status decodeTiff(Bytes in, Image& out, DecodeExtras& extras);
// `dotsPerInch` above 0 is recorded as X/YResolution in inches.
Status encodeTiff(const Image& image, std::vector<uint8_t>& out, double dotsPerInch = 0.0);

Status decodeGif(Bytes in, Image& out, DecodeExtras& extras);
Status encodeGif(const Image& image, std::vector<uint8_t>& out);

Status decodeWebp(Bytes in, Image& out, DecodeExtras& extras);

// What the modern writers (WebP, AVIF, JPEG XL) are asked for.
struct ModernWriteOptions {
    int quality = 90;        // 1..100, meant to look like JPEG at the same number
    bool lossless = false;
    PhotoMetadata metadata;  // as metadataForPicture() gives it: EXIF, XMP and the profile are stored
};
Status encodeWebp(const Image& image, std::vector<uint8_t>& out, const ModernWriteOptions& options);
// AVIF through libheif's AV1 encoder.
Status encodeAvif(const Image& image, std::vector<uint8_t>& out, const ModernWriteOptions& options);
Status encodeJxl(const Image& image, std::vector<uint8_t>& out, const ModernWriteOptions& options);

// HEIC / HEIF and AVIF (libheif), upright; the profile and the camera data come separately.
Status decodeHeif(Bytes in, Image& out, DecodeExtras& extras);
void readHeifMetadata(Bytes in, std::vector<uint8_t>& icc, std::vector<uint8_t>& exif, std::string& xmp);

// JPEG XL (libjxl), upright; the profile and the camera data come separately.
Status decodeJxl(Bytes in, Image& out, DecodeExtras& extras);
void readJxlMetadata(Bytes in, std::vector<uint8_t>& icc, std::vector<uint8_t>& exif, std::string& xmp);

// Photoshop PSD / PSB: the merged picture; the profile (RGB only) and the camera data separately.
Status decodePsd(Bytes in, Image& out, DecodeExtras& extras);
void readPsdMetadata(Bytes in, std::vector<uint8_t>& icc, std::vector<uint8_t>& exif, std::string& xmp);

// Camera raw photos (LibRaw), developed upright into sRGB; with a minimum size asked for, the
// embedded preview when it is large enough (extras.orientation then says how to turn it).
Status decodeRaw(Bytes in, Image& out, DecodeExtras& extras);

// A still from a video (FFmpeg): the first frame, or the one at 1 s when the first is black;
// square pixels, extras.orientation from the file's display matrix. The file variant reads only
// what it needs of a large file.
Status decodeVideo(Bytes in, Image& out, DecodeExtras& extras);
Status decodeVideoFile(const std::string& path, Image& out, DecodeExtras& extras);

// Windows metafiles (libwmf), drawn at their stated size at 96 dots per inch.
Status decodeWmf(Bytes in, Image& out, DecodeExtras& extras);

Status decodeBmp(Bytes in, Image& out, DecodeExtras& extras);
// `icc`, when given, is embedded after the pixels (a version 5 header points at it).
// `dotsPerInch` above 0 is recorded as the pixels per metre; otherwise 72 dpi, as before.
Status encodeBmp(const Image& image, std::vector<uint8_t>& out, std::span<const uint8_t> icc = {},
                 double dotsPerInch = 0.0);

Status decodeTga(Bytes in, Image& out, DecodeExtras& extras);
Status encodeTga(const Image& image, std::vector<uint8_t>& out);

// PBM / PGM / PPM / PXM, binary and ASCII. The writer picks P4/P5/P6 from bitsPerPixel().
Status decodePnm(Bytes in, Image& out, DecodeExtras& extras);
Status encodePnm(const Image& image, std::vector<uint8_t>& out);

Status decodePcx(Bytes in, Image& out, DecodeExtras& extras);
Status encodePcx(const Image& image, std::vector<uint8_t>& out);
Status decodeDcx(Bytes in, Image& out, DecodeExtras& extras);  // first page
Status encodeDcx(const Image& image, std::vector<uint8_t>& out); // one page

Status decodeWbmp(Bytes in, Image& out, DecodeExtras& extras);
Status decodeIco(Bytes in, Image& out, DecodeExtras& extras);  // ICO and CUR: largest image

} // namespace mw::codecs
