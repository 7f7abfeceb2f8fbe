#include "cli/batch.h"

#include "cli/contact_sheet.h"
#include "cli/file_keys.h"
#include "cli/json_report.h"
#include "cli/make_frame.h"

#include "compose/framing.h"
#include "compose/streamed_framing.h"
#include "framelib/frame_library.h"
#include "framelib/library_check.h"
#include "imaging/canvas.h"
#include "imaging/image_io.h"
#include "imaging/parallel.h"
#include "imaging/status.h"

#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <istream>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <new>
#include <ostream>
#include <system_error>
#include <thread>
#include <unordered_map>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace mw::cli {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& q) { return q.toStdString(); }

std::string lower(std::string v) {
    for (char& c : v) c = char(std::tolower(static_cast<unsigned char>(c)));
    return v;
}

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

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

mw::Status checkOutputExtension(const std::string& path, bool flatten) {
    using mw::Status;
    const std::string ext = mw::fileExtension(path);
    if (ext.empty()) return Status::fail("-o " + path + ": the file name needs an extension (.jpg, .png, ...)");
    if (!mw::canWrite(ext)) return Status::fail("-o " + path + ": cannot write \"." + ext + "\" files");
    if (!flatten && ext != "png" && ext != "tif" && ext != "tiff")
        return Status::fail("--no-flatten keeps the transparency, which needs a .png or .tif output, not \"." + ext +
                            "\"");
    return Status::ok();
}

mw::Result<std::string> groupListing(const mw::FrameLibrary& library, int dpi) {
    const QString dpiFolder = QString::number(dpi) + "dpi";
    if (!library.hasDpiSet(dpiFolder))
        return mw::Status::fail("no frame library for " + std::to_string(dpi) + " dpi in " + s(library.mainRoot()));
    std::string text;
    for (const QString& group : library.groups(dpiFolder))
        for (const QString& thumb : library.frames(dpiFolder, group))
            text += s(group) + "/" + s(mw::frameName(thumb)) + "\n";
    return text;
}

// One line per fault on stdout, a summary on stderr when there is none.
int runLibraryCheck(const mw::FrameLibrary& library, const Environment& env) {
    if (!library.hasDpiSet("150dpi") && !library.hasDpiSet("300dpi")) {
        *env.err << "mountwell-frame: no frame library in " << s(library.mainRoot()) << "\n";
        return 1;
    }
    const std::vector<mw::LibraryProblem> problems = mw::checkLibrary(library);
    for (const mw::LibraryProblem& p : problems) *env.out << s(p.where) << ": " << s(p.what) << "\n";
    if (!problems.empty()) return 1;
    // Sound means both DPI sets hold the same frames, so one set's count tells them.
    const QStringList groups = library.groups(mw::kDpiFolders[0]);
    int frames = 0;
    for (const QString& group : groups) frames += int(library.frames(mw::kDpiFolders[0], group).size());
    *env.out << "mountwell-frame: no faults in " << frames << " frames in " << groups.size()
             << " groups, both DPI sets, of ";
    for (int i = 0; i < library.roots().size(); ++i) *env.out << (i ? " over " : "") << s(library.roots()[i]);
    *env.out << "\n";
    return 0;
}

// The progress line and the messages share stderr; one lock keeps them from tearing.
class Reporter {
public:
    Reporter(const Environment& env, int total) : m_env(env), m_total(total) {}

    void failed(const std::string& photo, const std::string& reason) {
        std::lock_guard lock(m_mutex);
        clearLine();
        *m_env.err << "mountwell-frame: " << photo << ": " << reason << "\n";
        ++m_failed;
        ++m_done;
        drawLine();
    }
    void finished() {
        std::lock_guard lock(m_mutex);
        ++m_done;
        drawLine();
    }
    // One line on stdout (the --report json lines), whole even with several workers.
    void line(const std::string& text) {
        std::lock_guard lock(m_mutex);
        *m_env.out << text << "\n";
    }
    void end() {
        std::lock_guard lock(m_mutex);
        m_env.out->flush();
        if (m_lineShown) *m_env.err << "\n";
        m_env.err->flush();
    }

private:
    bool active() const { return m_env.progressLine && m_total > 1; }
    void clearLine() {
        if (m_lineShown) *m_env.err << "\r\x1b[K";
    }
    void drawLine() {
        if (!active()) return;
        *m_env.err << "\r\x1b[K" << m_done << " of " << m_total << " photos done";
        if (m_failed) *m_env.err << " (" << m_failed << " failed)";
        m_env.err->flush();
        m_lineShown = true;
    }

    const Environment& m_env;
    int m_total;
    int m_done = 0;
    int m_failed = 0;
    bool m_lineShown = false;
    std::mutex m_mutex;
};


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
    } catch (const std::exception&) {
        return {};  // as the file reader gives; the framing reports an unreadable photo
    }
}

