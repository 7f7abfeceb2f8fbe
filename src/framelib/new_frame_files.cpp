/*
 * Places new frame files into the library in two phases, so that a failure leaves it as it was.
 * First, each set's files are written with fsync into a hidden staging folder made by mkdtemp in
 * its DPI folder, together with an "old" subfolder. Then, set by set, files already at the target
 * names are moved into "old" and the new files are renamed into the group folder. Changes records
 * every folder it makes and every move it does. Its destructor undoes them in reverse unless
 * keep() was called, so each early return rolls back. The staging folders, holding the replaced
 * files, are removed at the end or on undo.
 */
#include "framelib/new_frame_files.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace mw {

namespace {

fs::path pathOf(const QString& q) { return fs::path(QFile::encodeName(q).toStdString()); }

std::string said(const std::string& what, const fs::path& path, int err)
{
    // Gives, for example, Cannot create "/x/a.png": File exists.
    return "Cannot " + what + " \"" + path.string() + "\": " + std::strerror(err);
}

Status writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    // O_EXCL makes the call fail when the name already exists instead of overwriting it. Mode 0644
    // is still reduced by the umask.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return Status::fail(said("create", path, errno));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // An interrupted write is retried. A write of 0 bytes counts as EIO, so the loop cannot
        // spin forever.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int err = n < 0 ? errno : EIO;
            ::close(fd);
            return Status::fail(said("write", path, err));
        }
        done += size_t(n);
    }
    // The rename that publishes the file must not come before its bytes are on the disk.
    if (::fsync(fd) != 0 || ::close(fd) != 0)
        return Status::fail(said("write", path, errno));
    return Status::ok();
}

// Everything done to the library so far, undone in reverse order on failure.
class Changes {
public:
    ~Changes()
    {
        if (!m_kept)
            undo();
    }
    void keep() { m_kept = true; }

    Status makeFolder(const fs::path& folder)
    {
        std::error_code ec;
        // A folder that already exists is not recorded, so undo never removes anything that was
        // there before.
        if (fs::is_directory(folder, ec))
            return Status::ok();
        // A first frame of a fresh account makes the whole way down to the library.
        if (const fs::path parent = folder.parent_path(); !parent.empty() && parent != folder)
            if (Status why = makeFolder(parent); !why)
                return why;
        if (!fs::create_directory(folder, ec)) {
            // create_directory returns false with no error code when something that is not a
            // folder already has the name, so this is reported as "file exists".
            if (!ec)
                ec = std::make_error_code(std::errc::file_exists);
            return Status::fail(said("create the folder", folder, ec.value()));
        }
        m_steps.push_back({Step::MadeFolder, folder, {}});
        return Status::ok();
    }
    Status move(const fs::path& from, const fs::path& to)
    {
        std::error_code ec;
        fs::rename(from, to, ec);
        if (ec)
            return Status::fail(said("move a file to", to, ec.value()));
        // A move is recorded only once it has succeeded, and undo renames it back from b to a.
        m_steps.push_back({Step::Moved, from, to});
        return Status::ok();
    }
    void madeStagingFolder(const fs::path& folder) { m_staging.push_back(folder); }
    // The hidden folders, with the old files set aside in them.
    void dropStagingFolders()
    {
        std::error_code ec;
        for (const fs::path& f : m_staging)
            fs::remove_all(f, ec);
        m_staging.clear();
    }

private:
    void undo()
    {
        std::error_code ec;
        // The moves are reversed first, so new files leave the group and old files return.
        // Removing a made folder here succeeds only when it is already empty.
        for (auto it = m_steps.rbegin(); it != m_steps.rend(); ++it) {
            if (it->kind == Step::Moved)
                fs::rename(it->b, it->a, ec);
            else
                fs::remove(it->a, ec);  // only when empty again
        }
        // Staging folders lie inside folders this may have made: removed first, so those empty.
        dropStagingFolders();
        // This second pass runs after the staging folders are gone, so folders emptied by their
        // removal can go too.
        for (auto it = m_steps.rbegin(); it != m_steps.rend(); ++it)
            if (it->kind == Step::MadeFolder)
                fs::remove(it->a, ec);
    }

    struct Step {
        enum Kind { MadeFolder, Moved } kind;
        fs::path a, b;
    };
    std::vector<Step> m_steps;
    std::vector<fs::path> m_staging;
    bool m_kept = false;
};

} // namespace

Status placeNewFrameFiles(const std::vector<NewFrameFiles>& sets)
{
    Changes changes;
    std::vector<fs::path> staging;
    for (const NewFrameFiles& set : sets) {
        const fs::path dpi = pathOf(set.dpiFolder);
        // A library not made yet is made with the folders above it: "root/150dpi/" -> "root".
        if (Status why = changes.makeFolder(dpi.parent_path().parent_path()); !why)
            return why;
        // Makes the DPI folder itself, after the library folder above it.
        if (Status why = changes.makeFolder(dpi.parent_path()); !why)
            return why;
        std::string pattern = (dpi / (std::string(kNewFrameFolderPrefix) + "XXXXXX")).string();
        // mkdtemp rewrites the Xs in place, so pattern now holds the created path. staging[i]
        // belongs to sets[i].
        if (!::mkdtemp(pattern.data()))
            return Status::fail(said("create a folder in", dpi, errno));
        staging.push_back(pattern);
        changes.madeStagingFolder(staging.back());
        for (const NewFile& file : set.files)
            if (Status why = writeBytes(staging.back() / pathOf(file.name), file.bytes); !why)
                return why;
        std::error_code ec;
        // Every file is written before any existing file is touched, so a failed write leaves the
        // library's frames as they were.
        if (!fs::create_directory(staging.back() / "old", ec))
            return Status::fail(said("create a folder in", staging.back(), ec ? ec.value() : EEXIST));
    }

    for (size_t i = 0; i < sets.size(); ++i) {
        const NewFrameFiles& set = sets[i];
        // groupFolder ends with "/", so its path has an empty last component, which parent_path
        // drops.
        const fs::path group = pathOf(set.groupFolder).parent_path();  // without the trailing "/"
        if (Status why = changes.makeFolder(group); !why)
            return why;
        QStringList aside = set.setAside;
        for (const NewFile& file : set.files)
            if (std::error_code ec; fs::exists(fs::symlink_status(group / pathOf(file.name), ec)) &&
                                    !aside.contains(file.name))
                aside.push_back(file.name);
        for (const QString& name : aside)
            if (Status why = changes.move(group / pathOf(name), staging[i] / "old" / pathOf(name)); !why)
                return why;
        for (const NewFile& file : set.files)
            if (Status why = changes.move(staging[i] / pathOf(file.name), group / pathOf(file.name)); !why)
                return why;
    }
    // keep() comes first so that the destructor undoes nothing. Dropping the staging folders
    // deletes the replaced files only now.
    changes.keep();
    changes.dropStagingFolders();
    return Status::ok();
}

} // namespace mw
