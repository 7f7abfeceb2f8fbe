/*
 * Makes a new library frame from a picture of a whole frame. It reads the picture, checks the
 * group and name, refuses a frame that already exists unless --force is given, finds the border
 * when none was given, and then writes the frame under the library's writable root. Each refusal
 * before that last step prints its reason to stderr and returns 1 with nothing written; only
 * success reports on stdout.
 */
#include "cli/make_frame.h"

#include "framelib/frame_maker.h"
#include "imaging/image_io.h"
#include "imaging/status.h"

#include <QString>

#include <ostream>

namespace mw::cli {

int runMakeFrame(const CliOptions& options, const Environment& env)
{
    std::ostream& err = *env.err;
    // New frames go to the user's own library (or the one library of a portable copy or --library).
    const std::string root = libraryFor(options, env.programFolder).writableRoot().toStdString();
    const std::string label = options.newFrameGroup + "/" + options.newFrameName;

    Image picture;
    // readImage can report a failure either as a Status or by throwing FileError; both end the
    // command with status 1.
    try {
        if (const Status st = readImage(options.makeFramePicture, picture); !st) {
            err << "mountwell-frame: " << options.makeFramePicture << ": " << st.reason() << "\n";
            return 1;
        }
    } catch (const FileError& e) {
        err << "mountwell-frame: " << e.what() << "\n";
        return 1;
    }

    NewFrameRequest request;
    request.group = QString::fromStdString(options.newFrameGroup);
    request.name = QString::fromStdString(options.newFrameName);
    request.pictureDpi = options.pictureDpi;
    request.inset = options.inset;
    request.replace = options.force;
    // The names are checked before the existence test, so frameExists is never asked about a name
    // that would be refused.
    if (const Status names = checkNewFrameNames(request.group, request.name); !names) {
        err << "mountwell-frame: cannot make " << label << ": " << names.reason() << "\n";
        return 1;
    }
    if (!options.force && frameExists(QString::fromStdString(root), request.group, request.name)) {
        err << "mountwell-frame: cannot make " << label << ": the group already has a frame of that name ("
            << "--force replaces it)\n";
        return 1;
    }
    request.border = options.border;
    // A negative border asks for it to be measured from the picture; the measured value is the one
    // the success line reports.
    if (request.border < 0) {
        const Result<int> found = findFrameBorder(picture);
        if (!found) {
            err << "mountwell-frame: cannot make " << label << ": " << found.reason() << "\n";
            return 1;
        }
        request.border = *found;
    }
    // The request carries the force flag as replace, so a frame that was passed over above because
    // of --force is replaced here.
    if (const Status st = writeNewFrame(QString::fromStdString(root), picture, request); !st) {
        err << "mountwell-frame: cannot make " << label << ": " << st.reason() << "\n";
        return 1;
    }
    *env.out << "mountwell-frame: made " << label << " (border " << request.border << " px at "
             << options.pictureDpi << " dpi) in " << root << "\n";
    return 0;
}

} // namespace mw::cli
