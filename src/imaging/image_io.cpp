#include "imaging/image_io.h"

#include "imaging/print_resolution.h"

#include "imaging/atomic_file.h"
#include "imaging/codecs/codec.h"
#include "imaging/content_type.h"
#include "imaging/format_table.h"
#include "imaging/orientation.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mw {

namespace {

const FileFormat* findFormat(const std::string& extension) { return findFileFormat(extension); }

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (!s.empty() && s.front() == '.')
        s.erase(0, 1);
    return s;
}


std::string noReader(const std::string& ext)
{
    // No library on the system reads them: say so rather than leave the user guessing.
    if (lower(ext) == "emf" || lower(ext) == "emz")
        return "Enhanced metafiles are not supported";
    return "no reader for the file type \"" + lower(ext) + "\"";
}
std::string noWriter(const std::string& ext) { return "no writer for the file type \"" + lower(ext) + "\""; }

} // namespace

PhotoMetadata writtenMetadata(const WriteOptions& options)
{
    PhotoMetadata md = *options.metadata;
    md.dotsPerInch = options.dotsPerInch;
    return md;
}

std::string fileExtension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return lower(path.substr(dot + 1));
}

bool canRead(const std::string& extension)
{
    const FileFormat* f = findFormat(extension);
    return f && f->decode;
}

bool isJpegExtension(const std::string& extension)
{
    const FileFormat* f = findFormat(extension);
    return f && f->decode == codecs::decodeJpeg;
}

bool canWrite(const std::string& extension)
{
    const FileFormat* f = findFormat(extension);
    return f && f->encode;
}

Status decodeImage(std::span<const uint8_t> data, const std::string& extension, Image& out,
                   const ReadOptions& options)
{
    const FileFormat* f = findFormat(extension);
    if (!f || !f->decode)
        return Status::fail(noReader(extension));
    if (data.empty())
        return Status::fail("the file is empty");
    Image decoded;
    codecs::DecodeExtras extras;
    extras.reserveMargin = std::clamp(options.reserveMargin, 0, 4096);
    extras.minWidth = std::max(options.decodeAtLeastWidth, 0);
    extras.minHeight = std::max(options.decodeAtLeastHeight, 0);
    // Downloads often carry the wrong extension: data that starts like another readable
    // format goes to that format's reader. When that reader fails too, the extension's reader
    // has the last word, so data nothing recognises keeps the message its name leads to.
    Status st = Status::fail("");
    const std::string kind = contentExtension(data);
    const FileFormat* byContent = findFormat(kind);
    // Most camera raws are TIFF files inside: their reader keeps them.
    if (f->decode == codecs::decodeRaw && kind == "tif")
        byContent = nullptr;
    if (byContent && byContent->decode && byContent->decode != f->decode) {
        st = byContent->decode(data, decoded, extras);
        if (!st) {
            decoded = Image();
            extras.orientation = 1;
            if (Status byName = f->decode(data, decoded, extras); byName)
                st = byName;
        }
    } else {
        st = f->decode(data, decoded, extras);
    }
    if (!st)
        return st;
    if (decoded.isEmpty())
        return Status::fail("the file holds no image");
    if (options.autoOrient && extras.orientation != 1)
        decoded = orientImage(decoded, extras.orientation);
    out = std::move(decoded);
    return Status::ok();
}

Status encodeImage(const Image& image, const std::string& extension, std::vector<uint8_t>& out,
                   const WriteOptions& options)
{
    const FileFormat* f = findFormat(extension);
    if (!f || !f->encode)
        return Status::fail(noWriter(extension));
    if (image.isEmpty())
        return Status::fail("there is no image to write");
    out.clear();
    Status st = f->encode(image, out, options);
    // JPEG and PNG take the blocks while they are written.
    if (st && options.metadata && f->decode != codecs::decodeJpeg && f->decode != codecs::decodePng &&
        canEmbedMetadata(lower(extension)))
        (void)embedPhotoMetadata(out, writtenMetadata(options), image.width(), image.height());
    return st;
}

