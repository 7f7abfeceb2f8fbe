#pragma once
// A small DNG written with libtiff: an RGGB mosaic of 16-bit samples from a scene of a grey top
// half and a dark red (or darker grey) bottom half, a camera whose colours are sRGB's primaries, a white balance the
// camera recorded, an orientation and the camera's make and model.
#include <tiffio.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace mwtest {

struct DngSpec {
    int width = 64, height = 48;
    int orientation = 1;
    // The camera's response to grey: a red and blue sample this fraction of the green one, and
    // the neutral it recorded says so (its white balance undoes it).
    double redResponse = 0.5, blueResponse = 0.5;
    bool recordWhiteBalance = true;
    bool redBottom = false;  // the bottom half red rather than a darker grey
    int previewWidth = 0, previewHeight = 0;  // nonzero: a blue JPEG preview of this size goes first
    bool claim = false;  // the header claims claimedWidth x claimedHeight and holds no pixels
    uint32_t claimedWidth = 0, claimedHeight = 0;
};

inline std::vector<uint8_t> makeDng(const DngSpec& s)
{
    char name[] = "/tmp/mw_dng_XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        return {};
    close(fd);
    TIFF* tif = TIFFOpen(name, "w");
    if (!tif)
        return {};
    const uint32_t w = s.claim ? s.claimedWidth : uint32_t(s.width);
    const uint32_t h = s.claim ? s.claimedHeight : uint32_t(s.height);
    // What describes the camera goes into the first directory.
    auto cameraTags = [&]() {
        TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(s.orientation));
        TIFFSetField(tif, TIFFTAG_MAKE, "Mountwell");
        TIFFSetField(tif, TIFFTAG_MODEL, "Test Camera");
        const uint8_t version[4] = {1, 4, 0, 0};
        TIFFSetField(tif, TIFFTAG_DNGVERSION, version);
        TIFFSetField(tif, TIFFTAG_DNGBACKWARDVERSION, version);
        TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, "Mountwell Test Camera");
        // XYZ (D65) to the camera's linear RGB: sRGB's own matrix.
        const float matrix[9] = {3.2406f, -1.5372f, -0.4986f, -0.9689f, 1.8758f, 0.0415f, 0.0557f, -0.2040f, 1.0570f};
        TIFFSetField(tif, TIFFTAG_COLORMATRIX1, 9, matrix);
        TIFFSetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, uint16_t(21));  // D65
        if (s.recordWhiteBalance) {
            const float neutral[3] = {float(s.redResponse), 1.0f, float(s.blueResponse)};
            TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
        }
    };
    if (s.previewWidth > 0) {
        // The camera's preview: a blue JPEG, self-contained in its one strip.
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(s.previewWidth));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(s.previewHeight));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        TIFFSetField(tif, TIFFTAG_JPEGTABLESMODE, 0);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(s.previewHeight));
        cameraTags();
        const uint64_t subIfd = 0;
        TIFFSetField(tif, TIFFTAG_SUBIFD, 1, &subIfd);
        std::vector<uint8_t> rgb(size_t(s.previewWidth) * 3);
        for (int x = 0; x < s.previewWidth; ++x) {
            rgb[size_t(x) * 3] = 20;
            rgb[size_t(x) * 3 + 1] = 40;
            rgb[size_t(x) * 3 + 2] = 220;
        }
        for (int y = 0; y < s.previewHeight; ++y)
            TIFFWriteScanline(tif, rgb.data(), uint32_t(y), 0);
        TIFFWriteDirectory(tif);
    }
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, 32803);  // colour filter array
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
    if (s.previewWidth == 0)
        cameraTags();
    const uint16_t dim[2] = {2, 2};
    TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, dim);
    const uint8_t pattern[4] = {0, 1, 1, 2};  // R G / G B
    TIFFSetField(tif, TIFFTAG_CFAPATTERN, 4, pattern);
    const uint32_t white = 65535;
    TIFFSetField(tif, TIFFTAG_WHITELEVEL, 1, &white);

    std::vector<uint16_t> row(size_t(s.width));
    for (int y = 0; y < s.height && !s.claim; ++y) {
        const bool top = y < s.height / 2;
        for (int x = 0; x < s.width; ++x) {
            const bool red = (y % 2 == 0) && (x % 2 == 0), blue = (y % 2 == 1) && (x % 2 == 1);
            const double response = red ? s.redResponse : blue ? s.blueResponse : 1.0;
            const double scene = top ? 0.3 : !s.redBottom ? 0.08 : red ? 0.3 : 0.03;
            row[size_t(x)] = uint16_t(scene * response * 65535.0);
        }
        TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
    }
    TIFFClose(tif);
    std::ifstream in(name, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(name);
    return bytes;
}

} // namespace mwtest
