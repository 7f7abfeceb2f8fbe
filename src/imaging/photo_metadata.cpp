#include "imaging/photo_metadata.h"

#include <cmath>

#include "imaging/codecs/codec.h"
#include "imaging/content_type.h"
#include "imaging/image.h"
#include "imaging/image_io.h"
#include "imaging/png_icc_chunk.h"

#include <exiv2/exiv2.hpp>

#include <fstream>
#include <mutex>
#include <stdexcept>

namespace mw {

namespace {

// The XMP toolkit must be set up once, and told how to lock, before threads use it.
void lockXmp(void* data, bool lock)
{
    auto* mutex = static_cast<std::mutex*>(data);
    if (lock)
        mutex->lock();
    else
        mutex->unlock();
}

void initExiv2()
{
    static std::once_flag once;
    std::call_once(once, [] {
        static std::mutex xmpMutex;
        Exiv2::XmpParser::initialize(lockXmp, &xmpMutex);
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);  // a damaged block is dropped, not reported
    });
}

// Runs `work`; what exiv2 throws for a damaged or unsupported block (its own error, the
// std::overflow_error of its checked sizes, the std::out_of_range of its bounds checks) goes to
// `failed` with the exception's words instead. Anything else (out of memory, a fault) goes on.
template <class Work, class Failed>
auto withExiv2(Work&& work, Failed&& failed) -> decltype(work())
{
    try {
        initExiv2();
        return work();
    } catch (const Exiv2::Error& e) {
        return failed(e.what());
    } catch (const std::overflow_error& e) {
        return failed(e.what());
    } catch (const std::out_of_range& e) {
        return failed(e.what());
    }
}

PhotoMetadata noMetadata(const char*)
{
    return {};
}

// Tags that describe how a TIFF stores its pixels: they belong to the file being written,
// never to the photo's.
const char* const kStructureTags[] = {
    "Exif.Image.NewSubfileType", "Exif.Image.SubfileType", "Exif.Image.ImageWidth", "Exif.Image.ImageLength",
    "Exif.Image.BitsPerSample", "Exif.Image.Compression", "Exif.Image.PhotometricInterpretation",
    "Exif.Image.FillOrder", "Exif.Image.StripOffsets", "Exif.Image.SamplesPerPixel", "Exif.Image.RowsPerStrip",
    "Exif.Image.StripByteCounts", "Exif.Image.PlanarConfiguration", "Exif.Image.Predictor",
    "Exif.Image.ExtraSamples", "Exif.Image.SampleFormat", "Exif.Image.TileWidth", "Exif.Image.TileLength",
    "Exif.Image.TileOffsets", "Exif.Image.TileByteCounts", "Exif.Image.SubIFDs", "Exif.Image.JPEGTables",
    "Exif.Image.ColorMap", "Exif.Image.XMLPacket", "Exif.Image.IPTCNAA", "Exif.Image.ImageResources",
    "Exif.Image.InterColorProfile"};

void eraseKey(Exiv2::ExifData& exif, const char* key)
{
    for (auto it = exif.findKey(Exiv2::ExifKey(key)); it != exif.end(); it = exif.findKey(Exiv2::ExifKey(key)))
        exif.erase(it);
}

PhotoMetadata collect(Exiv2::Image& image)
{
    image.readMetadata();
    PhotoMetadata md;
    Exiv2::ExifData exif = image.exifData();
    if (image.iccProfileDefined()) {
        const Exiv2::DataBuf* icc = image.iccProfile();
        md.icc.assign(icc->pData_, icc->pData_ + icc->size_);
    } else if (const auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.InterColorProfile"));
               it != exif.end() && it->size() > 0) {
        md.icc.resize(it->size());
        it->copy(md.icc.data(), Exiv2::invalidByteOrder);
    }
    // What describes the file's own storage, and the profile, which has a place of its own
    // in every file that keeps it, are not camera data.
    for (const char* key : kStructureTags)
        eraseKey(exif, key);
    if (!exif.empty()) {
        Exiv2::Blob blob;
        const Exiv2::ByteOrder order =
            image.byteOrder() == Exiv2::invalidByteOrder ? Exiv2::littleEndian : image.byteOrder();
        Exiv2::ExifParser::encode(blob, order, exif);
        md.exif.assign(blob.begin(), blob.end());
    }
    if (!image.xmpPacket().empty())
        md.xmp = image.xmpPacket();
    else if (!image.xmpData().empty())
        Exiv2::XmpParser::encode(md.xmp, image.xmpData());
    if (!image.iptcData().empty()) {
        const Exiv2::DataBuf iptc = Exiv2::IptcParser::encode(image.iptcData());
        md.iptc.assign(iptc.pData_, iptc.pData_ + iptc.size_);
    }
    return md;
}

void setIfPresent(Exiv2::XmpData& xmp, const char* key, const std::string& value)
{
    if (xmp.findKey(Exiv2::XmpKey(key)) != xmp.end())
        xmp[key] = value;
}

// Decodes the blocks and makes them true of a framed picture of width x height.
struct Blocks {
    Exiv2::ExifData exif;
    Exiv2::XmpData xmp;
    Exiv2::IptcData iptc;
    std::vector<uint8_t> icc;
};

Blocks adjusted(const PhotoMetadata& md, int width, int height)
{
    Blocks b;
    if (!md.exif.empty()) {
        Exiv2::ExifParser::decode(b.exif, md.exif.data(), uint32_t(md.exif.size()));
        Exiv2::ExifThumb(b.exif).erase();
        for (const char* key : kStructureTags)
            eraseKey(b.exif, key);
        if (b.exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation")) != b.exif.end())
            b.exif["Exif.Image.Orientation"] = uint16_t(1);
        if (!b.exif.empty()) {
            b.exif["Exif.Photo.PixelXDimension"] = uint32_t(width);
            b.exif["Exif.Photo.PixelYDimension"] = uint32_t(height);
            if (md.dotsPerInch > 0) {
                // Hundredths keep 112.5 (150 dpi at 75 %) exact.
                const Exiv2::URational r{uint32_t(std::lround(md.dotsPerInch * 100)), 100};
                b.exif["Exif.Image.XResolution"] = r;
                b.exif["Exif.Image.YResolution"] = r;
                b.exif["Exif.Image.ResolutionUnit"] = uint16_t(2);
            }
        }
    }
    if (!md.xmp.empty() && Exiv2::XmpParser::decode(b.xmp, md.xmp) == 0) {
        setIfPresent(b.xmp, "Xmp.tiff.Orientation", "1");
        setIfPresent(b.xmp, "Xmp.tiff.ImageWidth", std::to_string(width));
        setIfPresent(b.xmp, "Xmp.tiff.ImageLength", std::to_string(height));
        setIfPresent(b.xmp, "Xmp.exif.PixelXDimension", std::to_string(width));
        setIfPresent(b.xmp, "Xmp.exif.PixelYDimension", std::to_string(height));
    }
    if (!md.iptc.empty())
        Exiv2::IptcParser::decode(b.iptc, md.iptc.data(), uint32_t(md.iptc.size()));
    b.icc = md.icc;
    return b;
}

std::vector<uint8_t> writtenWith(std::span<const uint8_t> file, const Blocks& blocks)
{
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(file.data(), long(file.size()));
    if (!image.get())
        throw Exiv2::Error(Exiv2::kerUnsupportedImageType, "");
    image->readMetadata();
    image->setExifData(blocks.exif);
    image->setXmpData(blocks.xmp);
    image->setIptcData(blocks.iptc);
    // A PNG gets its profile from us afterwards (see png_icc_chunk.h).
    const bool png = image->mimeType() == "image/png";
    if (!blocks.icc.empty() && !png) {
        Exiv2::DataBuf icc(blocks.icc.data(), long(blocks.icc.size()));
        image->setIccProfile(icc, false);
        // A TIFF keeps its profile as a tag of the picture itself.
        if (image->mimeType() == "image/tiff") {
            Exiv2::DataValue value(blocks.icc.data(), long(blocks.icc.size()), Exiv2::invalidByteOrder,
                                   Exiv2::undefined);
            image->exifData()["Exif.Image.InterColorProfile"] = value;
        }
    }
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    io.seek(0, Exiv2::BasicIo::beg);
    const Exiv2::DataBuf bytes = io.read(long(io.size()));
    std::vector<uint8_t> written(bytes.pData_, bytes.pData_ + bytes.size_);
    if (png && !blocks.icc.empty() && !insertPngIccChunk(written, blocks.icc))
        throw std::runtime_error("the colour profile cannot be put into the PNG file");
    return written;
}

// The kinds of file whose metadata exiv2 reads for us. Anything else never reaches it: some
// of its parsers (video containers) can be made to spin for a long time by a small file.
bool exiv2Reads(const std::string& kind)
{
    return kind == "jpg" || kind == "png" || kind == "tif" || kind == "webp" || kind == "jp2";
}

} // namespace

PhotoMetadata readPhotoMetadata(std::span<const uint8_t> file)
{
    if (file.empty())
        return {};
    // exiv2 does not know the newest formats; their own libraries give what they carry.
    const std::string kind = contentExtension(file);
    if (kind == "heic") {
        PhotoMetadata md;
        codecs::readHeifMetadata(file, md.icc, md.exif, md.xmp);
        return md;
    }
    if (kind == "jxl") {
        PhotoMetadata md;
        codecs::readJxlMetadata(file, md.icc, md.exif, md.xmp);
        return md;
    }
    if (kind == "psd") {
        PhotoMetadata md;
        codecs::readPsdMetadata(file, md.icc, md.exif, md.xmp);
        return md;
    }
    if (!exiv2Reads(kind))
        return {};
    return withExiv2(
        [&] {
            Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(file.data(), long(file.size()));
            return image.get() ? collect(*image) : PhotoMetadata{};
        },
        noMetadata);
}

PhotoMetadata readPhotoMetadataFile(const std::string& path)
{
    // The newest formats are read whole by their own libraries (see readPhotoMetadata).
    uint8_t head[16] = {};
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(head), sizeof head);
    const std::string kind = contentExtension({head, size_t(in.gcount())});
    if (kind == "heic" || kind == "jxl" || kind == "psd") {
        try {
            return readPhotoMetadata(readFileBuffer(path));
        } catch (const FileError&) {
            return {};  // as exiv2's reader below gives for a file it cannot open
        }
    }
    if (!exiv2Reads(kind))
        return {};
    return withExiv2(
        [&] {
            Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
            return image.get() ? collect(*image) : PhotoMetadata{};
        },
        noMetadata);
}

