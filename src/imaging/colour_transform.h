#pragma once
// Colour conversion between sRGB and a photo's embedded ICC profile (LittleCMS). The frame's
// pieces and colours are sRGB; on a photo in another space (Adobe RGB, Display P3) they are
// converted into the photo's space so the frame looks the same, while the photo's own pixels
// are never touched.
#include "imaging/image.h"

#include <cstdint>
#include <memory>
#include <span>

namespace mw {

class ColourTransform {
public:
    enum class Direction { FromSrgb, ToSrgb };

    // Null when there is nothing to convert: no profile, one that does not read, one that is
    // not RGB, or one that is sRGB itself (every colour lands within a level of where it
    // started), so such photos keep exactly the pixels they always had.
    static std::shared_ptr<const ColourTransform> forProfile(std::span<const uint8_t> icc, Direction direction);

    ~ColourTransform();
    ColourTransform(const ColourTransform&) = delete;
    ColourTransform& operator=(const ColourTransform&) = delete;

    // In place; alpha is kept. Safe to call from several threads at once.
    void apply(Image& image) const;
    Color apply(Color colour) const;
    // `pixels` RGBA pixels (R, G, B, A bytes) in place.
    void apply(uint8_t* rgba, size_t pixels) const;

private:
    explicit ColourTransform(void* transform) : m_transform(transform) {}
    void* m_transform;
};

using ColourTransformPtr = std::shared_ptr<const ColourTransform>;

} // namespace mw
