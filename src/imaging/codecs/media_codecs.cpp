// The codec.h functions whose code is in the media module: each loads the module once, at the
// first use, and calls through it. A program that never reads such a file never maps FFmpeg.
#include "imaging/codecs/media_module.h"
#include "imaging/executable_folder.h"

#include <dlfcn.h>

#include <mutex>

#ifndef MW_MEDIA_MODULE_FROM_BIN
#define MW_MEDIA_MODULE_FROM_BIN "../lib/mountwell/"
#endif
#ifndef MW_MEDIA_MODULE_INSTALLED
#define MW_MEDIA_MODULE_INSTALLED ""
#endif

namespace mw::codecs {

namespace {

constexpr const char* kModuleName = "mw_media_codecs.so";

struct Loaded {
    const MediaCodecTable* table = nullptr;
    std::string why;  // when the table is null
};

const Loaded& loaded()
{
    static Loaded result;
    static std::once_flag once;
    std::call_once(once, [] {
        std::string path = mediaModulePath();
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            const char* error = ::dlerror();
            const std::string firstError = error ? error : "unknown error";
            // A copy of the program moved away from its folders still finds the installed module.
            const std::string installed = std::string(MW_MEDIA_MODULE_INSTALLED) + kModuleName;
            if (*MW_MEDIA_MODULE_INSTALLED && (module = ::dlopen(installed.c_str(), RTLD_NOW | RTLD_LOCAL))) {
                path = installed;
            } else {
                result.why = "the program's media codecs cannot be loaded: " + firstError;
                return;
            }
        }
        // Kept loaded for the life of the process: pictures and threads of its libraries may
        // outlive any one call.
        const auto open = reinterpret_cast<OpenMediaCodecs>(::dlsym(module, kMediaCodecEntry));
        static const MediaCodecHost host{decodeJpeg};
        const MediaCodecTable* table = open ? open(&host) : nullptr;
        if (!table || table->version != kMediaCodecVersion) {
            result.why = "the program's media codecs (" + path + ") belong to another version of the program";
            return;
        }
        result.table = table;
    });
    return result;
}

// The module's table, or throws nothing and tells why through `status`.
const MediaCodecTable* table(const char* format, Status& status)
{
    const Loaded& l = loaded();
    if (!l.table)
        status = Status::fail(std::string(format) + ": " + l.why);
    return l.table;
}

} // namespace

std::string mediaModulePath()
{
    return mw::executableFolder() + MW_MEDIA_MODULE_FROM_BIN + kModuleName;
}

Status decodeHeif(Bytes in, Image& out, DecodeExtras& extras)
{
    Status st = Status::ok();
    const MediaCodecTable* t = table("HEIF", st);
    return t ? t->decodeHeif(in, out, extras) : st;
}

void readHeifMetadata(Bytes in, std::vector<uint8_t>& icc, std::vector<uint8_t>& exif, std::string& xmp)
{
    Status st = Status::ok();
    if (const MediaCodecTable* t = table("HEIF", st))
        t->readHeifMetadata(in, icc, exif, xmp);
}

Status encodeAvif(const Image& image, std::vector<uint8_t>& out, const ModernWriteOptions& options)
{
    Status st = Status::ok();
    const MediaCodecTable* t = table("AVIF", st);
    return t ? t->encodeAvif(image, out, options) : st;
}

Status decodeJxl(Bytes in, Image& out, DecodeExtras& extras)
{
    Status st = Status::ok();
    const MediaCodecTable* t = table("JPEG XL", st);
    return t ? t->decodeJxl(in, out, extras) : st;
}

void readJxlMetadata(Bytes in, std::vector<uint8_t>& icc, std::vector<uint8_t>& exif, std::string& xmp)
{
    Status st = Status::ok();
    if (const MediaCodecTable* t = table("JPEG XL", st))
        t->readJxlMetadata(in, icc, exif, xmp);
}

Status encodeJxl(const Image& image, std::vector<uint8_t>& out, const ModernWriteOptions& options)
{
    Status st = Status::ok();
    const MediaCodecTable* t = table("JPEG XL", st);
    return t ? t->encodeJxl(image, out, options) : st;
}

Status decodeRaw(Bytes in, Image& out, DecodeExtras& extras)
{
    Status st = Status::ok();
    const MediaCodecTable* t = table("Camera RAW", st);
    return t ? t->decodeRaw(in, out, extras) : st;
}

Status decodeVideo(Bytes in, Image& out, DecodeExtras& extras)
{
    Status st = Status::ok();
    const MediaCodecTable* t = table("Video", st);
    return t ? t->decodeVideo(in, out, extras) : st;
}

Status decodeVideoFile(const std::string& path, Image& out, DecodeExtras& extras)
{
    Status st = Status::ok();
    const MediaCodecTable* t = table("Video", st);
    return t ? t->decodeVideoFile(path, out, extras) : st;
}

Status decodeWmf(Bytes in, Image& out, DecodeExtras& extras)
{
    Status st = Status::ok();
    const MediaCodecTable* t = table("Windows Metafile", st);
    return t ? t->decodeWmf(in, out, extras) : st;
}

} // namespace mw::codecs
