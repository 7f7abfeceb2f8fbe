/*
 * Carries out mountwell-frame's actions once the options are parsed. Help, version, contact sheet,
 * frame making, listing and the library check all return from the first switch. Framing resolves
 * the shard, gathers the photo list and resolves the frame argument to a thumbnail path whose
 * pieces all exist. It then plans every output over the whole list and hands this shard's places
 * to runPhotoBatch, whose callback feeds a BatchReporter. Afterwards each file system that
 * received outputs is synced once, before the reporter writes its summary.
 */
#include "cli/batch.h"

#include "cli/batch_reporter.h"
#include "cli/json_report.h"
#include "cli/make_frame.h"
#include "cli/output_check.h"
#include "cli/shard.h"
#include "compose/batch/photo_batch.h"

#include "compose/framing.h"
#include "framelib/frame_library.h"
#include "framelib/library_check.h"
#include "imaging/image_io.h"
#include "imaging/print_resolution.h"
#include "imaging/status.h"

#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <istream>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <system_error>

#include <cstdlib>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace mw::cli {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& q) { return q.toStdString(); }

// Each byte goes through unsigned char, so bytes above 127 (negative as char) stay within the
// range std::tolower accepts.
std::string lower(std::string v) {
    for (char& c : v) c = char(std::tolower(static_cast<unsigned char>(c)));
    return v;
}

// The size test comes first so the compare offset cannot wrap: "a.png" with tail ".png" compares
// from offset 1.
bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Builds one "group/name" line per frame in the "<dpi>dpi" set, for example "300dpi" for 300. It
// fails, naming the main root, when the library has no such set.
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
    // A library with neither DPI set is reported as absent rather than checked.
    if (!library.hasDpiSet("150dpi") && !library.hasDpiSet("300dpi")) {
        *env.err << "mountwell-frame: no frame library in " << s(library.mainRoot()) << "\n";
        return 1;
    }
    const std::vector<mw::LibraryProblem> problems = mw::checkLibrary(library);
    bool faulty = false;
    for (const mw::LibraryProblem& p : problems) {
        *env.out << s(p.where) << ": " << s(p.what) << "\n";
        // Problems marked as notes are printed but do not fail the check; any other problem gives
        // exit status 1.
        faulty = faulty || !p.note;
    }
    if (faulty) return 1;
    // Sound means both DPI sets hold the same frames, so one set's count tells them.
    const QStringList groups = library.groups(mw::kDpiFolders[0]);
    int frames = 0;
    for (const QString& group : groups) frames += int(library.frames(mw::kDpiFolders[0], group).size());
    *env.out << "mountwell-frame: no faults in " << frames << " frames in " << groups.size()
             << " groups, both DPI sets, of ";
    // Roots are joined with " over ", so two roots print as "A over B".
    for (int i = 0; i < library.roots().size(); ++i) *env.out << (i ? " over " : "") << s(library.roots()[i]);
    *env.out << "\n";
    return 0;
}

} // namespace

// With no --library the program's own library is used; otherwise only the given folder is.
mw::FrameLibrary libraryFor(const CliOptions& options, const std::string& programFolder) {
    if (options.library.empty()) return mw::FrameLibrary::forProgram(q(programFolder));
    return mw::FrameLibrary::single(q(options.library));
}

