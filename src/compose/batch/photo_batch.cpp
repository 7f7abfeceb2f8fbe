#include "compose/batch/photo_batch.h"

#include "compose/batch/file_keys.h"
#include "compose/streamed_framing.h"
#include "imaging/canvas.h"
#include "imaging/image_io.h"
#include "imaging/parallel.h"
#include "imaging/pdf_page.h"
#include "imaging/photo_metadata.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <new>
#include <system_error>
#include <thread>
#include <unordered_map>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace mw {
namespace {

// The output a photo gets: its stem + "_framed.jpg" (".png" unflattened), in `folder` (ends
// with "/") or beside the photo when `folder` is empty. Plain names are put together by hand, a
// hundred thousand of them cost little; others (".hidden", "a//b", "x/") as std::filesystem
// spells them.
std::string defaultOutputPath(const std::string& photo, const std::string& folder, bool flatten) {
    const char* tail = flatten ? "_framed.jpg" : "_framed.png";
    const size_t slash = photo.rfind('/');
    const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    const bool plain = nameAt < photo.size() && photo[nameAt] != '.' && (slash == std::string::npos || slash == 0 ||
                                                                          photo[slash - 1] != '/');
    if (!plain) {
        const std::string name = fs::path(photo).stem().string() + tail;
        return ((folder.empty() ? fs::path(photo).parent_path() : fs::path(folder)) / name).string();
    }
    const size_t dot = photo.rfind('.');
    const size_t stemEnd = dot != std::string::npos && dot > nameAt ? dot : photo.size();
    std::string out = folder.empty() ? photo.substr(0, nameAt) : folder;
    out.append(photo, nameAt, stemEnd - nameAt);
    out += tail;
    return out;
}

bool isPdfExtension(const std::string& ext) { return ext == "pdf"; }

mw::Status checkOutputExtension(const std::string& path, bool flatten) {
    using mw::Status;
    const std::string ext = mw::fileExtension(path);
    if (ext.empty()) return Status::fail("-o " + path + ": the file name needs an extension (.jpg, .png, ...)");
    if (!mw::canWrite(ext) && !isPdfExtension(ext))
        return Status::fail("-o " + path + ": cannot write \"." + ext + "\" files");
    if (!flatten && ext != "png" && ext != "tif" && ext != "tiff")
        return Status::fail("--no-flatten keeps the transparency, which needs a .png or .tif output, not \"." + ext +
                            "\"");
    return Status::ok();
}


// The camera data of a photo that goes row by row. A small file is read whole and the data
// taken from memory: one read instead of the metadata reader's several opens and seeks, which
// cost more than the photo itself in a batch of small photos. A large one is not held whole.
constexpr off_t kReadWholeUpTo = off_t(1) << 20;
mw::PhotoMetadata streamedPhotoMetadata(const std::string& photoPath) {
    struct stat st {};
    if (::stat(photoPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kReadWholeUpTo)
        return mw::readPhotoMetadataFile(photoPath);
    try {
        return mw::readPhotoMetadata(mw::readFileBytes(photoPath));
    } catch (const mw::FileError&) {
        return {};  // as the file reader gives; the framing reports an unreadable photo
    }
}

// What every photo of a batch is framed and written with.
struct BatchFraming {
    const mw::BatchSettings& settings;
    const mw::FramingRequest& request;
    const mw::ReadOptions& readOptions;
    mw::StreamedFramer& framer;
};

// The framed picture, encoded as a JPEG output of it would be, on a PDF page of its print size
// or centred on the paper asked for.
mw::Status writePdfOutput(const mw::BatchSettings& settings, const std::string& outputPath,
                          const std::vector<uint8_t>& jpeg, int width, int height, const std::vector<uint8_t>& icc) {
    mw::PdfPlacement placement = mw::wholePage(width, height, settings.dotsPerInch);
    if (settings.paper.widthMm > 0) {
        const mw::Result<mw::PdfPlacement> onPaper = mw::centredOnPaper(
            width, height, settings.dotsPerInch, settings.paper.widthMm, settings.paper.heightMm);
        if (!onPaper) return onPaper.status();
        placement = *onPaper;
    }
    const mw::Status st = mw::writePdfFile(outputPath, jpeg, placement, icc);
    if (!st) return mw::Status::fail("cannot write " + outputPath + ": " + st.reason());
    return st;
}

// Frames one photo file into one output file and notes the written size in `outcome`. A JPEG
// made into a flattened JPEG goes row by row, never held whole, when the frame allows it.
mw::Status frameOneFile(const BatchFraming& batch, const std::string& photoPath, const std::string& outputPath,
                        mw::BatchPhotoDone& outcome) {
    const mw::BatchSettings& settings = batch.settings;
    const bool flatten = settings.flatten;
    const bool keepMetadata = settings.keepMetadata;
    const std::string photoExt = mw::fileExtension(photoPath);
    // The colour profile stays even without the camera data: the pixels mean nothing without it.
    auto kept = [keepMetadata](mw::PhotoMetadata found) { return keepMetadata ? found : found.colourOnly(); };
    mw::PhotoMetadata metadata;
    const std::string outputExt = mw::fileExtension(outputPath);
    // A PDF holds the JPEG the same framing makes as a .jpg output, made in memory.
    const bool pdf = isPdfExtension(outputExt);
    const bool streamable = flatten && mw::isJpegExtension(photoExt) && (mw::isJpegExtension(outputExt) || pdf);
    if (streamable) {
        metadata = kept(streamedPhotoMetadata(photoPath));
        std::vector<uint8_t> jpeg;
        const mw::StreamedFraming streamed = pdf ? batch.framer.frame(photoPath, jpeg, metadata)
                                                 : batch.framer.frame(photoPath, outputPath, metadata);
        switch (streamed.outcome) {
        case mw::StreamedFraming::Outcome::Written:
            if (pdf) {
                const mw::Status st =
                    writePdfOutput(settings, outputPath, jpeg, streamed.width, streamed.height, metadata.icc);
                if (!st) return st;
            }
            outcome.width = streamed.width;
            outcome.height = streamed.height;
            outcome.warning = streamed.warning;
            return mw::Status::ok();
        case mw::StreamedFraming::Outcome::PhotoFailed:
            return mw::Status::fail("cannot read the photo: " + streamed.status.reason());
        case mw::StreamedFraming::Outcome::EncodeFailed:
            return mw::Status::fail("cannot write " + outputPath + ": " + streamed.status.reason());
        case mw::StreamedFraming::Outcome::FrameFailed:
            return streamed.status;
        case mw::StreamedFraming::Outcome::Declined:
            break;
        }
    }
    const mw::FileBytes bytes = mw::readFileBuffer(photoPath);  // throws FileError
    // The camera data from the bytes in hand rather than the file opened again.
    if (!streamable) metadata = kept(mw::readPhotoMetadata(bytes));
    mw::Image photo;
    const mw::Status rs = mw::decodeImage(bytes, photoExt, photo, batch.readOptions);
    if (!rs) return mw::Status::fail("cannot read the photo: " + rs.reason());
    const mw::ColourTransformPtr colours = mw::framingColours(metadata.icc);
    mw::FramingRequest photoRequest = batch.request;
    photoRequest.frameColours = colours;
    mw::Result<mw::FramingResult> framed = mw::framePhoto(std::move(photo), photoRequest);
    if (!framed) return framed.status();
    mw::FramingResult& result = *framed;
    outcome.warning = result.warning;
    if (flatten) mw::flattenInPlace(result.image, mw::inPhotoSpace(settings.choice.background, colours));
    mw::WriteOptions wo;
    wo.jpegQuality = settings.quality;
    wo.lossless = settings.lossless;
    wo.metadata = &metadata;
    wo.dotsPerInch = settings.dotsPerInch;
    if (pdf) {
        std::vector<uint8_t> jpeg;
        if (const mw::Status es = mw::encodeImage(result.image, "jpg", jpeg, wo); !es)
            return mw::Status::fail("cannot write " + outputPath + ": " + es.reason());
        const int width = result.image.width(), height = result.image.height();
        result.image = mw::Image();  // only the JPEG is needed now
        if (const mw::Status st = writePdfOutput(settings, outputPath, jpeg, width, height, metadata.icc); !st)
            return st;
        outcome.width = width;
        outcome.height = height;
        return mw::Status::ok();
    }
    const mw::Status ws = mw::writeImage(outputPath, result.image, wo);
    if (!ws) return mw::Status::fail("cannot write " + outputPath + ": " + ws.reason());
    outcome.width = result.image.width();
    outcome.height = result.image.height();
    return mw::Status::ok();
}


} // namespace

OutputPlan planOutputs(const std::vector<std::string>& photos, const std::string& output, bool flatten) {
    OutputPlan plan;
    std::error_code ec;
    const bool many = photos.size() > 1;
    const bool outputIsFolder =
        !output.empty() && (fs::is_directory(output, ec) || output.back() == '/' || many);
    if (!output.empty() && !outputIsFolder) {
        plan.fatal = checkOutputExtension(output, flatten);
        if (!plan.fatal) return plan;
    }
    if (outputIsFolder) {
        if (fs::exists(output, ec) && !fs::is_directory(output, ec)) {
            plan.fatal = mw::Status::fail("-o " + output + ": with several photos this must be a folder, and it is a file");
            return plan;
        }
        if (!fs::exists(output, ec)) plan.folderToCreate = output;
    }
    std::string folder;  // -o folder with its "/"
    if (outputIsFolder) folder = output.back() == '/' ? output : output + '/';
    plan.outputs.reserve(photos.size());
    for (const std::string& photo : photos)
        plan.outputs.push_back(output.empty() || outputIsFolder ? defaultOutputPath(photo, folder, flatten) : output);
    FileKeys keys;
    for (const std::string& photo : photos) keys.expect(photo);
    for (const std::string& out : plan.outputs) keys.expect(out);
    std::unordered_map<std::string, size_t> inputs;  // key -> first photo with it
    inputs.reserve(photos.size());
    for (size_t i = 0; i < photos.size(); ++i) inputs.try_emplace(keys.keyOfListed(photos[i]), i);
    std::unordered_map<std::string, size_t> taken;  // key -> photo whose output it is
    taken.reserve(photos.size());
    plan.refused.resize(photos.size(), mw::Status::ok());
    for (size_t i = 0; i < photos.size(); ++i) {
        const std::string k = keys.keyOfListed(plan.outputs[i]);
        if (const auto in = inputs.find(k); in != inputs.end())
            plan.refused[i] = mw::Status::fail("refused: the output " + plan.outputs[i] +
                                               " would overwrite the input photo " + photos[in->second]);
        else if (const auto [out, added] = taken.try_emplace(k, i); !added)
            plan.refused[i] = mw::Status::fail("refused: the output " + plan.outputs[i] +
                                               " is already the output of " + photos[out->second]);
    }
    return plan;
}


void runPhotoBatch(const BatchSettings& settings, const std::vector<std::string>& photos, const OutputPlan& plan,
                   const std::vector<size_t>& places, const std::function<bool(size_t place)>& skip,
                   const std::function<void(const BatchPhotoDone&)>& done, const std::atomic<bool>* cancel) {
    const int total = int(places.size());
    if (total == 0) return;
    const int cores = std::max(1, settings.cores);
    const int jobs = std::clamp(settings.jobs, 1, total);
    // Photos in parallel share the cores with the row-parallel kernels inside each framing.
    const int kernelWorkers = std::max(1, cores / jobs);

    FramingRequest request = framingRequest(settings.choice, settings.library);
    request.keepBeforeShadow = false;
    // Every photo of the batch takes the same pieces: read and scale them once.
    FramePieceCache pieces;
    request.pieces = &pieces;
    // Room for the drop shadow's border and the mat, so framing grows the decoded photo in place.
    ReadOptions readOptions;
    if (const auto shadow = dropShadowParams(request.choice.shadow))
        readOptions.reserveMargin = softShadowGrowth(*shadow);
    readOptions.reserveMargin += matReserveMargin(request);
    // JPEG to JPEG: one framer for the batch, so photos of one size share their frame.
    StreamedFramer framer(request, settings.choice.background, settings.quality);
    framer.setDotsPerInch(settings.dotsPerInch);
    const BatchFraming batch{settings, request, readOptions, framer};

    std::atomic<int> next{0};
    auto worker = [&]() {
        const WorkerBudget budget(kernelWorkers);
        for (int n = next++; n < total; n = next++) {
            if (cancel && cancel->load()) return;
            const size_t i = places[size_t(n)];
            const auto started = std::chrono::steady_clock::now();
            BatchPhotoDone outcome;
            outcome.place = i;
            outcome.status = plan.refused[i];
            if (outcome.status && skip && skip(i)) {
                outcome.skipped = true;
            } else if (outcome.status) {
                try {
                    outcome.status = frameOneFile(batch, photos[i], plan.outputs[i], outcome);
                } catch (const std::bad_alloc&) {
                    outcome.status = Status::fail("not enough memory");
                } catch (const std::exception& e) {
                    // The per-photo guard: a file error or a fault fails this photo, not the batch.
                    outcome.status = Status::fail(e.what());
                }
            }
            if (outcome.status) {
                std::error_code ec;
                outcome.size = fs::file_size(plan.outputs[i], ec);
            }
            outcome.ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                               started).count();
            done(outcome);
        }
    };
    // Joined on every way out; when the system gives fewer threads than asked, the ones
    // started (and this one) share the photos.
    std::vector<std::jthread> threads;
    try {
        for (int t = 1; t < jobs; ++t) threads.emplace_back(worker);
    } catch (const std::system_error&) {
    }
    worker();
}

} // namespace mw
