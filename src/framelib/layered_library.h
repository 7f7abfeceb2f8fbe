#pragma once
// The frame library as the program sees it: one folder tree, or the user's own tree laid over
// the shared one.
//
//  * A portable copy (frames/ beside the program) and `--library DIR` are one library: it is
//    listed and edited in place.
//  * An installed copy lists the user's library ($XDG_DATA_HOME/mountwell/frames/) over the
//    shared one (<prefix>/share/mountwell/frames/): the groups of both (matched without regard
//    to case), and in a group present in both, the frames of both, the user's frame winning
//    where the names collide. A group's settings.ini is read section by section from the
//    user's file first, then from the shared one; edits go to the user's file only, so the
//    shared library is never written.
//
// The program and the batch tool make the library once at start and hand it to whatever reads
// a group's settings (the frame builder's inset offsets, the inset dialog, the previews).
#include <QString>
#include <QStringList>
#include <optional>

namespace mw {

// Where a group folder lies in the library.
struct GroupPlace {
    QString dpiFolder;  // "150dpi" or "300dpi" as spelt on disk
    QString group;
};

class FrameLibrary {
public:
    // No library at all: lists nothing.
    FrameLibrary() = default;
    // One library, listed and edited in place.
    static FrameLibrary single(const QString& root);
    // The user's library over the shared one.
    static FrameLibrary layered(const QString& userRoot, const QString& sharedRoot);
    // A portable copy's library when frames/ lies beside the program, else the user's library
    // over the installed shared one.
    static FrameLibrary forProgram(const QString& programFolder);

    bool isLayered() const { return m_roots.size() > 1; }
    // Every root, the one that wins first; each ends with "/".
    const QStringList& roots() const { return m_roots; }
    // Where edits and new frames go: the user's library, or the one library.
    QString writableRoot() const { return m_roots.isEmpty() ? QString() : m_roots.first(); }
    // The library a message names: the shared one when layered.
    QString mainRoot() const { return m_roots.isEmpty() ? QString() : m_roots.last(); }

    // True when some root has the DPI set's folder.
    bool hasDpiSet(const QString& dpiFolder) const;
    // Group names of the DPI set in every root, sorted as listGroups() sorts them; a group in
    // several roots is named once, as the first root spells it.
    QStringList groups(const QString& dpiFolder) const;
    // Thumbnail paths of the group's frames in every root, sorted by file name; of frames with
    // the same name (without regard to case) only the first root's is kept.
    QStringList frames(const QString& dpiFolder, const QString& group) const;
    // The frames of a group folder given by path: the union of its group when the folder lies in
    // one of the roots, else the folder's own frames.
    QStringList framesOfFolder(const QString& groupFolder) const;

    // The group's folder in the first root that has it, else in the writable root (ends "/").
    QString groupFolder(const QString& dpiFolder, const QString& group) const;
    // The group's folder in the writable root, whether or not it exists yet (ends "/").
    QString writableGroupFolder(const QString& dpiFolder, const QString& group) const;
    // The DPI set and group of a folder inside one of the roots (a trailing "/" optional).
    std::optional<GroupPlace> placeOf(const QString& groupFolder) const;
    // The settings files that hold the offsets of a group folder, the one that wins first.
    // The first one is the one to write. A folder outside the library has its own file only.
    QStringList insetSettingsFiles(const QString& groupFolder) const;
    // A thumbnail's folder relative to the root it lies in, ending in "/" (150dpi/Wood/).
    QString relativeFolder(const QString& thumbnailPath) const;

private:
    QStringList m_roots;
};

// The user's own library: $XDG_DATA_HOME/mountwell/frames/ (an absolute XDG_DATA_HOME only),
// else ~/.local/share/mountwell/frames/.
QString userLibraryRoot();

} // namespace mw