// The cases are tried in order. A ".png" name (any case) is taken as given, and a ".jpg" or
// ".jpeg" name or any existing regular file goes through frameFilePath. Anything else must be
// GROUP/NAME, looked up in the "<dpi>dpi" set.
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
        // Splitting at the last slash makes "a/b/c" group "a/b" and name "c"; "name", "/name" and
        // "group/" are rejected.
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
            // The frame name is matched first, in any case; the first thumbnail that matches wins.
            if (mw::frameName(t).compare(q(name), Qt::CaseInsensitive) == 0) {
                found = t;
                break;
            }
        }
        if (found.isEmpty()) {
            // The whole thumbnail stem ("Maple_light") names the frame too.
            for (const QString& t : thumbs) {
                const QString file = QFileInfo(t).fileName();
                // As a fallback, name "maple_light" matches a file named "Maple_Light_thumb.jpg",
                // since case is ignored.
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
    // Every piece number must resolve to a regular file, and the first one missing is named in the
    // error. Errors from the file system go into ec, so a path that cannot be examined counts as
    // missing.
    for (int k : mw::kPieceNumbers) {
        const std::string piece = s(mw::piecePath(q(framePath), k));
        if (!fs::is_regular_file(piece, ec))
            return mw::Status::fail("--frame " + frameArg + ": missing frame piece " + piece);
    }
    return framePath;
}

// Usage problems (contact sheet, shard, empty list, output plan, --paper) return 2. An unreadable
// list, an unknown frame, a folder that cannot be made, a failed photo or a failed sync return 1.
int run(const CliOptions& options, const Environment& env) {
    std::ostream& err = *env.err;
    const mw::FrameLibrary library = libraryFor(options, env.programFolder);
    // The library is built before this switch, even for Help and Version.
    switch (options.action) {
    case Action::Help: *env.out << helpText(); return 0;
    case Action::Version: *env.out << versionText(); return 0;
    case Action::ContactSheet:
        // Drawn by a program of its own (see contactSheetProgram()); the tool starts it instead.
        err << "mountwell-frame: --contact-sheet is drawn by " << contactSheetProgram(env.programFolder) << "\n";
        return 2;
    case Action::MakeFrame: return runMakeFrame(options, env);
    case Action::List: {
        const mw::Result<std::string> text = groupListing(library, options.framing.setDpi);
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

    const auto started = std::chrono::steady_clock::now();
    // The shard first: a job array's task without its index does nothing at all.
    const mw::Result<Shard> shard = resolveShard(options.shard, options.shardCount, [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    });
    if (!shard) {
        err << "mountwell-frame: " << shard.reason() << "\n";
        return 2;
    }

    // The photos named on the command line, then those of --files-from, one name per line (or
    // per NUL with --null, where a name may hold a line break).
    std::vector<std::string> photos = options.photos;
    if (!options.filesFrom.empty()) {
        std::ifstream file;
        std::istream* list = env.in;
        if (options.filesFrom != "-") {
            file.open(options.filesFrom, std::ios::binary);
            list = &file;
        }
        // list is null when the list is "-" and env.in was not set; a file that failed to open
        // also ends up here.
        if (!list || !*list) {
            err << "mountwell-frame: --files-from " << options.filesFrom << ": cannot read the list\n";
            return 1;
        }
        const char end = options.nullNames ? '\0' : '\n';
        for (std::string name; std::getline(*list, name, end);) {
            // A trailing CR is dropped so lists with CRLF line ends work; with --null it stays
            // part of the name. Empty names are skipped.
            if (!options.nullNames && !name.empty() && name.back() == '\r') name.pop_back();
            if (!name.empty()) photos.push_back(std::move(name));
        }
        // photos already holds the command-line names, so this fires only when both those and the
        // list are empty.
        if (photos.empty()) {
            err << "mountwell-frame: no photo given (the list " << options.filesFrom << " is empty)\n";
            return 2;
        }
    }

    // The frame is resolved after the list is read, so an unreadable list is reported first.
    const mw::Result<std::string> frame = resolveFrame(options.frame, library, options.framing.setDpi);
    if (!frame) {
        err << "mountwell-frame: " << frame.reason() << "\n";
        return 1;
    }
    // Planned over the whole list, so that every shard names the outputs and settles their
    // collisions as one run would.
    const OutputPlan plan = planOutputs(photos, options.output, options.flatten);
    // plan.fatal is a status; it converts to false when planning failed.
    if (!plan.fatal) {
        err << "mountwell-frame: " << plan.fatal.reason() << "\n";
        return 2;
    }
    // Only the first output's extension is checked to decide whether the output is a PDF.
    if (options.paper.widthMm > 0 && !plan.outputs.empty() && mw::fileExtension(plan.outputs[0]) != "pdf") {
        err << "mountwell-frame: --paper is the page of a PDF output: give -o FILE.pdf\n";
        return 2;
    }
    // places are indices into photos and plan.outputs, giving the share of the list that belongs
    // to this shard.
    const std::vector<size_t> places = shardPlaces(photos.size(), *shard);
    // The output folder is made only when this shard has photos to write.
    if (!plan.folderToCreate.empty() && !places.empty()) {
        std::error_code ec;
        fs::create_directories(plan.folderToCreate, ec);
        if (ec) {
            err << "mountwell-frame: cannot create the folder " << plan.folderToCreate << ": " << ec.message() << "\n";
            return 1;
        }
    }
    {
        // What a killed run left of this run's outputs: never another run's (or shard's) files.
        std::vector<std::string> mine;
        mine.reserve(places.size());
        for (size_t i : places) mine.push_back(plan.outputs[i]);
        removeLeftoverTemporaries(mine);
    }

    const int total = int(places.size());
    mw::BatchSettings settings;
    settings.choice = options.framing;
    settings.choice.framePath = QString::fromStdString(*frame);
    settings.library = library;
    // Every output records the resolution the frame was drawn for, so it prints at its size.
    settings.dotsPerInch = options.dpiOut > 0 ? options.dpiOut
                                              : mw::printDotsPerInch(options.framing.setDpi, options.framing.scale);
    settings.quality = options.quality;
    settings.lossless = options.lossless;
    settings.flatten = options.flatten;
    settings.keepMetadata = !options.strip;
    settings.paper = options.paper;
    // cores is at least 1, and jobs falls back to it when no jobs count was given.
    settings.cores = std::max(1, env.cores);
    settings.jobs = options.jobs > 0 ? options.jobs : settings.cores;

    // The progress line needs a terminal and no --quiet; the reporter also drops it for a single
    // photo.
    BatchReporter reporter(*env.out, err, total, env.progressLine && !options.quiet, options.reportJson, started);
    std::function<bool(size_t)> skip;
    // Without --skip-existing skip stays empty; with it, a place is skipped when its planned
    // output is already whole.
    if (options.skipExisting) skip = [&](size_t i) { return outputIsWhole(plan.outputs[i]); };
    mw::runPhotoBatch(settings, photos, plan, places, skip, [&](const mw::BatchPhotoDone& done) {
        PhotoReport report;
        report.input = photos[done.place];
        report.output = plan.outputs[done.place];
        report.size = done.size;
        report.ms = done.ms;
        // Skipped takes precedence, so a skipped photo is never counted as written even though its
        // status is ok.
        report.status = done.skipped ? PhotoStatus::Skipped : done.status ? PhotoStatus::Written : PhotoStatus::Failed;
        report.error = done.status ? std::string() : done.status.reason();
        report.warning = done.warning;
        // Print sizes are filled in only for written photos, from their pixel size and the
        // recorded DPI.
        if (done.status && !done.skipped) {
            report.printWidthMm = mw::printMillimetres(done.width, settings.dotsPerInch);
            report.printHeightMm = mw::printMillimetres(done.height, settings.dotsPerInch);
        }
        reporter.photoDone(report);
    });
    // One sync of each file system written to before the summary: a run whose report has its
    // summary line has every output on the disk. Syncing each output as it is renamed costs
    // several milliseconds a photo; a power cut before this point can leave renamed outputs
    // empty or cut short, which --skip-existing makes again.
    bool syncFailed = false;
    // Nothing is synced when no photo was written, for example when all were skipped or failed.
    if (reporter.counts().written > 0) {
        std::set<std::string> folders;
        for (size_t i : places) {
            const std::string& out = plan.outputs[i];
            const size_t slash = out.find_last_of('/');
            // The key is the output path up to and including its last slash, so "out/a.jpg" gives
            // "out/". A bare name gives ".".
            folders.insert(slash == std::string::npos ? std::string(".") : out.substr(0, slash + 1));
        }
        std::set<dev_t> synced;
        for (const std::string& folder : folders) {
            const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0) continue;  // gone: its photos failed already
            struct stat st {};
            // syncfs flushes the whole file system behind fd, so each device number is synced once
            // even when several folders share it. A failed fstat skips the folder without an
            // error.
            if (::fstat(fd, &st) == 0 && synced.insert(st.st_dev).second && ::syncfs(fd) != 0) {
                err << "mountwell-frame: cannot write the outputs in " << folder << " to the disk: "
                    << std::generic_category().message(errno) << "\n";
                syncFailed = true;
            }
            ::close(fd);
        }
    }
    reporter.end();
    // Skipped photos do not affect the exit status; any failed photo or failed sync gives 1.
    return reporter.counts().failed > 0 || syncFailed ? 1 : 0;
}

std::string contactSheetProgram(const std::string& programFolder)
{
    // The path is formed by plain concatenation: programFolder, then the build-time
    // MW_HELPERS_FROM_BIN part, then the program name.
    return programFolder + MW_HELPERS_FROM_BIN + "mountwell-contact-sheet";
}

} // namespace mw::cli
