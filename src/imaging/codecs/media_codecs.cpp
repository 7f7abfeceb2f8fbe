// The codec.h functions whose code is in the media module: each loads the module once, at the
// first use, and calls through it. A program that never reads such a file never maps FFmpeg.
#include "imaging/codecs/media_module.h"
#include "imaging/executable_folder.h"

#include <dlfcn.h>

#include <mutex>
#include <type_traits>
#include <utility>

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

// Calls the module's entry `Entry` with `args`; without the module, a codec that returns a
// Status fails with the reason (named after `format`), and one that returns nothing does nothing.
template <auto Entry, typename... Args>
auto callModule(const char* format, Args&&... args)
{
    const Loaded& l = loaded();
    using Returned = decltype((l.table->*Entry)(std::forward<Args>(args)...));
    if (!l.table) {
        if constexpr (std::is_same_v<Returned, Status>)
            return Status::fail(std::string(format) + ": " + l.why);
        else
            return;
    }
    return (l.table->*Entry)(std::forward<Args>(args)...);
}

} // namespace

std::string mediaModulePath()
{
    return mw::executableFolder() + MW_MEDIA_MODULE_FROM_BIN + kModuleName;
}

Status decodeHeif(Bytes in, Image& out, DecodeExtras& extras)
{
    return callModule<&MediaCodecTable::decodeHeif>("HEIF", in, out, extras);
}

void readHeifMetadata(Bytes in, std::vector<uint8_t>& icc, std::vector<uint8_t>& exif, std::string& xmp)
{
    return callModule<&MediaCodecTable::readHeifMetadata>("HEIF", in, icc, exif, xmp);
}

Status encodeAvif(const Image& image, std::vector<uint8_t>& out, const ModernWriteOptions& options)
{
    return callModule<&MediaCodecTable::encodeAvif>("AVIF", image, out, options);
}

Status decodeJxl(Bytes in, Image& out, DecodeExtras& extras)
{
    return callModule<&MediaCodecTable::decodeJxl>("JPEG XL", in, out, extras);
}

void readJxlMetadata(Bytes in, std::vector<uint8_t>& icc, std::vector<uint8_t>& exif, std::string& xmp)
{
    return callModule<&MediaCodecTable::readJxlMetadata>("JPEG XL", in, icc, exif, xmp);
}

Status encodeJxl(const Image& image, std::vector<uint8_t>& out, const ModernWriteOptions& options)
{
    return callModule<&MediaCodecTable::encodeJxl>("JPEG XL", image, out, options);
}

Status decodeRaw(Bytes in, Image& out, DecodeExtras& extras)
{
    return callModule<&MediaCodecTable::decodeRaw>("Camera RAW", in, out, extras);
}

Status decodeVideo(Bytes in, Image& out, DecodeExtras& extras)
{
    return callModule<&MediaCodecTable::decodeVideo>("Video", in, out, extras);
}

Status decodeVideoFile(const std::string& path, Image& out, DecodeExtras& extras)
{
    return callModule<&MediaCodecTable::decodeVideoFile>("Video", path, out, extras);
}

Status decodeWmf(Bytes in, Image& out, DecodeExtras& extras)
{
    return callModule<&MediaCodecTable::decodeWmf>("Windows Metafile", in, out, extras);
}

} // namespace mw::codecs
