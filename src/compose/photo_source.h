#pragma once
// The photo a framing starts from: taken over, so that its buffer can become the framed
// picture's, or only read, so that a framing which resamples the photo anyway (a frame with
// inset offsets) does not first copy a photo it never changes. The window frames the photo it
// keeps for the next framing: it lends it; the batch tool hands its decoded photo over.
#include "imaging/image.h"

#include <cstddef>

namespace mw {

class PhotoSource {
public:
    // Takes the photo over (implicit, so a moved Image is a source).
    PhotoSource(Image&& owned) : m_owned(std::move(owned)), m_lent(nullptr) {}
    // Only reads `photo`, which must outlive the framing. `reserveBytes`: the room a copy, if
    // one must be made, gets for the canvas to grow into (a drop shadow's border).
    static PhotoSource lend(const Image& photo, size_t reserveBytes = 0)
    {
        PhotoSource source{Image()};
        source.m_lent = &photo;
        source.m_reserve = reserveBytes;
        return source;
    }

    PhotoSource(PhotoSource&&) = default;
    PhotoSource& operator=(PhotoSource&&) = default;
    PhotoSource(const PhotoSource&) = delete;
    PhotoSource& operator=(const PhotoSource&) = delete;

    const Image& image() const { return m_lent ? *m_lent : m_owned; }

    // The photo as a picture of one's own, to be changed: the taken one, or a copy of a lent
    // one (with its reserve). Once only.
    Image take();

private:
    Image m_owned;
    const Image* m_lent;
    size_t m_reserve = 0;
};

} // namespace mw
