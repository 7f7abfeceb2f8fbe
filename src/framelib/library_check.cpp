/*
 * Checks that the library's frames can be built and that its settings are sound. checkLibrary
 * walks each DPI set, each group and each frame through FrameLibrary. For every frame it runs
 * checkFramePieces, which checks the thumbnail and then every piece through readPiece and compares
 * thicknesses side by side. For every root's copy of a group's settings file it runs
 * checkInsetSettings. Results collect in maps keyed by the lower-case (group, frame) pair, so one
 * frame seen in both sets or in both roots merges into one entry. Frames found in only one DPI set
 * are then flagged, and the maps are flattened into the report in key order.
 */
#include "framelib/library_check.h"

#include "framelib/frame_library.h"
#include "framelib/inset_offsets.h"
#include "imaging/image_io.h"
#include "imaging/thumbnail.h"
#include "settings/ini_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSize>
#include <array>
#include <map>
#include <optional>

namespace mw {

namespace {

// The upper bound of an offset, the 500 that the header promises.
constexpr int kMaxOffset = 500;

QString fileNameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

std::string native(const QString& path)
{
    // The image readers take a std::string path, so the name is encoded the way Qt encodes file
    // names for the file system.
    return QFile::encodeName(path).toStdString();
}

// The size of a piece, or the reason it has none.
struct PieceRead {
    std::optional<QSize> size;
    QString problem;
};

PieceRead readPiece(const QString& path)
{
    // A piece that is absent, or a folder in its place, gets its own message before any decoding
    // is tried.
    if (!QFileInfo(path).isFile())
        return {std::nullopt, QStringLiteral("missing piece %1").arg(fileNameOf(path))};
    Image image;
    try {
        // A decode failure comes back as a Status, while a file error is thrown. Both become a
        // problem with no size, so the thickness comparison skips every side that uses the piece.
        const Status st = readImage(native(path), image);
        if (!st)
            return {std::nullopt, QStringLiteral("piece %1 does not decode: %2")
                                      .arg(fileNameOf(path), QString::fromStdString(st.reason()))};
    } catch (const FileError& e) {
        return {std::nullopt, QStringLiteral("piece %1 cannot be read: %2").arg(fileNameOf(path), QString::fromUtf8(e.what()))};
    }
    if (image.width() <= 0 || image.height() <= 0)
        return {std::nullopt, QStringLiteral("piece %1 is 0 pixels on a side").arg(fileNameOf(path))};
    return {QSize(image.width(), image.height()), {}};
}

// Why the thumbnail cannot be read (one that will not open as one that does not decode),
// empty when it was.
QString thumbnailProblem(const QString& path, Image& thumb)
{
    try {
        // A reader failure and a thrown FileError both become the returned text, which the caller
        // prefixes with its own message.
        if (const Status st = readThumbnail(native(path), 85, 85, thumb); !st)
            return QString::fromStdString(st.reason());
    } catch (const FileError& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Pieces that must be equally thick: the three of each side, across it.
struct SideRule {
    const char* side;
    std::array<int, 3> pieces;
    bool heights;  // compare heights (top, bottom) rather than widths (left, right)
};
// Pieces form a 3×3 grid numbered row by row, so corner 1 counts for both the top and the left,
// and 3 counts for both the top and the right.
constexpr std::array<SideRule, 4> kSides = {{
    {"top", {1, 2, 3}, true},
    {"bottom", {7, 8, 9}, true},
    {"left", {1, 4, 7}, false},
    {"right", {3, 6, 9}, false},
}};

int slotOf(int piece)
{
    // A piece's index in kPieceNumbers is also its slot in the sizes array of
    // checkFramePieceFiles. -1 means the piece is not listed.
    for (size_t i = 0; i < kPieceNumbers.size(); ++i)
        if (kPieceNumbers[i] == piece)
            return int(i);
    return -1;
}

QString checkedOffset(const IniFile& ini, const QString& section, const QString& key, bool minusOneAllowed)
{
    const std::optional<QString> text = ini.value(section, key);
    // A key that is absent is no fault, because the readers default it.
    if (!text)
        return {};
    const std::optional<int> value = IniFile::parseInteger(*text);
    if (!value)
        return QStringLiteral("%1 \"%2\" is not a whole number").arg(key, *text);
    // For a frame's offsetLeft, -1, 0 and 500 pass. -2 and 501 fail, and so does -1 in offsetTop
    // or in the group section.
    if ((*value < 0 && !(minusOneAllowed && *value == -1)) || *value > kMaxOffset)
        return QStringLiteral("%1 %2 lies outside 0 to %3").arg(key).arg(*value).arg(kMaxOffset);
    return {};
}

} // namespace

QStringList checkFramePieces(const QString& thumbnailPath, QStringList* notes)
{
    QStringList problems;
    Image thumb;
    // Only the first thumbnail problem of the chain is reported. The piece checks run whatever the
    // thumbnail's state.
    if (!QFileInfo(thumbnailPath).isFile())
        problems << QStringLiteral("the thumbnail %1 is not a file").arg(fileNameOf(thumbnailPath));
    else if (const QString unread = thumbnailProblem(thumbnailPath, thumb); !unread.isEmpty())
        problems << QStringLiteral("the thumbnail does not decode: %1").arg(unread);
    else if (thumb.width() <= 0 || thumb.height() <= 0)
        problems << QStringLiteral("the thumbnail is 0 pixels on a side");
    return problems + checkFramePieceFiles(thumbnailPath, notes);
}

QStringList missingFramePieces(const QString& thumbnailPath)
{
    QStringList problems;
    const QString framePath = frameFilePath(thumbnailPath);
    for (int k : kPieceNumbers)
        if (const QString path = piecePath(framePath, k); !QFileInfo(path).isFile())
            problems << QStringLiteral("missing piece %1").arg(fileNameOf(path));
    return problems;
}

QStringList checkFramePieceFiles(const QString& thumbnailPath, QStringList* notes)
{
    QStringList problems;
    const QString framePath = frameFilePath(thumbnailPath);
    // Slot i holds the size of kPieceNumbers[i], or nothing when that piece could not be read.
    std::array<std::optional<QSize>, kPieceNumbers.size()> sizes;
    for (size_t i = 0; i < kPieceNumbers.size(); ++i) {
        PieceRead read = readPiece(piecePath(framePath, kPieceNumbers[i]));
        sizes[i] = read.size;
        if (!read.problem.isEmpty())
            problems << read.problem;
    }
    for (const SideRule& rule : kSides) {
        QStringList parts;
        bool agree = true;
        std::optional<int> first;
        for (int piece : rule.pieces) {
            const std::optional<QSize>& size = sizes[size_t(slotOf(piece))];
            if (!size) {
                agree = true;  // a piece that is not there is reported above
                parts.clear();
                break;
            }
            const int thickness = rule.heights ? size->height() : size->width();
            // Piece 1 of height 40 is shown as "01: 40".
            parts << QStringLiteral("%1: %2").arg(piece, 2, 10, QLatin1Char('0')).arg(thickness);
            if (first && *first != thickness)
                agree = false;
            // first is set once, from the side's first piece, and every later piece is compared
            // with it. Heights 40, 40 and 42 leave agree false and give "01: 40, 02: 40, 03: 42".
            first = first.value_or(thickness);
        }
        if (!agree && notes)
            *notes << QStringLiteral("note: the %1 pieces are not equally thick (%2 pixels); the frame is built "
                                     "as they are")
                          .arg(QString::fromLatin1(rule.side), parts.join(QStringLiteral(", ")));
    }
    return problems;
}

std::vector<SettingsFault> checkInsetSettings(const QString& settingsPath)
{
    std::vector<SettingsFault> faults;
    // A group with no settings file has nothing to check.
    if (!QFileInfo(settingsPath).isFile())
        return faults;
    const IniFile ini(settingsPath);
    for (const QString& section : ini.sections()) {
        // The group section is matched without regard to case, as the offset rule reads it.
        const bool group = section.compare(QString::fromLatin1(kGroupOffsetsSection), Qt::CaseInsensitive) == 0;
        // A frame's offsetLeft of -1 hands the frame to the group default.
        for (const auto& [key, minusOneAllowed] : {std::pair{"offsetLeft", !group}, std::pair{"offsetTop", false}}) {
            const QString fault = checkedOffset(ini, section, QString::fromLatin1(key), minusOneAllowed);
            if (!fault.isEmpty())
                faults.push_back({section, fault});
        }
    }
    return faults;
}

std::vector<LibraryProblem> checkLibrary(const FrameLibrary& library)
{
    // group (lower case) -> frame name (lower case) -> the DPI sets that have it
    struct Seen {
        QString group, name;
        QStringList sets;
    };
    // The std::map keeps keys in order of lower-case group, then lower-case name, which gives the
    // report its sorted order.
    std::map<std::pair<QString, QString>, Seen> seen;
    std::map<std::pair<QString, QString>, std::vector<QString>> faults;  // (group, name) -> lines
    std::map<std::pair<QString, QString>, std::vector<QString>> notes;

    for (const char* dpiName : kDpiFolders) {
        const QString dpi = QString::fromLatin1(dpiName);
        for (const QString& group : library.groups(dpi)) {
            for (const QString& thumb : library.frames(dpi, group)) {
                const QString name = frameName(thumb);
                const auto key = std::make_pair(group.toLower(), name.toLower());
                Seen& s = seen[key];
                // The first spelling seen is kept for the report.
                s.group = s.group.isEmpty() ? group : s.group;
                s.name = s.name.isEmpty() ? name : s.name;
                s.sets << dpi;
                QStringList notesOfFrame;
                for (const QString& problem : checkFramePieces(thumb, &notesOfFrame))
                    faults[key].push_back(dpi + QStringLiteral(": ") + problem);
                for (const QString& note : notesOfFrame)
                    notes[key].push_back(dpi + QStringLiteral(": ") + note);
            }
            // Each root's settings file is checked on its own, so a fault in the user's copy and
            // one in the shared copy are both reported.
            for (const QString& root : library.roots()) {
                const QString folder = resolveCaseInsensitive(root + dpi + u'/' + group + u'/');
                if (!QFileInfo(folder).isDir())
                    continue;
                const QString settings = insetSettingsPath(folder);
                for (const SettingsFault& fault : checkInsetSettings(settings)) {
                    const bool groupSection =
                        fault.section.compare(QString::fromLatin1(kGroupOffsetsSection), Qt::CaseInsensitive) == 0;
                    // Faults of the group section go under (group, ""), which sorts before every
                    // frame of that group and is reported as "GROUP" alone.
                    const auto key = std::make_pair(group.toLower(), groupSection ? QString() : fault.section.toLower());
                    if (seen.count(key) == 0)
                        seen[key] = Seen{group, groupSection ? QString() : fault.section, {}};
                    faults[key].push_back(QStringLiteral("%1: %2 [%3] %4")
                                              .arg(dpi, settings, fault.section, fault.what));
                }
            }
        }
    }
    for (const auto& [key, s] : seen) {
        // One set means the other DPI folder lacks the frame. The message names the other of the
        // two kDpiFolders.
        if (s.sets.size() == 1)
            faults[key].push_back(QStringLiteral("only in the %1 set, not in the %2 set")
                                      .arg(s.sets.first(), s.sets.first() == QLatin1String(kDpiFolders[0])
                                                               ? QString::fromLatin1(kDpiFolders[1])
                                                               : QString::fromLatin1(kDpiFolders[0])));
    }

    std::vector<LibraryProblem> problems;
    // For each key, faults are listed before notes. A key with no faults gets an empty vector from
    // operator[], which adds nothing.
    for (const auto& [key, s] : seen) {
        // A fault of the group's own settings names the group alone.
        const QString where = s.name.isEmpty() ? s.group : s.group + u'/' + s.name;
        for (const QString& line : faults[key])
            problems.push_back({where, line});
        for (const QString& line : notes[key])
            problems.push_back({where, line, true});
    }
    return problems;
}

} // namespace mw
