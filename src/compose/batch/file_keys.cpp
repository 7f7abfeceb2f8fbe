#include "compose/batch/file_keys.h"

#include <cerrno>
#include <fstream>
#include <string_view>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace mw {
namespace {

constexpr long kExt4Magic = 0xEF53;  // ext2, ext3 and ext4
constexpr long kBtrfsMagic = 0x9123683E;
constexpr long kTmpfsMagic = 0x01021994;
#ifndef FS_CASEFOLD_FL
#define FS_CASEFOLD_FL 0x40000000
#endif

std::string canonicalPath(const fs::path& path) {
    std::error_code ec;
    return fs::weakly_canonical(fs::absolute(path, ec), ec).string();
}

// Whether a look-up in this open folder matches names byte for byte, as a listing does. ext4
// and tmpfs fold case in folders marked so; other file systems that may fold case (FAT, NTFS,
// SMB, XFS made case-insensitive, ...) are not trusted at all.
bool matchesExactly(int folder) {
    struct statfs fsInfo {};
    if (::fstatfs(folder, &fsInfo) != 0) return false;
    const long type = long(fsInfo.f_type);
    if (type == kBtrfsMagic) return true;
    if (type != kExt4Magic && type != kTmpfsMagic) return false;
    int flags = 0;
    // tmpfs answers this only on kernels that have its case folding too.
    if (::ioctl(folder, FS_IOC_GETFLAGS, &flags) != 0) return type == kTmpfsMagic;
    return (flags & FS_CASEFOLD_FL) == 0;
}

std::string inodeKey(unsigned long device, unsigned long inode) {
    std::string k(1, '\0');  // no path starts with it
    k += std::to_string(device);
    k += ':';
    k += std::to_string(inode);
    return k;
}

// A mount point as /proc/self/mountinfo writes it, with "\040" for a space and the like.
std::string unescapeMountPath(std::string_view text) {
    std::string path;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool octal = text[i] == '\\' && i + 3 < text.size() &&
                           text.substr(i + 1, 3).find_first_not_of("01234567") == std::string_view::npos;
        if (octal) {
            path += char((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
            i += 3;
        } else {
            path += text[i];
        }
    }
    return path;
}

// Folder and name of a path by hand (a batch asks for every photo and output, and taking the
// path apart as a list of components costs more than the look-up). The name is empty, "." or
// ".." where the folder/name split does not apply.
struct FolderAndName {
    std::string_view folder;  // "" for the current folder
    std::string_view name;
};
FolderAndName splitPath(const std::string& text) {
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos) return {{}, text};
    std::string_view folder = std::string_view(text).substr(0, slash);
    while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
    if (folder.empty()) folder = "/";
    return {folder, std::string_view(text).substr(slash + 1)};
}
bool isPlainName(std::string_view name) { return !name.empty() && name != "." && name != ".."; }

} // namespace

std::string FileKeys::key(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return missingKey(path);
    return inodeKey(st.st_dev, st.st_ino);
}

std::string FileKeys::missingKey(const std::string& path) {
    const FolderAndName parts = splitPath(path);
    if (!isPlainName(parts.name)) return canonicalPath(path);
    // The folder part is made canonical once per folder.
    if (!m_lastCanonical || parts.folder != m_lastCanonical->first) {
        auto [it, added] = m_folders.try_emplace(std::string(parts.folder));
        if (added) it->second = canonicalPath(parts.folder.empty() ? fs::path(".") : fs::path(parts.folder));
        m_lastCanonical = &*it;
    }
    std::string k = m_lastCanonical->second;
    if (k.empty() || k.back() != '/') k += '/';
    k += parts.name;
    return k;
}

std::string FileKeys::keyOfListed(const std::string& path) {
    const FolderAndName parts = splitPath(path);
    if (!isPlainName(parts.name)) return key(path);
    if (!m_lastListing || parts.folder != m_lastFolder) {
        m_lastFolder = parts.folder;
        m_lastListing = &listing(m_lastFolder);
    }
    const Listing& names = *m_lastListing;
    if (!names.answers) return key(path);
    const auto found = names.entries.find(std::string(parts.name));
    if (found == names.entries.end()) return missingKey(path);
    if (found->second.regularFile) return inodeKey(names.device, found->second.inode);
    return key(path);
}

std::unordered_set<std::string> FileKeys::mountedNamesIn(const std::string& folder) {
    if (!m_mountsRead) {
        m_mountsRead = true;
        // Field 5 of each line is where the file system is mounted.
        std::ifstream table("/proc/self/mountinfo");
        for (std::string line; std::getline(table, line);) {
            size_t start = 0;
            for (int field = 0; field < 4 && start != std::string::npos; ++field) {
                start = line.find(' ', start);
                if (start != std::string::npos) ++start;
            }
            if (start == std::string::npos) continue;
            const size_t end = line.find(' ', start);
            m_mountPoints.insert(unescapeMountPath(std::string_view(line).substr(start, end - start)));
            m_mountsKnown = true;
        }
    }
    std::unordered_set<std::string> names;
    for (const std::string& point : m_mountPoints) {
        const FolderAndName parts = splitPath(point);
        if (parts.folder == folder && isPlainName(parts.name)) names.emplace(parts.name);
    }
    return names;
}

void FileKeys::expect(const std::string& path) {
    const FolderAndName parts = splitPath(path);
    if (!m_lastExpected || parts.folder != m_lastExpectedFolder) {
        m_lastExpectedFolder = parts.folder;
        m_lastExpected = &m_expected[m_lastExpectedFolder];
    }
    ++*m_lastExpected;
}

const FileKeys::Listing& FileKeys::listing(const std::string& folder) {
    auto [it, added] = m_listings.try_emplace(folder);
    Listing& listing = it->second;
    if (!added) return listing;
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        // No such folder (or a file in its place): no name exists in it.
        listing.answers = errno == ENOENT || errno == ENOTDIR;
        return listing;
    }
    if (!matchesExactly(fd)) {
        ::close(fd);
        return listing;
    }
    // Reading and keeping an entry costs about half a look-up of a name the system has seen
    // lately: a folder is listed only when about as many of its names are asked for as it holds
    // (all the photos of a folder), not for a few photos out of a huge one. Its size in bytes
    // stands for its entries, some 32 each.
    struct stat st {};
    const auto expected = m_expected.find(folder);
    const off_t asked = off_t(expected == m_expected.end() ? 0 : expected->second);
    const bool worthIt = ::fstat(fd, &st) == 0 && asked * 2 * 32 >= st.st_size;
    DIR* dir = worthIt ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        ::close(fd);
        return listing;
    }
    listing.device = st.st_dev;
    // A file mounted over an entry has the inode of what is mounted, not the one listed.
    const std::unordered_set<std::string> mounted = mountedNamesIn(canonicalPath(folder.empty() ? "." : folder));
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) break;
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        const bool regular = entry->d_type == DT_REG && m_mountsKnown && !mounted.contains(std::string(name));
        listing.entries.emplace(name, Entry{entry->d_ino, regular});
    }
    listing.answers = errno == 0;
    if (!listing.answers) listing.entries.clear();
    ::closedir(dir);
    return listing;
}

} // namespace mw
