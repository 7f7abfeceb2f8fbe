#pragma once
// Framing a JPEG photo into a JPEG file in one pass, a band of rows at a time: one thread
// decodes and frames a band while the other encodes the band before it, and neither the photo
// nor the result is ever held whole.
//
// The bytes are exactly those of the whole-picture path (decode, framePhoto, flatten onto the
// background, encode). It applies to colour and grey photos, turned upright by their EXIF tag
// as the reader does; a CMYK photo, or one that does not open as JPEG, is declined untouched,
// and the caller frames the whole picture (and words any complaint about it).
#include "compose/framing.h"
#include "imaging/photo_metadata.h"
#include "imaging/status.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mw {

struct StreamedFraming {
    enum class Outcome {
        Declined,      // the case needs the whole picture (or the photo does not open as
                       // JPEG); nothing was done
        Written,       // the output file is written
        PhotoFailed,   // the photo's data broke off or is damaged part way; `status` says how
        EncodeFailed,  // the result cannot be written as JPEG; `status` says why
        FrameFailed,   // the frame cannot be put round this photo (a piece that does not
                       // decode, a photo too small for the insets); `status` says why
    };
    Outcome outcome = Outcome::Declined;
    Status status = Status::ok();
    int width = 0, height = 0;  // the written picture's size
    std::string warning;        // what the user should know about the print (FramingPlan::warning)
};

// One framing request applied to any number of photos, from any number of threads. The frame
// made for a photo size (pieces, layout, the fitted frame, everything outside the photo) is
// kept for the next photo of that size: a batch from one camera makes it once.
class StreamedFramer {
public:
    StreamedFramer(FramingRequest request, Color background, int quality);
    ~StreamedFramer();
    StreamedFramer(const StreamedFramer&) = delete;
    StreamedFramer& operator=(const StreamedFramer&) = delete;

    // Frames the JPEG file `photoPath` into the JPEG file `outputPath`, which is replaced only
    // when everything succeeded. Fails where framePhoto does (FrameFailed), and throws
    // FileError for a missing frame piece or an output that cannot be created or written.
    // The output carries `metadata` (the photo's, made true of the framed picture); with a
    // colour profile in it, the frame is converted into the photo's colour space.
    StreamedFraming frame(const std::string& photoPath, const std::string& outputPath,
                          const PhotoMetadata& metadata = {});
    // The same into memory: `jpeg` holds the file's bytes when Written, nothing otherwise; no
    // more than those bytes is ever held.
    StreamedFraming frame(const std::string& photoPath, std::vector<uint8_t>& jpeg,
                          const PhotoMetadata& metadata = {});
    // The resolution every output records (JFIF density, and the EXIF's when kept), as
    // WriteOptions::dotsPerInch does on the whole-picture path; 0: none.
    void setDotsPerInch(double dotsPerInch) { m_dotsPerInch = dotsPerInch; }

    class Output;

private:
    StreamedFraming frameInto(const std::string& photoPath, const PhotoMetadata& metadata,
                              const std::function<std::unique_ptr<Output>()>& open);
    struct Prepared;
    Result<std::shared_ptr<const Prepared>> preparedFor(int photoWidth, int photoHeight, const std::vector<uint8_t>& icc);

    struct Cache;
    FramingRequest m_request;
    Color m_background;
    int m_quality;
    double m_dotsPerInch = 0.0;
    std::unique_ptr<Cache> m_cache;
};

// One photo through a framer of its own.
StreamedFraming frameJpegStreamed(const std::string& photoPath, const std::string& outputPath,
                                  const FramingRequest& request, Color background, int quality);

} // namespace mw