namespace {

// A video is opened by name and read only as far as its first pictures: it may be gigabytes.
bool isVideo(const std::string& path)
{
    const FileFormat* f = findFormat(fileExtension(path));
    return f && f->decode == codecs::decodeVideo;
}

Status readVideo(const std::string& path, Image& out, const ReadOptions& options)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throwCannotOpen(path, errno);
    ::close(fd);
    Image decoded;
    codecs::DecodeExtras extras;
    if (Status st = codecs::decodeVideoFile(path, decoded, extras); !st)
        return st;
    if (options.autoOrient && extras.orientation != 1)
        decoded = orientImage(decoded, extras.orientation);
    out = std::move(decoded);
    return Status::ok();
}

} // namespace

Status readImage(const std::string& path, Image& out, const ReadOptions& options)
{
    if (isVideo(path))
        return readVideo(path, out, options);
    const std::string ext = fileExtension(path);
    // Open first: a missing file is an error of its own, whatever its type.
    const FileBytes bytes = readFileBuffer(path);
    return decodeImage(bytes, ext, out, options);
}

Status readImage(const std::string& path, Image& out, PhotoMetadata& metadata, const ReadOptions& options)
{
    if (isVideo(path)) {
        metadata = {};
        return readVideo(path, out, options);
    }
    const FileBytes bytes = readFileBuffer(path);
    Status st = decodeImage(bytes, fileExtension(path), out, options);
    if (st)
        metadata = readPhotoMetadata(bytes);
    return st;
}

Status writeImage(const std::string& path, const Image& image, const WriteOptions& options)
{
    const FileFormat* f = findFormat(fileExtension(path));
    const bool jpeg = f && f->encode && f->decode == codecs::decodeJpeg;
    const bool png = f && f->encode && f->decode == codecs::decodePng;
    if ((jpeg || png) && !image.isEmpty()) {
        // Encoded straight into the file: a large photo needs no buffer of its bytes.
        AtomicFileWriter file(path);
        const Status st = jpeg ? codecs::encodeJpeg(image, file, options.jpegQuality, markersFor(image, options),
                                                    options.dotsPerInch)
                               : codecs::encodePng(image, file, options.pngCompression, pngChunksFor(image, options));
        if (!st) {
            file.throwIfFailed();  // the file system's reason says more than the encoder's
            return st;
        }
        file.commit();
        return Status::ok();
    }
    std::vector<uint8_t> bytes;
    Status st = encodeImage(image, fileExtension(path), bytes, options);
    if (!st)
        return st;
    writeFileAtomically(path, bytes);
    return Status::ok();
}

namespace {

// Reads straight into the bytes' own memory, sized by the file's length and grown if the file
// grew meanwhile; a copy through a smaller buffer would touch every page twice.
template <class Bytes>
Bytes readWholeFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throwCannotOpen(path, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        throwCannotOpen(path, err);
    }
    Bytes bytes;
    size_t size = 0;
    bytes.resize(size_t(std::max<off_t>(st.st_size, 0)) + 1);  // one more: the end is seen at once
    for (;;) {
        if (size == bytes.size())
            bytes.resize(bytes.size() + (size_t(1) << 16));
        const ssize_t n = ::read(fd, bytes.data() + size, bytes.size() - size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            throwCannotOpen(path, err);
        }
        if (n == 0)
            break;
        size += size_t(n);
    }
    ::close(fd);
    bytes.resize(size);
    return bytes;
}

} // namespace

std::vector<uint8_t> readFileBytes(const std::string& path)
{
    return readWholeFile<std::vector<uint8_t>>(path);
}

FileBytes readFileBuffer(const std::string& path)
{
    return readWholeFile<FileBytes>(path);
}

void writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes)
{
    AtomicFileWriter file(path);
    file.write(bytes.data(), bytes.size());
    file.commit();
}

} // namespace mw
