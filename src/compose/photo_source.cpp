#include "compose/photo_source.h"

#include <cstring>

namespace mw {

Image PhotoSource::take()
{
    if (!m_lent)
        return std::move(m_owned);
    // A fresh image rather than a copy-construction: its buffer is set up for large pictures
    // (huge pages) before the pixels land in it, with the reserve so the canvas can grow in place.
    const Image& photo = *m_lent;
    Image copy = Image::uninitialized(photo.width(), photo.height(), photo.hasAlpha(), m_reserve);
    copy.setBitsPerPixel(photo.bitsPerPixel());
    std::memcpy(copy.data(), photo.data(), photo.byteCount());
    m_lent = nullptr;
    return copy;
}

} // namespace mw
