#pragma once
// ICC profiles made on the spot with LittleCMS: Display P3 (a phone's wide gamut) and sRGB,
// and a conversion back to sRGB that checks what a colour-managed viewer would show.
#include <cstdint>
#include <vector>

#include <lcms2.h>

namespace mwtest {

inline std::vector<uint8_t> saveProfile(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

inline std::vector<uint8_t> displayP3Profile()
{
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
    const cmsFloat64Number srgbCurve[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgbCurve);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE p3 = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    return saveProfile(p3);
}

inline std::vector<uint8_t> srgbProfile() { return saveProfile(cmsCreate_sRGBProfile()); }

// RGBA pixels (in place) from the space of `icc` to sRGB, as a viewer shows them.
inline void profileToSrgb(const std::vector<uint8_t>& icc, uint8_t* rgba, size_t pixels)
{
    cmsHPROFILE from = cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size()));
    cmsHPROFILE to = cmsCreate_sRGBProfile();
    cmsHTRANSFORM t = cmsCreateTransform(from, TYPE_RGBA_8, to, TYPE_RGBA_8, INTENT_RELATIVE_COLORIMETRIC,
                                         cmsFLAGS_COPY_ALPHA);
    cmsDoTransform(t, rgba, rgba, cmsUInt32Number(pixels));
    cmsDeleteTransform(t);
    cmsCloseProfile(from);
    cmsCloseProfile(to);
}

} // namespace mwtest
