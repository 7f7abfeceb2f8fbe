/*
 * Writes the picture and byte fixtures the shell tests read. Each writer makes the file's parent
 * folders first and ends the run through qFatal when a write fails, so no test goes on over a
 * half-written library. writeFrame pairs a one-colour thumbnail with the frame pieces, and
 * useFreshHome points HOME and the XDG variables into an emptied folder.
 */
#include "fixture_library.h"

#include "imaging/image_io.h"
#include "imaging/status.h"
#include "support/frame_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace mwtest {

namespace {
void writePicture(const QString& path, const mw::Image& image)
{
    QDir().mkpath(QFileInfo(path).path());
    const mw::Status st = mw::writeImage(QFile::encodeName(path).toStdString(), image);
    if (!st)
        qFatal("fixture not written: %s: %s", qPrintable(path), st.reason().c_str());
}
} // namespace

void writeThumbnail(const QString& path, mw::Rgba color, int w, int h)
{
    writePicture(path, mw::Image(w, h, false, color));
}

void writeFramePieces(const QString& groupFolder, const QString& name, int cw, int ew, int shade)
{
    const mw::Status st = writeFramePieces(
        QFile::encodeName(groupFolder).toStdString(), QFile::encodeName(name).toStdString(),
        uniformPieces(cw, cw, ew, ew), [shade](int k, int x, int y) {
            // Piece k sets red, x sets green and y sets blue, each raised by shade, and the first
            // row and column are half transparent. For piece 2, shade 30, pixel (1,0) this gives
            // {70, 39, 0, 128}.
            return mw::Rgba{uint8_t(20 * k + shade), uint8_t(x * 9 + shade), uint8_t(y * 9),
                            uint8_t(x == 0 || y == 0 ? 128 : 255)};
        });
    if (!st)
        qFatal("frame fixture not written: %s: %s", qPrintable(groupFolder), st.reason().c_str());
}

void writeFrame(const QString& groupFolder, const QString& name, int shade)
{
    // The red channel follows shade too, so shade 30 gives a thumbnail red of 130.
    writeThumbnail(groupFolder + "/" + name + "_thumb.jpg", mw::Rgba{uint8_t(100 + shade), 80, 60, 255});
    writeFramePieces(groupFolder, name, 12, 10, shade);
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A short write fails the same way as a file that cannot be opened.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("fixture not written: %s", qPrintable(path));
}

void useFreshHome(const QString& home)
{
    // Emptied first, so nothing from an earlier test is left behind.
    QDir(home).removeRecursively();
    QDir().mkpath(home);
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + "/.config"));
    // The user's own frames of an installed copy go here too.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + "/.local/share"));
}

} // namespace mwtest