// Frames one photo file into one output file. A JPEG made into a flattened JPEG goes row by
// row, never held whole, when the frame allows it.
mw::Status frameOneFile(const std::string& photoPath, const std::string& outputPath,
                         const mw::FramingRequest& request, const mw::ReadOptions& readOptions, bool flatten,
                         bool keepMetadata, mw::Color background, mw::StreamedFramer& framer,
                         const CliOptions& options) {
    const std::string photoExt = mw::fileExtension(photoPath);
    // The colour profile stays even without the camera data: the pixels mean nothing without it.
    auto kept = [keepMetadata](mw::PhotoMetadata found) { return keepMetadata ? found : found.colourOnly(); };
    mw::PhotoMetadata metadata;
    const bool streamable =
        flatten && mw::isJpegExtension(photoExt) && mw::isJpegExtension(mw::fileExtension(outputPath));
    if (streamable) {
        metadata = kept(streamedPhotoMetadata(photoPath));
        const mw::StreamedFraming streamed = framer.frame(photoPath, outputPath, metadata);
        switch (streamed.outcome) {
        case mw::StreamedFraming::Outcome::Written:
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
    const std::vector<uint8_t> bytes = mw::readFileBytes(photoPath);  // throws FileError
    // The camera data from the bytes in hand rather than the file opened again.
    if (!streamable) metadata = kept(mw::readPhotoMetadata(bytes));
    mw::Image photo;
    const mw::Status rs = mw::decodeImage(bytes, photoExt, photo, readOptions);
    if (!rs) return mw::Status::fail("cannot read the photo: " + rs.reason());
    const mw::ColourTransformPtr colours = mw::framingColours(metadata.icc);
    mw::FramingRequest photoRequest = request;
    photoRequest.frameColours = colours;
    mw::Result<mw::FramingResult> framed = mw::framePhoto(std::move(photo), photoRequest);
    if (!framed) return framed.status();
    mw::FramingResult& result = *framed;
    if (flatten) mw::flattenInPlace(result.image, mw::inPhotoSpace(background, colours));
    mw::WriteOptions wo;
    wo.jpegQuality = options.quality;
    wo.lossless = options.lossless;
    wo.metadata = &metadata;
    const mw::Status ws = mw::writeImage(outputPath, result.image, wo);
    if (!ws) return mw::Status::fail("cannot write " + outputPath + ": " + ws.reason());
    return mw::Status::ok();
}

} // namespace

mw::FrameLibrary libraryFor(const CliOptions& options, const std::string& programFolder) {
    if (options.library.empty()) return mw::FrameLibrary::forProgram(q(programFolder));
    return mw::FrameLibrary::single(q(options.library));
}

mw::Result<std::string> resolveFrame(const std::string& frameArg, const mw::FrameLibrary& library, int dpi) {
    std::string framePath;
    const std::string low = lower(frameArg);
    std::error_code ec;
    if (endsWith(low, ".png")) {
        framePath = frameArg;
    } else if (endsWith(low, ".jpg") || endsWith(low, ".jpeg") || fs::is_regular_file(frameArg, ec)) {
        framePath = s(mw::frameFilePath(q(frameArg)));
    } else {
        const size_t slash = frameArg.rfind('/');
        if (slash == std::string::npos || slash == 0 || slash + 1 == frameArg.size())
            return mw::Status::fail("--frame " + frameArg + ": give a thumbnail, a frame file or GROUP/NAME");
        const std::string group = frameArg.substr(0, slash), name = frameArg.substr(slash + 1);
        const QString dpiFolder = QString::number(dpi) + "dpi";
        const QString groupFolder = library.groupFolder(dpiFolder, q(group));
        if (!QFileInfo(groupFolder).isDir())
            return mw::Status::fail("--frame " + frameArg + ": no frame group \"" + group + "\" in " +
                                    s(library.mainRoot()) + s(dpiFolder) + "/ (see --list)");
        const QStringList thumbs = library.frames(dpiFolder, q(group));
        QString found;
        for (const QString& t : thumbs) {
            if (mw::frameName(t).compare(q(name), Qt::CaseInsensitive) == 0) {
                found = t;
                break;
            }
        }
        if (found.isEmpty()) {
            // The whole thumbnail stem ("Maple_light") names the frame too.
            for (const QString& t : thumbs) {
                const QString file = QFileInfo(t).fileName();
                if (file.compare(q(name) + "_thumb.jpg", Qt::CaseInsensitive) == 0) {
                    found = t;
                    break;
                }
            }
        }
        if (found.isEmpty())
            return mw::Status::fail("--frame " + frameArg + ": no frame \"" + name + "\" in group " + group +
                                    " (see --list)");
        framePath = s(mw::frameFilePath(found));
    }
    for (int k : mw::kPieceNumbers) {
        const std::string piece = s(mw::piecePath(q(framePath), k));
        if (!fs::is_regular_file(piece, ec))
            return mw::Status::fail("--frame " + frameArg + ": missing frame piece " + piece);
    }
    return framePath;
}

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

int run(const CliOptions& options, const Environment& env) {
    std::ostream& err = *env.err;
    const mw::FrameLibrary library = libraryFor(options, env.programFolder);
    // The frame builder reads a group's inset offsets through it.
    mw::setActiveFrameLibrary(library);
    switch (options.action) {
    case Action::Help: *env.out << helpText(); return 0;
    case Action::Version: *env.out << versionText(); return 0;
    case Action::ContactSheet: return runContactSheet(options, env);
    case Action::MakeFrame: return runMakeFrame(options, env);
    case Action::List: {
        const mw::Result<std::string> text = groupListing(library, options.dpi);
        if (!text) {
            err << "mountwell-frame: " << text.reason() << "\n";
            return 1;
        }
        *env.out << *text;
        return 0;
    }
    case Action::CheckLibrary: return runLibraryCheck(library, env);
    case Action::Frame: break;
    }

    // The photos named on the command line, then those of --files-from, one name per line.
    std::vector<std::string> photos = options.photos;
    if (!options.filesFrom.empty()) {
        std::ifstream file;
        std::istream* list = env.in;
        if (options.filesFrom != "-") {
            file.open(options.filesFrom);
            list = &file;
        }
        if (!list || !*list) {
            err << "mountwell-frame: --files-from " << options.filesFrom << ": cannot read the list\n";
            return 1;
        }
        for (std::string name; std::getline(*list, name);) {
            if (!name.empty() && name.back() == '\r') name.pop_back();
            if (!name.empty()) photos.push_back(std::move(name));
        }
        if (photos.empty()) {
            err << "mountwell-frame: no photo given (the list " << options.filesFrom << " is empty)\n";
            return 2;
        }
    }

    const mw::Result<std::string> frame = resolveFrame(options.frame, library, options.dpi);
    if (!frame) {
        err << "mountwell-frame: " << frame.reason() << "\n";
        return 1;
    }
    const OutputPlan plan = planOutputs(photos, options.output, options.flatten);
    if (!plan.fatal) {
        err << "mountwell-frame: " << plan.fatal.reason() << "\n";
        return 2;
    }
    if (!plan.folderToCreate.empty()) {
        std::error_code ec;
        fs::create_directories(plan.folderToCreate, ec);
        if (ec) {
            err << "mountwell-frame: cannot create the folder " << plan.folderToCreate << ": " << ec.message() << "\n";
            return 1;
        }
    }

    const int total = int(photos.size());
    const int cores = std::max(1, env.cores);
    const int jobs = std::clamp(options.jobs > 0 ? options.jobs : cores, 1, total);
    // Photos in parallel share the cores with the row-parallel kernels inside each framing.
    const int kernelWorkers = std::max(1, cores / jobs);

    mw::FramingRequest request;
    request.framePath = q(*frame);
    request.scale = options.scale;
    request.shadow = mw::DropShadow{options.shadowPosition, options.shadowDepth, options.shadowColor};
    request.keepBeforeShadow = false;
    // Every photo of the batch takes the same pieces: read and scale them once.
    mw::FramePieceCache pieces;
    request.pieces = &pieces;

    // Room for the drop shadow's border, so framing grows the decoded photo in place.
    mw::ReadOptions readOptions;
    if (const auto shadow = mw::dropShadowParams(request.shadow))
        readOptions.reserveMargin = mw::softShadowGrowth(*shadow);

    // JPEG to JPEG: one framer for the batch, so photos of one size share their frame.
    mw::StreamedFramer framer(request, options.background, options.quality);

    Reporter reporter(env, total);
    std::atomic<int> next{0};
    std::atomic<bool> anyFailed{false};
    auto worker = [&]() {
        const mw::WorkerBudget budget(kernelWorkers);
        for (int i = next++; i < total; i = next++) {
            const std::string& photoPath = photos[i];
            const auto started = std::chrono::steady_clock::now();
            mw::Status outcome = plan.refused[i];
            if (outcome) {
                try {
                    outcome = frameOneFile(photoPath, plan.outputs[i], request, readOptions, options.flatten,
                                           !options.strip, options.background, framer, options);
                } catch (const std::bad_alloc&) {
                    outcome = mw::Status::fail("not enough memory");
                } catch (const std::exception& e) {
                    outcome = mw::Status::fail(e.what());
                }
            }
            if (outcome) {
                reporter.finished();
            } else {
                anyFailed = true;
                reporter.failed(photoPath, outcome.reason());
            }
            if (options.reportJson) {
                PhotoReport report;
                report.input = photoPath;
                report.output = plan.outputs[i];
                report.ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                  started).count();
                report.error = outcome.reason();
                std::error_code ec;
                if (outcome)
                    report.size = fs::file_size(plan.outputs[i], ec);
                reporter.line(reportLine(report));
            }
        }
    };
    {
        // Joined on every way out; when the system gives fewer threads than asked, the ones
        // started (and this one) share the photos.
        std::vector<std::jthread> threads;
        try {
            for (int t = 1; t < jobs; ++t) threads.emplace_back(worker);
        } catch (const std::system_error&) {
        }
        worker();
    }
    reporter.end();
    return anyFailed ? 1 : 0;
}

} // namespace mw::cli
