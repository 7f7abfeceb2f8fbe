/*
 * Lays out a mat card round a photo and paints it. layoutMat turns the spec's lengths into pixels
 * at the print resolution, checks them, and places the photo, the outer opening and the bevel
 * widths in a MatGeometry; layoutMatToSize widens that least card to a given size by shifting
 * everything to the centre. MatGeometry::colourAt gives one pixel's colour from the two openings
 * and their bevels, paintRow fills a row and calls colourAt only near the openings, and matPhoto
 * paints every row before copying the photo's rows into the opening. parseMatLength and
 * matLengthText read and write a length as text.
 */
#include "compose/mat.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <sstream>

namespace mw {

namespace {

void put(uint8_t* p, Color c)
{
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    // Card pixels are always opaque, whatever the colour.
    p[3] = 255;
}

void fill(uint8_t* out, int x0, int x1, Color c)
{
    // An empty or reversed span writes nothing, so callers may pass bounds that run past the row's
    // end, such as near.x1 beyond width.
    if (x1 <= x0)
        return;
    uint8_t px[4];
    put(px, c);
    for (uint8_t* p = out + size_t(x0) * 4, *end = out + size_t(x1) * 4; p < end; p += 4)
        std::memcpy(p, px, 4);
}

// The bevel strip's colour at (x, y) outside `opening` and within `width` of it, or nothing.
// The corners are mitred at 45 degrees: a pixel belongs to the side it lies farthest beyond.
std::optional<Color> bevelAt(const PixelRect& opening, int width, int x, int y)
{
    if (width <= 0)
        return std::nullopt;
    // Each value is how far the pixel lies beyond that edge; far < 1 means inside the opening.
    const int dl = opening.x0 - x, dr = x - (opening.x1 - 1);
    const int dt = opening.y0 - y, db = y - (opening.y1 - 1);
    const int far = std::max({dl, dr, dt, db});
    if (far < 1 || far > width)
        return std::nullopt;
    // Ties favour the lit strip. With an opening of x 10..19 and y 10..19, (8,8) has dl = dt = 2
    // and is lit, (21,8) has dr = dt = 2 and is lit, and only (21,21), with dr = db = 2, is
    // shaded.
    if (dt == far || dl == far)
        return kBevelLit;
    return kBevelShaded;
}

} // namespace

int64_t MatLength::pixelsAt(double dotsPerInch) const
{
    // For example, 50 mm at 150 dpi is 295.27, which rounds to 295 px.
    const double px = unit == Unit::Pixels ? value : value * dotsPerInch / 25.4;
    if (!std::isfinite(px))
        return INT64_MAX;
    // The clamp keeps llround's result within int64.
    return int64_t(std::llround(std::clamp(px, -1e15, 1e15)));
}

double printDotsPerInch(int setDpi, double scale)
{
    // For example, the 300 dpi set scaled to 0.5 prints at 150 dpi.
    return double(setDpi) * scale;
}

Result<MatGeometry> layoutMat(int PW, int PH, const MatSpec& mat, double dpi, InsetOffsets room)
{
    const int64_t width = mat.width.pixelsAt(dpi);
    const int64_t reveal = mat.innerReveal.pixelsAt(dpi);
    const int64_t bevel = mat.bevel.pixelsAt(dpi);
    const int64_t bottom = mat.bottomExtra.pixelsAt(dpi);
    // The raw values are checked so that pixel and millimetre lengths are rejected alike, and NaN
    // is caught before it reaches any size.
    if (mat.width.value < 0 || mat.innerReveal.value < 0 || mat.bevel.value < 0 || mat.bottomExtra.value < 0 ||
        std::isnan(mat.width.value) || std::isnan(mat.innerReveal.value) || std::isnan(mat.bevel.value) ||
        std::isnan(mat.bottomExtra.value))
        return Status::fail("A mat's widths cannot be negative");
    const int64_t side = std::max(PW, PH);
    // For example, a 100x80 photo allows at most 1000 px of mat width, reveal and bottom extra
    // together.
    if (width + reveal + bottom > 10 * side)
        return Status::fail("The mat (" + std::to_string(width + reveal + bottom) +
                            " pixels) is wider than ten times the photo (" + std::to_string(PW) + "x" +
                            std::to_string(PH) + ")");
    const int64_t L = std::max(0, room.left), T = std::max(0, room.top);
    const int64_t border = width + reveal;
    // The border and the room are on both sides and the bottom extra is added once. A 1000x800
    // photo with a 295 px mat and 20 px of room gives 1630x1430.
    const int64_t W = int64_t(PW) + 2 * (border + L);
    const int64_t H = int64_t(PH) + 2 * (border + T) + bottom;
    if (Status why = checkImageSize(W, H); !why)
        return Status::fail("The photo in its mat would be too large to frame: " + why.reason());

    MatGeometry g;
    g.width = int(W);
    g.height = int(H);
    const int x0 = int(L + border), y0 = int(T + border);
    g.photo = PixelRect{x0, y0, x0 + PW, y0 + PH};
    // Without a reveal the outer opening is the photo's own rectangle.
    g.outerOpening = g.photo.adjusted(-int(reveal), -int(reveal), int(reveal), int(reveal));
    g.hasInner = reveal > 0;
    // The cut is never wider than the card it is cut into.
    g.outerBevel = int(std::min(bevel, width));
    g.innerBevel = g.hasInner ? int(std::min(bevel, reveal)) : 0;
    g.colour = mat.colour;
    g.innerColour = mat.innerColour;
    return g;
}

Result<MatGeometry> layoutMatToSize(int PW, int PH, const MatSpec& mat, double dpi, InsetOffsets room, int W, int H)
{
    Result<MatGeometry> least = layoutMat(PW, PH, mat, dpi, room);
    if (!least)
        return least;
    if (least->width > W || least->height > H)
        return Status::fail("The photo (" + std::to_string(PW) + "x" + std::to_string(PH) + ") with its mat and frame needs " +
                            std::to_string(least->width) + "x" + std::to_string(least->height) +
                            " pixels, more than the " + std::to_string(W) + "x" + std::to_string(H) + " it is given");
    MatGeometry g = *least;
    // The spare pixels are split with any odd one going to the right or bottom. The photo, the
    // openings and the bottom weighting shift together, so the bottom border stays the larger.
    const int dx = (W - g.width) / 2;
    const int dy = (H - g.height) / 2;
    g.width = W;
    g.height = H;
    g.photo = g.photo.adjusted(dx, dy, dx, dy);
    g.outerOpening = g.outerOpening.adjusted(dx, dy, dx, dy);
    return g;
}

Color MatGeometry::colourAt(int x, int y) const
{
    // Inside the outer opening lies the inner mat and its bevel round the photo. Without an inner
    // mat the outer opening is the photo, so every pixel colourAt is asked about falls to the
    // outer card and its bevel.
    if (hasInner && outerOpening.contains(x, y)) {
        if (const std::optional<Color> b = bevelAt(photo, innerBevel, x, y))
            return *b;
        return innerColour;
    }
    if (const std::optional<Color> b = bevelAt(outerOpening, outerBevel, x, y))
        return *b;
    return colour;
}

void MatGeometry::paintRow(int y, uint8_t* out) const
{
    // The card is plain except within the bevel's reach of an opening; only there is each
    // pixel worked out.
    const int reach = std::max(outerBevel, innerBevel);
    // Only rows within the bevel's reach of the outer opening can differ from the plain card.
    const PixelRect near = outerOpening.adjusted(-reach, -reach, reach, reach);
    if (y < near.y0 || y >= near.y1) {
        fill(out, 0, width, colour);
        return;
    }
    fill(out, 0, near.x0, colour);
    fill(out, near.x1, width, colour);
    // These are rows close to the outer opening's top or bottom, or to the photo's top or bottom,
    // where the mitred corners make colours change along the row. They are worked out pixel by
    // pixel.
    const bool nearEdgeRow = y < near.y0 + 2 * reach + 1 || y >= near.y1 - 2 * reach - 1 ||
                             (hasInner && (y < photo.y0 + reach + 1 || y >= photo.y1 - reach - 1));
    for (int x = near.x0; x < near.x1; ++x) {
        if (photo.contains(x, y)) {
            // The photo's pixels are skipped by jumping to its last column; the loop's increment
            // resumes just past it.
            x = photo.x1 - 1;
            continue;
        }
        // Between the bevels of a plain row, runs of one colour are filled at once.
        if (!nearEdgeRow && hasInner && x >= outerOpening.x0 && x < photo.x0 - innerBevel) {
            fill(out, x, photo.x0 - innerBevel, innerColour);
            x = photo.x0 - innerBevel - 1;
            continue;
        }
        if (!nearEdgeRow && hasInner && x >= photo.x1 + innerBevel && x < outerOpening.x0 + outerOpening.width()) {
            fill(out, x, outerOpening.x1, innerColour);
            x = outerOpening.x1 - 1;
            continue;
        }
        put(out + size_t(x) * 4, colourAt(x, y));
    }
}

Image matPhoto(const Image& photo, const MatGeometry& g, size_t reserveBytes)
{
    // Rows outside the photo are fully painted by paintRow, and the photo's bytes are filled by
    // the copy below.
    Image matted = Image::uninitialized(g.width, g.height, photo.hasAlpha(), reserveBytes);
    matted.setBitsPerPixel(photo.bitsPerPixel());
    for (int y = 0; y < g.height; ++y) {
        uint8_t* row = matted.row(y);
        g.paintRow(y, row);
        if (y >= g.photo.y0 && y < g.photo.y1)
            std::memcpy(row + size_t(g.photo.x0) * 4, photo.row(y - g.photo.y0), size_t(photo.width()) * 4);
    }
    return matted;
}

Result<MatLength> parseMatLength(const std::string& text)
{
    auto fail = [](const std::string& reason) { return Result<MatLength>(Status::fail(reason)); };
    std::string t = text;
    for (char& c : t)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    size_t end = 0;
    // The number runs over digits and dots, with a sign allowed only as the first character; the
    // rest is the unit.
    while (end < t.size() && (std::isdigit(static_cast<unsigned char>(t[end])) || t[end] == '.' ||
                              (end == 0 && (t[end] == '-' || t[end] == '+'))))
        ++end;
    const std::string number = t.substr(0, end), unit = t.substr(end);
    // This rejects text with no digit at all, such as "mm", "-" or ".".
    if (number.empty() || number == "-" || number == "+" || number.find_first_of("0123456789") == std::string::npos)
        return fail("\"" + text + "\" is not a length (a number followed by mm or px)");
    MatLength length;
    std::istringstream in(number);
    // The classic locale makes '.' the decimal point whatever the user's locale.
    in.imbue(std::locale::classic());
    // Anything the stream leaves unread, such as the ".3" of "1.2.3", fails the parse.
    if (!(in >> length.value) || in.peek() != std::istringstream::traits_type::eof())
        return fail("\"" + text + "\" is not a length (a number followed by mm or px)");
    if (unit.empty() || unit == "mm")
        length.unit = MatLength::Unit::Millimetres;
    else if (unit == "px")
        length.unit = MatLength::Unit::Pixels;
    else
        return fail("\"" + text + "\": unknown unit \"" + text.substr(end) + "\" (use mm or px)");
    if (length.value < 0)
        return fail("\"" + text + "\": a width cannot be negative");
    return length;
}

std::string matLengthText(const MatLength& length)
{
    std::ostringstream out;
    // The classic locale writes a '.' decimal point, which parseMatLength reads back.
    out.imbue(std::locale::classic());
    out << length.value << (length.unit == MatLength::Unit::Pixels ? "px" : "mm");
    return out.str();
}

} // namespace mw
