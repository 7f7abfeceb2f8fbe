#pragma once
// A batch of photos framed into files, as the batch tool and the window's Frame Photos do it:
// where every output goes (with the collision rules), and the photos framed several at a time.
#include "compose/framing.h"
#include "compose/framing_choice.h"
#include "framelib/layered_library.h"
#include "imaging/image.h"
#include "imaging/print_size.h"
#include "imaging/status.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mw {

struct OutputPlan {
    Status fatal = Status::ok();       // the whole run is refused (bad -o)
    std::vector<std::string> outputs;  // one per photo
    std::vector<Status> refused;       // per photo: ok to go ahead, else why it is not written
    std::string folderToCreate;        // -o folder that does not exist yet
};
// `output`: empty to write beside each photo, a folder (ends with "/" or exists, or several
// photos), or one file. An output that would overwrite a photo of the list, or another
// photo's output, is refused.
OutputPlan planOutputs(const std::vector<std::string>& photos, const std::string& output, bool flatten);

struct BatchSettings {
    FramingChoice choice;       // the background is what the outputs are flattened onto
    FrameLibrary library;       // the frame's group settings are found through it
    double dotsPerInch = 0;     // recorded in every output; 0: none
    int quality = 90;           // JPEG, WebP, AVIF, JPEG XL
    bool lossless = false;      // WebP, AVIF, JPEG XL
    bool flatten = true;
    bool keepMetadata = true;   // the photo's camera data (the colour profile is always kept)
    // A PDF output's page: this paper with the picture centred on it; a width of 0 makes the
    // page the picture's print size.
    PaperSize paper;
    int jobs = 1;               // photos at a time
    int cores = 1;              // shared by the photos and the kernels inside each framing
};

struct BatchPhotoDone {
    size_t place = 0;           // in the photo list
    Status status = Status::ok();
    bool skipped = false;
    uint64_t size = 0;          // bytes of the output, 0 when it failed
    int width = 0, height = 0;  // of the output, 0 when it failed
    int64_t ms = 0;
    std::string warning;        // what the user should know about the print (FramingResult::warning)
};

constexpr int kBatchJpegQuality = 90;

// Frames photos[places[n]] into plan.outputs[places[n]] for every n, `settings.jobs` photos at a
// time (the calling thread is one of the workers). `skip` (may be empty) is asked first for
// each place; `done` is called from the workers once per photo taken up. A photo fails alone
// (its Status says why; a fault or no memory included) and the others go on. With `cancel`
// set, no photo is taken up after it becomes true; one under way is finished or fails whole,
// so only whole outputs are ever left.
void runPhotoBatch(const BatchSettings& settings, const std::vector<std::string>& photos, const OutputPlan& plan,
                   const std::vector<size_t>& places, const std::function<bool(size_t place)>& skip,
                   const std::function<void(const BatchPhotoDone&)>& done, const std::atomic<bool>* cancel = nullptr);

} // namespace mw
