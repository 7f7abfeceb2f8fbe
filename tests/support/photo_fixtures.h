#pragma once
// Photos made by the tests: pixels that tell where they came from, and the file they are
// written to.
#include "imaging/image.h"
#include "imaging/image_io.h"
#include "imaging/status.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <cstdint>

namespace mwtest {

// Every pixel encodes its position: R = x, G = y, B = a tag telling pictures apart; alpha, when
// asked for, is `a` everywhere.
inline mw::Image positionImage(int width, int height, uint8_t tag = 7, bool alpha = false, uint8_t a = 255)
{
    mw::Image img(width, height, alpha);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            img.setPixel(x, y, mw::Rgba{uint8_t(x), uint8_t(y), tag, alpha ? a : uint8_t(255)});
    return img;
}

// An opaque photo whose pixels tell their position, shifted by `seed` so that two seeds give
// different pictures of one size: R = x + seed, G = y, B = seed + x * y.
inline mw::Image seededPositionImage(int width, int height, uint8_t seed = 0)
{
    mw::Image img(width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            img.setPixel(x, y, mw::Rgba{uint8_t(x + seed), uint8_t(y), uint8_t(seed + x * y), 255});
    return img;
}

// Writes `image` as <folder>/<name>, in the format the name's extension asks for, and returns
// the path. A photo that cannot be written ends the test program: the test would only fail
// later, further from the cause.
inline QString writePhoto(const QDir& folder, const QString& name, const mw::Image& image)
{
    const QString path = folder.filePath(name);
    const mw::Status st = mw::writeImage(QFile::encodeName(path).toStdString(), image);
    if (!st)
        qFatal("photo not written: %s: %s", qPrintable(path), st.reason().c_str());
    return path;
}

} // namespace mwtest
