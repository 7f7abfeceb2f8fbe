// libFuzzer entry for framing a JPEG photo into a JPEG file the way the batch tool does: the
// row-by-row path (or the whole picture when it declines) against the whole-picture path, over
// a group's settings.ini (inset offsets of any sign, the group's default, text that is no
// number), the frame's piece sizes, the photo's size, the scale and the drop shadow. Both must
// end the same way: the same bytes written, or the same error.
#include "compose/framing.h"
#include "compose/streamed_framing.h"
#include "imaging/canvas.h"
#include "imaging/image.h"
#include "imaging/image_io.h"
#include "imaging/status.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QString>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// One folder for the run, removed when it ends; each input gets a group folder inside.
struct WorkFolder {
    fs::path dir = fs::temp_directory_path() / ("mw_framing_fuzz_" + std::to_string(::getpid()));
    WorkFolder() { fs::create_directories(dir); }
    ~WorkFolder()
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

const fs::path& workFolder()
{
    static const WorkFolder folder;
    return folder.dir;
}

mw::Image pattern(int w, int h, uint32_t seed, bool alpha)
{
    mw::Image img(w, h, alpha);
    uint32_t s = seed * 2654435761u + 12345u;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            const uint8_t a = !alpha ? 255 : (s >> 24) % 4 == 0 ? 0 : (s >> 24) % 4 == 1 ? uint8_t(s >> 3) : 255;
            img.setPixel(x, y, mw::Rgba{uint8_t(s), uint8_t(s >> 8), uint8_t(s >> 16), a});
        }
    return img;
}

struct Outcome {
    bool written = false;
    std::string error;  // what failed, when nothing was written
    std::vector<uint8_t> bytes;
};

// The whole picture: decode, frame, flatten, encode.
Outcome whole(const std::string& photo, const mw::FramingRequest& request, mw::Color background)
{
    Outcome o;
    try {
        mw::Image img;
        if (const mw::Status st = mw::readImage(photo, img); !st) {
            o.error = st.reason();
            return o;
        }
        mw::Result<mw::FramingResult> framed = mw::framePhoto(std::move(img), request);
        if (!framed) {
            o.error = framed.reason();
            return o;
        }
        mw::FramingResult& r = *framed;
        mw::flattenInPlace(r.image, background);
        mw::WriteOptions wo;
        wo.jpegQuality = 90;
        if (const mw::Status st = mw::encodeImage(r.image, "jpg", o.bytes, wo); !st) {
            o.error = st.reason();
            return o;
        }
        o.written = true;
    } catch (const std::logic_error&) {
        __builtin_trap();  // a broken precondition is a fault, never an answer to bad input
    } catch (const std::exception& e) {
        o.error = e.what();
    }
    return o;
}

// The batch tool's way: row by row, or the whole picture when that declines.
Outcome batch(const std::string& photo, const std::string& out, const mw::FramingRequest& request,
              mw::Color background)
{
    Outcome o;
    std::error_code ec;
    fs::remove(out, ec);
    try {
        const mw::StreamedFraming s = mw::frameJpegStreamed(photo, out, request, background, 90);
        switch (s.outcome) {
        case mw::StreamedFraming::Outcome::Declined:
            if (fs::exists(out))
                __builtin_trap();  // declining leaves nothing behind
            return whole(photo, request, background);
        case mw::StreamedFraming::Outcome::Written:
            o.written = true;
            o.bytes = mw::readFileBytes(out);
            return o;
        default:
            o.error = s.status.reason();
            if (fs::exists(out))
                __builtin_trap();  // a failure leaves no output
            return o;
        }
    } catch (const std::logic_error&) {
        __builtin_trap();
    } catch (const std::exception& e) {
        o.error = e.what();
    }
    return o;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    static int run = 0;
    const fs::path group = workFolder() / std::to_string(run++);
    fs::create_directories(group);

    // The frame: corners cw x ch, edges ew x ch and cw x eh, partly transparent.
    const int cw = in.ConsumeIntegralInRange(1, 40), ch = in.ConsumeIntegralInRange(1, 40);
    const int ew = in.ConsumeIntegralInRange(1, 40), eh = in.ConsumeIntegralInRange(1, 40);
    for (int k : {1, 2, 3, 4, 6, 7, 8, 9}) {
        const int w = (k == 2 || k == 8) ? ew : cw;
        const int h = (k == 4 || k == 6) ? eh : ch;
        const fs::path piece = group / ("f_0" + std::to_string(k) + ".png");
        if (!mw::writeImage(piece.string(), pattern(w, h, uint32_t(k), true)))
            __builtin_trap();
    }
    // settings.ini: offsets in the frame's section or the group's default, or any text.
    std::string ini;
    const char* section = in.ConsumeBool() ? "[f]\n" : "[transparent offsets]\n";
    if (in.ConsumeBool()) {
        ini = std::string(section) + "offsetLeft=" + std::to_string(in.ConsumeIntegralInRange(-400, 60)) +
              "\noffsetTop=" + std::to_string(in.ConsumeIntegralInRange(-400, 60)) + "\n";
    } else {
        ini = std::string(section) + "offsetLeft=" + in.ConsumeRandomLengthString(12) +
              "\noffsetTop=" + in.ConsumeRandomLengthString(12) + "\n";
    }
    if (FILE* f = std::fopen((group / "settings.ini").c_str(), "wb")) {
        std::fwrite(ini.data(), 1, ini.size(), f);
        std::fclose(f);
    }

    mw::FramingRequest request;
    request.choice.framePath = QString::fromStdString((group / "f_thumb.png").string());
    static const double kScales[] = {1.0, 0.75, 0.5, 0.25};
    request.choice.scale = kScales[in.ConsumeIntegralInRange(0, 3)];
    request.choice.shadow.position = in.ConsumeIntegralInRange(0, 4);
    request.choice.shadow.depth = in.ConsumeIntegralInRange(1, 25);
    request.choice.shadow.color = mw::Color{in.ConsumeIntegral<uint8_t>(), 0, 128};
    request.keepBeforeShadow = false;
    const mw::Color background{in.ConsumeIntegral<uint8_t>(), 255, in.ConsumeIntegral<uint8_t>()};

    const int pw = in.ConsumeIntegralInRange(1, 300), ph = in.ConsumeIntegralInRange(1, 300);
    const std::string photo = (group / "photo.jpg").string();
    std::vector<uint8_t> jpeg;
    if (!mw::encodeImage(pattern(pw, ph, in.ConsumeIntegral<uint32_t>(), false), "jpg", jpeg))
        __builtin_trap();
    mw::writeFileAtomically(photo, jpeg);

    const Outcome a = batch(photo, (group / "out.jpg").string(), request, background);
    const Outcome b = whole(photo, request, background);
    if (a.written != b.written || a.error != b.error || a.bytes != b.bytes) {
        std::fprintf(stderr, "paths differ: %s\nrow by row: %s (%zu bytes)\nwhole: %s (%zu bytes)\n", ini.c_str(),
                     a.error.c_str(), a.bytes.size(), b.error.c_str(), b.bytes.size());
        __builtin_trap();
    }
    std::error_code ec;
    fs::remove_all(group, ec);
    return 0;
}
