#pragma once
// The camera data a photo carries (EXIF, XMP, IPTC), read from the photo's file and put back
// into the framed picture's file, so re-saving never loses a photographer's captions, dates
// and GPS. The blocks are kept as bytes here; exiv2 reads and writes them.
#include "imaging/status.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mw {

struct PhotoMetadata {
    std::vector<uint8_t> exif;  // a TIFF-structured EXIF block
    std::string xmp;            // the XMP packet
    std::vector<uint8_t> iptc;  // IPTC IIM data sets
    std::vector<uint8_t> icc;   // the embedded colour profile: the pixels mean nothing without it
    // Written into the EXIF's X/YResolution (inches) when above 0 and there is EXIF to keep.
    double dotsPerInch = 0.0;
    bool isEmpty() const { return exif.empty() && xmp.empty() && iptc.empty() && icc.empty(); }
    // Without the camera data (what --strip leaves out); the colour profile stays.
    PhotoMetadata colourOnly() const { PhotoMetadata m; m.icc = icc; return m; }
};

// The blocks of an image file held in memory, or on disk (only its metadata is read). Empty
// when the file has none or is of a type exiv2 does not know; damaged blocks are left out.
PhotoMetadata readPhotoMetadata(std::span<const uint8_t> file);
PhotoMetadata readPhotoMetadataFile(const std::string& path);

// Whether files of this extension get the blocks (JPEG, PNG, TIFF).
bool canEmbedMetadata(const std::string& extension);

// The blocks as they go into a framed picture of width x height: orientation 1 (the pixels
// are stored upright), the pixel dimensions of the picture, no EXIF thumbnail (it would show
// the unframed photo).

// Puts them into the encoded PNG or TIFF `file`. Fails without touching `file` when the file
// cannot take them.
Status embedPhotoMetadata(std::vector<uint8_t>& file, const PhotoMetadata& metadata, int width, int height);

// The chunks (length, type, data, CRC each) that carry them in a PNG file, the colour profile
// among them, to go right after the header chunk; empty when there is nothing to keep or they
// cannot be encoded.
std::vector<uint8_t> pngMetadataChunks(const PhotoMetadata& metadata, int width, int height);

// The JPEG marker segments (APP1 EXIF and XMP, APP2 ICC, APP13 IPTC) a JPEG writer emits after its
// header; empty when there is nothing to keep or it cannot be encoded.
struct JpegMarker {
    int code = 0;                // 0xE1, 0xE2, 0xED
    std::vector<uint8_t> data;   // the payload, without the marker and length bytes
};
std::vector<JpegMarker> jpegMetadataMarkers(const PhotoMetadata& metadata, int width, int height);

// The blocks made true of the framed picture as above, for writers that place them themselves
// (WebP, AVIF, JPEG XL): EXIF as a little-endian TIFF block, XMP as a packet, the profile as it
// is; IPTC has no place in those files and is left out. Blocks that cannot be decoded are dropped.
PhotoMetadata metadataForPicture(const PhotoMetadata& metadata, int width, int height);

} // namespace mw
