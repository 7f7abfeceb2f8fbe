#pragma once
// Reading and writing image files. The codec is chosen by the lower-cased extension, except
// that a file whose content starts like another readable format is read as that format (see
// content_type.h); a file no reader recognises gets the message of its extension's reader.
//
//  * A file that cannot be opened / created throws mw::FileError (see status.h).
//  * A file that opens but does not decode returns a failed Status with the reason; `out` is
//    then left unchanged.
//  * An extension with no reader / writer returns a failed Status as well; callers that must
//    tell the two apart ask canRead() / canWrite() first.
//  * Writers write a temporary file beside the target (JPEG and PNG as they encode, the others
//    once encoded) and rename it over the target only when everything succeeded: a failed
//    save never destroys an existing file.
#include "imaging/image.h"
#include "imaging/photo_metadata.h"
#include "imaging/status.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mw {

struct ReadOptions {
    // Turn JPEG/TIFF photos upright according to their EXIF / TIFF orientation tag.
    bool autoOrient = true;
    // Room to reserve around the picture, in pixels per side, for a later Image::growCanvas
    // without a copy (framing with a drop shadow). Only a hint.
    int reserveMargin = 0;
    // For previews: a JPEG larger than this may be decoded at 1/2, 1/4 or 1/8 of its size by
    // the decoder itself (far cheaper than a full decode), never below it. 0 x 0: full size.
    int decodeAtLeastWidth = 0;
    int decodeAtLeastHeight = 0;
};

struct WriteOptions {
    int jpegQuality = 90;    // 1..100; WebP, AVIF and JPEG XL take it as their quality too
    // zlib level 0..9. Beyond 3 a photograph's file hardly shrinks while the save takes twice as long.
    int pngCompression = 3;
    bool lossless = false;   // WebP, AVIF and JPEG XL: keep every pixel exactly
    // The photo's EXIF / XMP / IPTC, kept in JPEG, PNG and TIFF files (see photo_metadata.h),
    // EXIF / XMP in WebP, AVIF and JPEG XL, and its colour profile, kept in JP2, BMP, WebP, AVIF
    // and JPEG XL files too; other formats have no place for them. Kept on a best-effort basis: blocks that cannot be
    // written leave the picture saved without them.
    const PhotoMetadata* metadata = nullptr;
    // The resolution to record (JPEG JFIF density and EXIF, PNG pHYs, TIFF X/YResolution, BMP
    // pixels per metre);
    // 0 records none, as before.
    double dotsPerInch = 0.0;
};

// The photo's metadata as a file written with these options carries it: the recorded resolution
// in its EXIF too. Only with options.metadata set.
PhotoMetadata writtenMetadata(const WriteOptions& options);

// Lower-cased extension without the dot ("JPG" -> "jpg"); empty when the name has none.
std::string fileExtension(const std::string& path);

bool canRead(const std::string& extension);   // extension without dot, any case
bool canWrite(const std::string& extension);
// The extension is read and written as JPEG.
bool isJpegExtension(const std::string& extension);

Status readImage(const std::string& path, Image& out, const ReadOptions& options = {});
// The same, with the photo's metadata blocks (empty when the photo has none).
Status readImage(const std::string& path, Image& out, PhotoMetadata& metadata, const ReadOptions& options = {});
Status writeImage(const std::string& path, const Image& image, const WriteOptions& options = {});

// In-memory variants (clipboard, previews, fuzzing). `extension` selects the codec.
Status decodeImage(std::span<const uint8_t> data, const std::string& extension, Image& out,
                   const ReadOptions& options = {});
Status encodeImage(const Image& image, const std::string& extension, std::vector<uint8_t>& out,
                   const WriteOptions& options = {});

// Reads a whole file; throws FileError when it cannot be opened.
std::vector<uint8_t> readFileBytes(const std::string& path);
// The same into memory of its own, on huge pages when large: a photo's 10 MB in 4 KiB pages
// is 2500 first touches, a tenth of a second on some virtual machines. For the readers.
using FileBytes = std::vector<uint8_t, detail::DefaultInitAllocator<uint8_t>>;
FileBytes readFileBuffer(const std::string& path);
// Writes bytes through a temporary file renamed over `path`; throws FileError when the
// temporary file cannot be created or written, leaving any existing `path` untouched.
void writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

} // namespace mw