bool canEmbedMetadata(const std::string& extension)
{
    for (const char* ext : {"jpg", "jpeg", "jpe", "jif", "jfif", "png", "tif", "tiff"})
        if (extension == ext)
            return true;
    return false;
}

Status embedPhotoMetadata(std::vector<uint8_t>& file, const PhotoMetadata& metadata, int width, int height)
{
    if (metadata.isEmpty())
        return Status::ok();
    return withExiv2(
        [&] {
            file = writtenWith(file, adjusted(metadata, width, height));
            return Status::ok();
        },
        [](const char* why) { return Status::fail(std::string("the photo's metadata cannot be kept: ") + why); });
}

std::vector<uint8_t> pngMetadataChunks(const PhotoMetadata& metadata, int width, int height)
{
    if (metadata.isEmpty())
        return {};
    // As for JPEG: the chunks are lifted out of a small stand-in file written with them.
    std::vector<uint8_t> standIn;
    if (!codecs::encodePng(Image(1, 1), standIn, 1))
        return {};
    const std::vector<uint8_t> file = withExiv2([&] { return writtenWith(standIn, adjusted(metadata, width, height)); },
                                                [](const char*) { return std::vector<uint8_t>(); });
    std::vector<uint8_t> chunks;
    size_t at = 8;  // after the signature
    while (at + 12 <= file.size()) {
        const size_t length = size_t(file[at]) << 24 | size_t(file[at + 1]) << 16 | size_t(file[at + 2]) << 8 |
                              size_t(file[at + 3]);
        if (length > file.size() - at - 12)
            return {};
        const std::string type(reinterpret_cast<const char*>(file.data() + at + 4), 4);
        if (type != "IHDR" && type != "IDAT" && type != "IEND")
            chunks.insert(chunks.end(), file.begin() + long(at), file.begin() + long(at + 12 + length));
        at += 12 + length;
    }
    return chunks;
}

