#pragma once
// Frames made by the tests: the eight pieces <name>_0k.png (k = 1..4, 6..9) and the thumbnail
// <name>_thumb.jpg in a group folder, in the layout the library reads. The tests of every layer
// write their frames through these, each with the sizes and colours its checks need.
#include "imaging/image.h"
#include "imaging/image_io.h"
#include "imaging/status.h"

#include <array>
#include <filesystem>
#include <functional>
#include <string>

namespace mwtest {

struct PieceDims {
    int width = 0;
    int height = 0;
};

// Sizes of pieces 1..9 (index 0 and 5 unused).
using PieceSizes = std::array<PieceDims, 10>;

inline constexpr int kPieceNumbers[] = {1, 2, 3, 4, 6, 7, 8, 9};

// All corners cw x ch, top/bottom edges ew x ch, left/right edges cw x eh.
inline PieceSizes uniformPieces(int cw, int ch, int ew, int eh)
{
    PieceSizes s{};
    for (int k : {1, 3, 7, 9})
        s[size_t(k)] = {cw, ch};
    s[2] = s[8] = {ew, ch};
    s[4] = s[6] = {cw, eh};
    return s;
}

inline std::string piecePath(const std::filesystem::path& group, const std::string& name, int k)
{
    return (group / (name + "_0" + std::to_string(k) + ".png")).string();
}

// Writes every piece, creating the folder; `paint(k, x, y)` gives each pixel.
inline mw::Status writeFramePieces(const std::filesystem::path& group, const std::string& name,
                                   const PieceSizes& sizes, const std::function<mw::Rgba(int k, int x, int y)>& paint)
{
    std::error_code ec;
    std::filesystem::create_directories(group, ec);
    for (int k : kPieceNumbers) {
        const PieceDims dims = sizes[size_t(k)];
        mw::Image piece(dims.width, dims.height, true);
        for (int y = 0; y < dims.height; ++y)
            for (int x = 0; x < dims.width; ++x)
                piece.setPixel(x, y, paint(k, x, y));
        if (mw::Status st = mw::writeImage(piecePath(group, name, k), piece); !st)
            return st;
    }
    return mw::Status::ok();
}

// A thumbnail of one colour.
inline mw::Status writeFrameThumbnail(const std::filesystem::path& group, const std::string& name, mw::Rgba color,
                                      int w = 20, int h = 20)
{
    std::error_code ec;
    std::filesystem::create_directories(group, ec);
    return mw::writeImage((group / (name + "_thumb.jpg")).string(), mw::Image(w, h, false, color));
}

// A whole frame of one colour: square pieces of `side`, and its thumbnail.
inline mw::Status writeSolidFrame(const std::filesystem::path& group, const std::string& name, mw::Rgba color,
                                  int side = 10)
{
    if (mw::Status st = writeFramePieces(group, name, uniformPieces(side, side, side, side),
                                         [color](int, int, int) { return color; });
        !st)
        return st;
    return writeFrameThumbnail(group, name, color);
}

} // namespace mwtest
