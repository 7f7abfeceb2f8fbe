// HEIC / HEIF (a phone's HEVC photos) and AVIF, through libheif. The picture comes upright:
// libheif applies the file's rotation and mirroring, which a HEIF's EXIF orientation only
// repeats.
#include "imaging/codecs/byte_reader.h"
#include "imaging/codecs/codec.h"
#include "imaging/codecs/heif_canvas.h"

#include <libheif/heif.h>

#include <cstring>
#include <memory>
#include <new>

namespace mw::codecs {

namespace {

// Owns a libheif context and the primary image handle read from it, releasing the handle before
// the context; copying is disabled so each is released once.
struct HeifFile {
    HeifFile() : context(heif_context_alloc()) {}
    ~HeifFile()
    {
        if (handle)
            heif_image_handle_release(handle);
        heif_context_free(context);
    }
    HeifFile(const HeifFile&) = delete;
    HeifFile& operator=(const HeifFile&) = delete;

    // The primary picture of the data; a failed Status when there is none.
    Status open(Bytes in)
    {
        if (!context)
            throw std::bad_alloc();  // the only reason a context is not made
        // Reads without copying, so the bytes of `in` must outlive this HeifFile; both callers use
        // it only within the call.
        heif_error err = heif_context_read_from_memory_without_copy(context, in.data(), in.size(), nullptr);
        if (err.code != heif_error_Ok)
            return Status::fail(std::string("not a readable HEIF / AVIF file: ") + err.message);
        err = heif_context_get_primary_image_handle(context, &handle);
        if (err.code != heif_error_Ok)
            return Status::fail(std::string("the HEIF file has no picture: ") + err.message);
        return Status::ok();
    }

    heif_context* context;
    heif_image_handle* handle = nullptr;
};

// Bytes of the first metadata item of the given type, or empty when there is none, the item is
// empty, or reading fails.
std::vector<uint8_t> metadataBlock(heif_image_handle* handle, const char* type)
{
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle, type, &id, 1) < 1)
        return {};
    std::vector<uint8_t> block(heif_image_handle_get_metadata_size(handle, id));
    if (block.empty() || heif_image_handle_get_metadata(handle, id, block.data()).code != heif_error_Ok)
        return {};
    return block;
}

} // namespace

Status decodeHeif(Bytes in, Image& out, DecodeExtras& extras)
{
    HeifFile file;
    if (Status st = file.open(in); !st)
        return st;
    if (Status canvases = checkHeifCanvases(in); !canvases)
        return canvases;
    // Size is refused from the header before anything is decoded, and checked again on the decoded
    // plane, whose dimensions are the ones actually copied.
    if (Status size = checkDecodeSize(heif_image_handle_get_width(file.handle),
                                      heif_image_handle_get_height(file.handle));
        !size)
        return size;
    const bool alpha = heif_image_handle_has_alpha_channel(file.handle) != 0;
    heif_image* decoded = nullptr;
    const heif_error err = heif_decode_image(file.handle, &decoded, heif_colorspace_RGB,
                                             alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                                             nullptr);
    if (err.code != heif_error_Ok)
        return Status::fail(std::string("the HEIF picture does not decode: ") + err.message);
    // From here the decoded image is released on every return.
    const std::unique_ptr<heif_image, void (*)(const heif_image*)> image(decoded, heif_image_release);
    const int w = heif_image_get_width(decoded, heif_channel_interleaved);
    const int h = heif_image_get_height(decoded, heif_channel_interleaved);
    if (Status size = checkDecodeSize(w, h); !size)
        return size;
    int stride = 0;
    const uint8_t* pixels = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    // A plane whose rows are shorter than the pixels to copy is refused, since each row read would
    // run past it.
    if (!pixels || stride < w * (alpha ? 4 : 3))
        return Status::fail("the HEIF picture does not decode");
    // Reserves room for reserveMargin extra pixels on every side: 100x50 with margin 8 reserves
    // 116 x 66 x 4 bytes.
    const size_t m = size_t(extras.reserveMargin) * 2;
    Image img = Image::uninitialized(w, h, alpha, (size_t(w) + m) * (size_t(h) + m) * 4);
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = pixels + size_t(y) * size_t(stride);
        uint8_t* d = img.row(y);
        if (alpha) {
            std::memcpy(d, s, size_t(w) * 4);
        } else {
            // RGB source widened to four bytes per pixel with alpha 255.
            for (int x = 0; x < w; ++x, s += 3, d += 4) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
                d[3] = 255;
            }
        }
    }
    // 32 bits when the file had alpha, else 24, while the buffer stays four bytes per pixel.
    img.setBitsPerPixel(alpha ? 32 : 24);
    out = std::move(img);
    return Status::ok();
}

void readHeifMetadata(Bytes in, std::vector<uint8_t>& icc, std::vector<uint8_t>& exif, std::string& xmp)
{
    HeifFile file;
    // An unreadable file leaves all three outputs untouched.
    if (!file.open(in))
        return;
    const size_t size = heif_image_handle_get_raw_color_profile_size(file.handle);
    if (size > 0) {
        icc.resize(size);
        // A failed read clears the profile rather than leaving a partly filled buffer.
        if (heif_image_handle_get_raw_color_profile(file.handle, icc.data()).code != heif_error_Ok)
            icc.clear();
    }
    // The EXIF item starts with the offset of its TIFF header.
    const std::vector<uint8_t> block = metadataBlock(file.handle, "Exif");
    if (block.size() > 4) {
        // Big-endian 32-bit offset; the TIFF data start 4 + offset bytes in. Example: offset 6 in
        // a 40-byte block keeps bytes 10..39; an offset at or past size - 4 keeps nothing.
        const size_t offset = size_t(block[0]) << 24 | size_t(block[1]) << 16 | size_t(block[2]) << 8 | block[3];
        if (offset < block.size() - 4)
            exif.assign(block.begin() + long(4 + offset), block.end());
    }
    // XMP is sought in the mime item, kept only when its text contains xmpmeta.
    const std::vector<uint8_t> packet = metadataBlock(file.handle, "mime");
    const std::string text(packet.begin(), packet.end());
    if (text.find("xmpmeta") != std::string::npos)
        xmp = text;
}

} // namespace mw::codecs