std::vector<JpegMarker> jpegMetadataMarkers(const PhotoMetadata& metadata, int width, int height)
{
    if (metadata.isEmpty())
        return {};
    // exiv2 writes the segments into a stand-in JPEG; they are lifted out of it as they are.
    std::vector<uint8_t> standIn;
    if (!codecs::encodeJpeg(Image(8, 8), standIn, 50))
        return {};
    const std::vector<uint8_t> file = withExiv2([&] { return writtenWith(standIn, adjusted(metadata, width, height)); },
                                                [](const char*) { return std::vector<uint8_t>(); });
    std::vector<JpegMarker> markers;
    size_t at = 2;  // after SOI
    while (at + 4 <= file.size() && file[at] == 0xFF) {
        const int code = file[at + 1];
        const size_t length = size_t(file[at + 2]) << 8 | file[at + 3];
        if (code == 0xDA || length < 2 || at + 2 + length > file.size())
            break;
        if (code == 0xE1 || code == 0xE2 || code == 0xED)
            markers.push_back({code, std::vector<uint8_t>(file.begin() + long(at + 4),
                                                          file.begin() + long(at + 2 + length))});
        at += 2 + length;
    }
    return markers;
}

} // namespace mw

namespace mw {

PhotoMetadata metadataForPicture(const PhotoMetadata& metadata, int width, int height)
{
    if (metadata.isEmpty())
        return {};
    PhotoMetadata out;
    out.icc = metadata.icc;
    withExiv2(
        [&] {
            const Blocks b = adjusted(metadata, width, height);
            if (!b.exif.empty()) {
                Exiv2::Blob blob;
                Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, b.exif);
                out.exif.assign(blob.begin(), blob.end());
            }
            if (!b.xmp.empty())
                Exiv2::XmpParser::encode(out.xmp, b.xmp);
        },
        [&](const char*) {
            out.exif.clear();
            out.xmp.clear();
        });
    return out;
}

} // namespace mw
