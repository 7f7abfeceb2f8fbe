/*
 * Builds LittleCMS transforms between sRGB and a photo's embedded RGB ICC profile and applies them
 * to whole images, runs of RGBA bytes or single colours. forProfile opens the profile, creates an
 * 8-bit RGBA relative-colorimetric transform in the requested direction, and returns null instead
 * when a grid test shows the transform moves no colour by more than a level. The returned object
 * owns the transform handle and deletes it in its destructor. Each apply overload runs that same
 * handle, either in place or through a local four-byte buffer.
 */
#include "imaging/colour_transform.h"

#include <lcms2.h>

#include <cstdlib>
#include <vector>

namespace mw {

namespace {

// Closes the profile on every return path of forProfile; copying is deleted so no handle is closed
// twice.
struct Profile {
    explicit Profile(cmsHPROFILE p) : handle(p) {}
    ~Profile() { if (handle) cmsCloseProfile(handle); }
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;
    cmsHPROFILE handle;
};

// Whether the transform leaves every colour of a coarse grid within a level: an sRGB profile
// under another name, or one too close to matter.
bool isIdentity(cmsHTRANSFORM transform)
{
    std::vector<uint8_t> in, out;
    // Steps of 17 give 16 values per channel (0, 17, ..., 255), so 4096 opaque pixels cover the
    // cube's corners and a coarse interior.
    for (int r = 0; r <= 255; r += 17)
        for (int g = 0; g <= 255; g += 17)
            for (int b = 0; b <= 255; b += 17)
                in.insert(in.end(), {uint8_t(r), uint8_t(g), uint8_t(b), 255});
    out.resize(in.size());
    cmsDoTransform(transform, in.data(), out.data(), cmsUInt32Number(in.size() / 4));
    // Alpha bytes are compared too; they match because the transform copies alpha.
    for (size_t i = 0; i < in.size(); ++i)
        if (std::abs(int(in[i]) - int(out[i])) > 1)
            return false;
    return true;
}

} // namespace

std::shared_ptr<const ColourTransform> ColourTransform::forProfile(std::span<const uint8_t> icc, Direction direction)
{
    if (icc.empty())
        return nullptr;
    Profile photo(cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size())));
    if (!photo.handle || cmsGetColorSpace(photo.handle) != cmsSigRgbData)
        return nullptr;
    Profile srgb(cmsCreate_sRGBProfile());
    const bool fromSrgb = direction == Direction::FromSrgb;
    cmsHTRANSFORM transform = cmsCreateTransform(fromSrgb ? srgb.handle : photo.handle, TYPE_RGBA_8,
                                                 fromSrgb ? photo.handle : srgb.handle, TYPE_RGBA_8,
                                                 INTENT_RELATIVE_COLORIMETRIC,
                                                 cmsFLAGS_COPY_ALPHA | cmsFLAGS_NOCACHE);
    if (!transform)
        return nullptr;
    // A transform that changes nothing is deleted here, because no returned object would ever own
    // it.
    if (isIdentity(transform)) {
        cmsDeleteTransform(transform);
        return nullptr;
    }
    return std::shared_ptr<const ColourTransform>(new ColourTransform(transform));
}

ColourTransform::~ColourTransform()
{
    cmsDeleteTransform(static_cast<cmsHTRANSFORM>(m_transform));
}

void ColourTransform::apply(Image& image) const
{
    for (int y = 0; y < image.height(); ++y)
        cmsDoTransform(static_cast<cmsHTRANSFORM>(m_transform), image.row(y), image.row(y),
                       cmsUInt32Number(image.width()));
}

void ColourTransform::apply(uint8_t* rgba, size_t pixels) const
{
    cmsDoTransform(static_cast<cmsHTRANSFORM>(m_transform), rgba, rgba, cmsUInt32Number(pixels));
}

Color ColourTransform::apply(Color colour) const
{
    const uint8_t in[4] = {colour.r, colour.g, colour.b, 255};
    uint8_t out[4] = {};
    cmsDoTransform(static_cast<cmsHTRANSFORM>(m_transform), in, out, 1);
    return Color{out[0], out[1], out[2]};
}

} // namespace mw
