/*
 * Helpers that build test fixtures: frame pieces painted by a per-pixel callback, seeded pattern
 * images and small text files, each write checked with gtest assertions.
 */
#include "test_frames.h"

#include "imaging/image_io.h"

#include <QFile>
#include <gtest/gtest.h>

namespace mwtest {

mw::Rgba pieceColor(int k)
{
    static const mw::Rgba colors[10] = {{0, 0, 0, 255},     {200, 0, 0, 255},   {0, 200, 0, 255},
                                        {0, 0, 200, 255},   {200, 200, 0, 255}, {0, 0, 0, 255},
                                        {0, 200, 200, 255}, {200, 0, 200, 255}, {100, 50, 0, 255},
                                        {50, 100, 150, 255}};
    // k indexes the table directly, so it must lie in 0..9.
    return colors[k];
}

void writePieces(const QString& folder, const QString& name, const PieceSizes& sizes,
                 const std::function<mw::Rgba(int, int, int)>& paint)
{
    // An empty paint falls back to each piece's solid colour. A failing ASSERT here returns only
    // from this helper, and the calling test goes on.
    const mw::Status st = writeFramePieces(folder.toStdString(), name.toStdString(), sizes,
                                           paint ? paint : [](int k, int, int) { return pieceColor(k); });
    ASSERT_TRUE(st.isOk()) << st.reason();
}

mw::Image patternImage(int w, int h, bool withAlpha, unsigned seed)
{
    mw::Image img(w, h, withAlpha);
    // The state depends only on the seed, so equal arguments give an identical image.
    uint32_t s = seed * 2654435761u + 12345u;
    auto next = [&s] {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t r = next();
            mw::Rgba p{uint8_t(r), uint8_t(r >> 8), uint8_t(r >> 16), 255};
            // The top byte picks alpha: 0 gives a clear pixel, 1 takes a fresh draw, 2 to 7 stay
            // opaque. That extra draw moves the sequence on, so one seed with and without alpha
            // gives different colours after the first such pixel.
            if (withAlpha) {
                const uint32_t a = (r >> 24) % 8;
                p.a = a == 0 ? 0 : (a == 1 ? uint8_t(next()) : 255);
            }
            img.setPixel(x, y, p);
        }
    return img;
}

void writeText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace mwtest
