#pragma once
// Resampling. Colour and alpha are filtered alike (straight alpha), separably, with weights
// computed once per output row/column and normalised so a constant image stays constant.
#include "imaging/image.h"
#include "imaging/progress.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace mw {

namespace detail {
class FilteredRowRing;
}

// Lanczos-3 resample to newWidth x newHeight. newHeight == -1 keeps the aspect ratio
// (height = newWidth * h / w, truncated, at least 1). The same size returns an exact copy.
// Fails for an empty source, a non-positive target size or one refused by checkImageSize.
Result<Image> resampleLanczos3(const Image& src, int newWidth, int newHeight, const ProgressFn& progress = {});
// The same pixels written into a picture of the caller's: output row y at dst + y * dstStride
// (newWidth RGBA pixels each), so a framing can resample the photo straight to its place in the
// framed picture. Fails as resampleLanczos3 does (then nothing is written).
Status resampleLanczos3Into(const Image& src, int newWidth, int newHeight, uint8_t* dst, size_t dstStride,
                            const ProgressFn& progress = {});

// The same resample fed one source row at a time, in order, giving output rows in order; it
// holds only the few horizontally filtered rows the vertical filter needs, so a picture that
// is never whole (decoded a band at a time) can be resized on its way through. Output pixels
// are exactly resampleLanczos3's.
class Lanczos3RowStream {
public:
    // Ok for sizes resampleLanczos3 accepts.
    static Status check(int srcW, int srcH, int dstW, int dstH);
    // The sizes must pass check() (std::invalid_argument otherwise).
    Lanczos3RowStream(int srcW, int srcH, int dstW, int dstH);
    ~Lanczos3RowStream();
    Lanczos3RowStream(const Lanczos3RowStream&) = delete;
    Lanczos3RowStream& operator=(const Lanczos3RowStream&) = delete;

    // How many source rows (from the first) output row y needs.
    int sourceRowsFor(int y) const;
    int sourceRowsTaken() const { return m_taken; }
    // Takes the next source row (srcW RGBA pixels). Rows past the picture's last, and output
    // rows asked for before their source rows or after they left the ring, are the caller's
    // fault (std::logic_error).
    void takeSourceRow(const uint8_t* row);
    // Output row y (dstW RGBA pixels), once sourceRowsFor(y) rows are taken; rows must be
    // asked for in order.
    void outputRow(int y, uint8_t* out);

private:
    struct Filters;
    std::unique_ptr<Filters> m_filters;
    int m_srcW, m_srcH, m_dstW, m_dstH;
    int m_taken = 0;
    std::unique_ptr<detail::FilteredRowRing> m_rows;  // the taken rows the vertical pass still needs
};

namespace detail {
// Turns the vector code paths off (tests compare them with the plain ones).
void setResampleSimd(bool allowed);
// Whether the vector code paths may run (false where the build has none).
bool resampleSimd();
} // namespace detail

} // namespace mw
