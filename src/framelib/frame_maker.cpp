// Names, existing frames and writing a new frame into both DPI sets.
#include "framelib/frame_maker.h"

#include "framelib/frame_library.h"
#include "framelib/frame_opening.h"
#include "framelib/inset_offsets.h"
#include "framelib/new_frame_files.h"
#include "imaging/image_io.h"
#include "imaging/parallel.h"
#include "settings/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cmath>
#include <optional>
#include <string>

namespace mw {

namespace {

// Longest name the file systems we run on take, in bytes.
constexpr int kMaxFileNameBytes = 255;
constexpr int kMinPictureDpi = 10;
constexpr int kMaxPictureDpi = 4800;
// Largest inset in pixels once scaled to a set's resolution; checked for each DPI set.
constexpr int kMaxInset = 500;

std::string quoted(const QString& s) { return "\"" + s.toStdString() + "\""; }

// Rejects an empty name, a control character (below 0x20 or DEL), "/", "." or "..", and a name
// whose encoded bytes plus extraBytes exceed 255. extraBytes is the longest suffix the name gets
// on disk.
Status checkName(const QString& text, const char* what, int extraBytes)
{
    const std::string label = what;
    if (text.isEmpty())
        return Status::fail("The " + label + " name is empty");
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return Status::fail("The " + label + " name " + quoted(text) + " holds a control character");
    if (text.contains(u'/'))
        return Status::fail("The " + label + " name " + quoted(text) + " must not contain \"/\"");
    if (text == u"." || text == u"..")
        return Status::fail("The " + label + " name cannot be " + quoted(text));
    // QFile::encodeName counts bytes, not characters: 100 characters of three bytes each come to
    // 300 bytes.
    if (QFile::encodeName(text).size() + extraBytes > kMaxFileNameBytes)
        return Status::fail("The " + label + " name " + quoted(text) + " is too long for a file name");
    return Status::ok();
}

QString withSlash(QString folder)
{
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

// The names, in lower case, that the files of a frame called `name` have.
QStringList frameFileNames(const QString& name)
{
    // Lower case, so existingFrameFiles can match entries by lowering them; arg pads k to two
    // digits ("_01").
    QStringList names{name.toLower() + "_thumb.jpg"};
    for (int k : kPieceNumbers)
        names << name.toLower() + QString("_%1.png").arg(k, 2, 10, QChar(u'0'));
    return names;
}

// The entries of groupFolder that belong to a frame called `name`, as they are spelled there.
QStringList existingFrameFiles(const QString& groupFolder, const QString& name)
{
    // Compares lowered entry names, but returns them as spelled on disk so they can be removed or
    // set aside. settings.ini is not among them.
    const QStringList wanted = frameFileNames(name);
    QStringList found;
    const QDir dir(groupFolder);
    for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (wanted.contains(entry.toLower()))
            found << entry;
    return found;
}

QString groupFolderIn(const QString& libraryRoot, const char* dpi, const QString& group)
{
    // A group folder that does not exist comes back unresolved, and listing it finds nothing.
    return resolveCaseInsensitive(withSlash(libraryRoot) + dpi + u'/' + group + u'/');
}

int atDpi(int pixels, double factor)
{
    // Halves to the even neighbour, as the program rounds scaled insets.
    const double v = pixels * factor;
    const double f = std::floor(v);
    // Rounds halves to even: 3 pixels from 300 to 150 dpi is 1.5, giving 2; 5 pixels is 2.5, also
    // 2. Other values round to nearest: 5 × 0.75 = 3.75 gives 4.
    if (v - f != 0.5)
        return int(std::lround(v));
    return std::fmod(f, 2.0) == 0.0 ? int(f) : int(f) + 1;
}

Result<std::vector<uint8_t>> encoded(const Image& image, const char* extension)
{
    std::vector<uint8_t> bytes;
    if (const Status why = encodeImage(image, extension, bytes); !why)
        return why;
    return bytes;
}

} // namespace

Status checkNewFrameNames(const QString& group, const QString& name)
{
    if (Status why = checkName(group, "group", 0); !why)
        return why;
    if (group.startsWith(QLatin1String(kNewFrameFolderPrefix)))
        return Status::fail("The group name " + quoted(group) + " is kept for frames being written");
    // sizeof counts the terminating zero, so this reserves the 10 bytes of "_thumb.jpg", the
    // longest suffix; "_01.png" fits too.
    if (Status why = checkName(name, "frame", int(sizeof("_thumb.jpg")) - 1); !why)
        return why;
    // frameName reads up to the first "_", so such a name would be read back cut short.
    if (name.contains(u'_'))
        return Status::fail("The frame name " + quoted(name) +
                            " must not contain \"_\": the library reads a frame's name up to its first \"_\"");
    return Status::ok();
}

bool frameExists(const QString& libraryRoot, const QString& group, const QString& name)
{
    for (const char* dpi : kDpiFolders)
        if (!existingFrameFiles(groupFolderIn(libraryRoot, dpi, group), name).isEmpty())
            return true;
    return false;
}

bool installedFrameExists(const FrameLibrary& library, const QString& group, const QString& name)
{
    // Index 0 is skipped: only the roots after the first are searched.
    for (qsizetype i = 1; i < library.roots().size(); ++i)
        if (frameExists(library.roots()[i], group, name))
            return true;
    return false;
}

Status deleteFrame(const QString& libraryRoot, const QString& group, const QString& name)
{
    // Returns at the first file that cannot be removed; files already removed stay removed.
    for (const char* dpi : kDpiFolders) {
        const QString folder = groupFolderIn(libraryRoot, dpi, group);
        for (const QString& file : existingFrameFiles(folder, name)) {
            QFile f(folder + file);
            if (!f.remove())
                return Status::fail("Cannot delete " + (folder + file).toStdString() + ": " + f.errorString().toStdString());
        }
        const QString iniPath = insetSettingsPath(folder);
        IniFile ini;
        // The section is erased only when the file exists, loads and holds it; a file that fails
        // to load is left as it is.
        if (QFileInfo::exists(iniPath) && ini.load(iniPath) && ini.hasSection(name)) {
            ini.eraseSection(name);
            ini.save(iniPath);  // throws FileError when it cannot be written
        }
    }
    return Status::ok();
}

Status writeNewFrame(const QString& libraryRoot, const Image& picture, const NewFrameRequest& request)
{
    if (Status why = checkNewFrameNames(request.group, request.name); !why)
        return why;
    if (request.pictureDpi < kMinPictureDpi || request.pictureDpi > kMaxPictureDpi)
        return Status::fail("The picture's resolution must be " + std::to_string(kMinPictureDpi) + " to " +
                            std::to_string(kMaxPictureDpi) + " dpi, not " + std::to_string(request.pictureDpi));
    // -1 means no inset (only inset >= 0 is written below); anything lower is refused.
    if (request.inset < -1)
        return Status::fail("The inset must be 0 or more pixels, not " + std::to_string(request.inset));
    for (const char* dpi : kDpiFolders) {
        // atof reads the leading number of the folder name, so "300dpi" gives 300. An inset of 300
        // pixels in a 150 dpi picture becomes 600 in the 300 dpi set and is refused.
        const double factor = std::atof(dpi) / request.pictureDpi;
        if (request.inset >= 0 && atDpi(request.inset, factor) > kMaxInset)
            return Status::fail("An inset of " + std::to_string(request.inset) + " pixels at " +
                                std::to_string(request.pictureDpi) + " dpi is more than " +
                                std::to_string(kMaxInset) + " pixels in the " + dpi + " set");
    }
    // Checked before any image work; with replace set, an existing frame is allowed.
    if (!request.replace && frameExists(libraryRoot, request.group, request.name))
        return Status::fail("A frame named " + quoted(request.name) + " is already in the group " +
                            quoted(request.group));

    if (picture.isEmpty())
        return Status::fail("The picture is empty");
    if (const Status why = checkImageSize(picture.width(), picture.height()); !why)
        return why;
    const Result<FrameOpening> opening = findFrameOpening(picture);
    if (!opening)
        return opening.status();
    int border = request.border;
    // A negative border means it is measured from the picture.
    if (border < 0) {
        const Result<int> found = detail::findFrameBorder(picture, *opening);
        if (!found)
            return found.status();
        border = *found;
    }
    const Result<FramePieceSet> pieces = detail::sliceFramePicture(picture, border, *opening);
    if (!pieces)
        return pieces.status();
    const Result<Image> thumbnail = detail::makeFrameThumbnail(picture, *opening);
    if (!thumbnail)
        return thumbnail.status();
    const Result<std::vector<uint8_t>> thumbBytes = encoded(*thumbnail, "jpg");
    if (!thumbBytes)
        return thumbBytes.status();

    // Both sets' pieces, encoded on every core: the PNG compression is most of the work.
    std::array<std::optional<FramePieceSet>, kDpiFolders.size()> scaled;
    for (size_t s = 0; s < kDpiFolders.size(); ++s) {
        Result<FramePieceSet> set = scaleFramePieces(*pieces, std::atof(kDpiFolders[s]) / request.pictureDpi);
        if (!set)
            return set.status();
        scaled[s] = std::move(set).value();
    }
    const int perSet = int(kPieceNumbers.size());
    // Both sets' pieces in one flat list: item i is piece i % perSet of set i / perSet. Each
    // worker writes only its own slots of png and pngStatus.
    std::vector<std::vector<uint8_t>> png(kDpiFolders.size() * kPieceNumbers.size());
    std::vector<Status> pngStatus(png.size(), Status::ok());
    // zlib's fast levels: a piece a few percent larger, made several times sooner.
    WriteOptions fast;
    fast.pngCompression = 3;
    parallelFor(0, int(png.size()), [&](int b, int e) {
        for (int i = b; i < e; ++i)
            pngStatus[size_t(i)] =
                encodeImage(scaled[size_t(i / perSet)]->pieces[size_t(i % perSet)], "png", png[size_t(i)], fast);
    }, 1);
    // The first failure in list order is returned, whichever worker met it first.
    for (const Status& st : pngStatus)
        if (!st)
            return st;

    std::vector<NewFrameFiles> sets;
    for (size_t s = 0; s < kDpiFolders.size(); ++s) {
        const char* dpi = kDpiFolders[s];
        NewFrameFiles set;
        set.dpiFolder = resolveCaseInsensitive(withSlash(libraryRoot) + dpi + u'/');
        set.groupFolder = groupFolderIn(libraryRoot, dpi, request.group);
        // When replacing, the old frame's files as spelled on disk are recorded for setting aside.
        if (request.replace)
            set.setAside = existingFrameFiles(set.groupFolder, request.name);
        const double factor = std::atof(dpi) / request.pictureDpi;
        for (size_t i = 0; i < kPieceNumbers.size(); ++i)
            set.files.push_back({request.name + QString("_%1.png").arg(kPieceNumbers[i], 2, 10, QChar(u'0')),
                                 std::move(png[s * kPieceNumbers.size() + i])});
        // Both sets get the same thumbnail bytes; only the pieces are scaled.
        set.files.push_back({request.name + "_thumb.jpg", *thumbBytes});

        // The group's other settings stay; an old frame's own offsets go with it.
        IniFile ini;
        const QString iniPath = insetSettingsPath(set.groupFolder);
        (void)ini.load(iniPath);  // a missing file reads as having no sections
        bool iniChanged = false;
        // One scaled value serves as both the left and the top offset.
        if (request.inset >= 0) {
            const int v = atDpi(request.inset, factor);
            ini.writeInteger(request.name, "offsetLeft", v);
            ini.writeInteger(request.name, "offsetTop", v);
            iniChanged = true;
        } else if (request.replace && ini.hasSection(request.name)) {
            ini.eraseSection(request.name);
            iniChanged = true;
        }
        // The settings file is written with the frame's files, and only when its text changed.
        if (iniChanged) {
            const QByteArray text = ini.toBytes();
            set.files.push_back({QFileInfo(iniPath).fileName(), std::vector<uint8_t>(text.begin(), text.end())});
        }
        sets.push_back(std::move(set));
    }
    // Nothing above writes to the library; every file of both sets goes through this call.
    return placeNewFrameFiles(sets);
}

} // namespace mw
