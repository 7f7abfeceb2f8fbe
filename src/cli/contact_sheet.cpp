/*
 * Draws one photo tried on in every frame of a library DPI set, laid out as a captioned grid, and
 * saves it as a single opaque image. ContactSheetLayout picks a near-square grid and a tile box
 * shaped like the photo. runContactSheet reads the photo once, shrinks it to the box, then for
 * each tile loads the frame pieces and insets, frames the photo (through a mat card when one is
 * chosen) and paints the result with QPainter. A tile that fails shows its error in its place and
 * the sheet goes on, but the exit status becomes 1. contactSheetMain must create the
 * QGuiApplication before anything draws text.
 */
#include "cli/contact_sheet.h"

#include "compose/frame_preview.h"
#include "compose/mat_preview.h"
#include "framelib/frame_library.h"
#include "framelib/inset_offsets.h"
#include "imaging/image_io.h"
#include "imaging/status.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <iostream>
#include <thread>

#include <unistd.h>

namespace mw::cli {

namespace {

struct Tile {
    QString caption;  // GROUP/NAME
    QString framePath;
};

// The folder is "150dpi" or "300dpi". Tiles follow the order in which the library lists its groups
// and their frames.
std::vector<Tile> libraryTiles(const FrameLibrary& library, int dpi)
{
    std::vector<Tile> tiles;
    const QString dpiFolder = QString::number(dpi) + "dpi";
    for (const QString& group : library.groups(dpiFolder))
        for (const QString& thumb : library.frames(dpiFolder, group))
            tiles.push_back({group + "/" + frameName(thumb), frameFilePath(thumb)});
    return tiles;
}

// A QImage built on a data pointer only borrows the Image's bytes, read as RGBA8888, so copy() is
// needed for the result to outlive img.
QImage toQImage(const Image& img)
{
    const QImage wrapped(img.data(), img.width(), img.height(), qsizetype(img.stride()), QImage::Format_RGBA8888);
    return wrapped.copy();
}

// The RGB32 sheet is converted to RGBA8888 byte order and copied row by row, because the QImage's
// line length and the Image's stride need not match. The result is marked without alpha because
// the sheet is fully opaque.
Image fromQImage(const QImage& sheet)
{
    const QImage rgba = sheet.convertToFormat(QImage::Format_RGBA8888);
    Image out(rgba.width(), rgba.height(), false);
    for (int y = 0; y < rgba.height(); ++y)
        std::memcpy(out.row(y), rgba.constScanLine(y), out.stride());
    out.setHasAlpha(false);
    return out;
}

// When both paths exist, canonical paths resolve symlinks and "..", so a link to the photo counts
// as the photo. Otherwise absolute paths are compared.
bool samePath(const std::string& a, const std::string& b)
{
    const QFileInfo fa(QString::fromStdString(a)), fb(QString::fromStdString(b));
    return fa.exists() && fb.exists() ? fa.canonicalFilePath() == fb.canonicalFilePath()
                                      : fa.absoluteFilePath() == fb.absoluteFilePath();
}

} // namespace

// The grid is ceil(sqrt(count)) columns by ceil(count / columns) rows: 10 tiles give 4 by 3, and 0
// tiles give 1 by 1. The box's long side is kPicture and the short side keeps the photo's shape,
// so a 3000x2000 photo gets a box of kPicture by kPicture*2/3. A photo with a zero side keeps the
// default box.
ContactSheetLayout::ContactSheetLayout(int tiles, int photoWidth, int photoHeight) : count(std::max(tiles, 0))
{
    columns = std::max(1, int(std::ceil(std::sqrt(double(std::max(count, 1))))));
    rows = std::max(1, (count + columns - 1) / columns);
    if (photoWidth > 0 && photoHeight > 0) {
        auto shortSide = [](int a, int b) { return std::max(1, int(std::lround(double(kPicture) * a / b))); };
        picture = photoWidth >= photoHeight ? QSize(kPicture, shortSide(photoHeight, photoWidth))
                                            : QSize(shortSide(photoWidth, photoHeight), kPicture);
    }
}

// Margins are counted on both sides, but gaps only between tiles. Each row is a picture plus its
// caption strip.
QSize ContactSheetLayout::sheetSize() const
{
    return {2 * kMargin + columns * picture.width() + (columns - 1) * kGap,
            2 * kMargin + rows * (picture.height() + kCaption) + (rows - 1) * kGap};
}

// Tiles fill the grid row by row: with 4 columns, tile 5 is in row 1, column 1.
QRect ContactSheetLayout::pictureBox(int i) const
{
    const int col = i % columns, row = i / columns;
    return {QPoint(kMargin + col * (picture.width() + kGap), kMargin + row * (picture.height() + kCaption + kGap)),
            picture};
}

QRect ContactSheetLayout::captionBox(int i) const
{
    const QRect box = pictureBox(i);
    // QRect::bottom() is top + height - 1, so the caption starts on the first row below the
    // picture box.
    return {box.left(), box.bottom() + 1, box.width(), kCaption};
}

int runContactSheet(const CliOptions& options, const Environment& env)
{
    std::ostream& err = *env.err;
    // parseArguments already enforces one photo, but this function can also be reached with
    // options built elsewhere.
    if (options.photos.size() != 1) {
        err << "mountwell-frame: --contact-sheet takes one photo\n";
        return 2;
    }
    const std::string& photoPath = options.photos.front();
    const std::string& out = options.contactSheet;
    // The check runs before any reading or drawing, so the photo is never overwritten.
    if (samePath(out, photoPath)) {
        err << "mountwell-frame: " << out << ": the contact sheet would replace the photo\n";
        return 1;
    }
    // An unwritable extension is treated as a usage error (2), not as a run failure (1).
    if (!canWrite(fileExtension(out))) {
        err << "mountwell-frame: " << out << ": cannot write this file type\n";
        return 2;
    }
    const FrameLibrary library = libraryFor(options, env.programFolder);
    const FramingChoice& choice = options.framing;
    const std::vector<Tile> tiles = libraryTiles(library, choice.setDpi);
    if (tiles.empty()) {
        err << "mountwell-frame: no frames in " << library.mainRoot().toStdString() << choice.setDpi << "dpi/\n";
        return 1;
    }

    Image photo;
    // readImage can fail either with a status or by throwing FileError, so both are handled.
    try {
        const Status st = readImage(photoPath, photo);
        if (!st) {
            err << "mountwell-frame: " << photoPath << ": cannot read the photo: " << st.reason() << "\n";
            return 1;
        }
    } catch (const FileError& e) {
        err << "mountwell-frame: " << e.what() << "\n";
        return 1;
    }

    const ContactSheetLayout layout(int(tiles.size()), photo.width(), photo.height());
    const int boxW = layout.picture.width(), boxH = layout.picture.height();
    // The photo is shrunk once to the box and reused for every tile. Clearing the full-size photo
    // afterwards frees its pixels for the rest of the run.
    const Result<PreviewPhoto> shrunk = shrinkPhotoForPreviews(photo, boxW, boxH);
    if (!shrunk) {
        err << "mountwell-frame: " << photoPath << ": " << shrunk.reason() << "\n";
        return 1;
    }
    const PreviewPhoto& small = *shrunk;
    photo.clear();
    // The factor for scaling frame pieces so that they match the shrunk photo instead of the
    // full-size one.
    const double pieceShare = previewPieceFactor(small.width, small.height, boxW, boxH);

    QImage sheet(layout.sheetSize(), QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    QFont font = painter.font();
    // Captions use a 15-pixel font and are elided in the middle to fit the tile width.
    font.setPixelSize(15);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    bool anyFailed = false;
    for (size_t i = 0; i < tiles.size(); ++i) {
        const Tile& tile = tiles[i];
        const QRect pictureBox = layout.pictureBox(int(i));
        // The tile's failure (a piece missing or unreadable, a photo too small for the
        // insets) is shown in its place and the sheet goes on.
        std::string failure;
        try {
            const Result<PreviewPieces> pieces = loadPreviewPieces(tile.framePath, pieceShare);
            const InsetOffsets insets = readInsetOffsets(library, folderOf(tile.framePath), frameName(tile.framePath));
            const Result<Image> framed = [&]() -> Result<Image> {
                if (!pieces) return pieces.status();
                if (!choice.mat.enabled()) return framePreview(small, *pieces, choice.scale, insets, boxW, boxH);
                // The card reaches under the frame by its insets; the frame then has none.
                const InsetOffsets room{scaledInsetOffset(insets.left, choice.scale),
                                        scaledInsetOffset(insets.top, choice.scale)};
                const Result<PreviewPhoto> matted =
                    mattedPreviewPhoto(small, choice.mat, printDotsPerInch(choice.setDpi, choice.scale), room);
                if (!matted) return matted.status();
                return framePreview(*matted, *pieces, choice.scale, InsetOffsets{0, 0}, boxW, boxH);
            }();
            if (framed) {
                const QImage picture = toQImage(*framed);
                // Centred across, standing on the caption.
                const QPoint at(pictureBox.left() + (boxW - picture.width()) / 2,
                                pictureBox.bottom() + 1 - picture.height());
                painter.drawImage(at, picture);
            } else {
                failure = framed.reason();
            }
        } catch (const FileError& e) {
            failure = e.what();
        }
        if (!failure.empty()) {
            anyFailed = true;
            err << "mountwell-frame: " << tile.caption.toStdString() << ": " << failure << "\n";
            // The failed tile is painted grey with its message wrapped in red-brown text, 12
            // pixels in from the edges.
            painter.fillRect(pictureBox, QColor(236, 236, 236));
            painter.setPen(QColor(160, 40, 40));
            painter.drawText(pictureBox.adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap,
                             QString::fromStdString(failure));
        }
        // The caption is drawn for every tile, failed or not, so each frame can still be
        // identified.
        painter.setPen(Qt::black);
        const QRect caption = layout.captionBox(int(i));
        painter.drawText(caption, Qt::AlignHCenter | Qt::AlignVCenter,
                         metrics.elidedText(tile.caption, Qt::ElideMiddle, caption.width()));
    }
    painter.end();

    WriteOptions wo;
    wo.jpegQuality = 90;
    // The sheet is written even when some tiles failed; the return value still reports those
    // failures.
    const Status ws = writeImage(out, fromQImage(sheet), wo);
    if (!ws) {
        err << "mountwell-frame: cannot write " << out << ": " << ws.reason() << "\n";
        return 1;
    }
    *env.out << out << ": " << tiles.size() << " frames\n";
    return anyFailed ? 1 : 0;
}

int contactSheetMain(const CliOptions& options, int argc, char** argv)
{
    // Text is drawn without a display: the offscreen platform, unless the caller chose one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QPainter text needs a QGuiApplication. The platform is chosen when the application is
    // created, which is why the offscreen setting above must come first.
    QGuiApplication app(argc, argv);
    Environment env;
    // Started by mountwell-frame, which names its own folder: the library is found from there.
    const QByteArray started = qgetenv("MW_PROGRAM_FOLDER");
    // Without MW_PROGRAM_FOLDER, the folder is the executable's own, with a trailing "/" added to
    // match the form of a passed folder.
    env.programFolder = started.isEmpty() ? QCoreApplication::applicationDirPath().toStdString() + "/"
                                          : started.toStdString();
    env.out = &std::cout;
    env.err = &std::cerr;
    env.progressLine = isatty(STDERR_FILENO) != 0;
    // hardware_concurrency may return 0, so at least one core is assumed.
    env.cores = int(std::max(1u, std::thread::hardware_concurrency()));
    return runContactSheet(options, env);
}

} // namespace mw::cli
