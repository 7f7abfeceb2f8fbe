/*
 * Looks at what an earlier run left in the output folders. outputIsWhole compares a file's first
 * and last bytes with its format's markers, and decodes the file when the format has no markers
 * here. removeLeftoverTemporaries groups the outputs by folder, lists each folder once, and
 * unlinks the regular files whose names isTemporaryOf matches to one of that folder's outputs. A
 * file that cannot be opened or stat'ed counts as not whole, or is left in place.
 */
#include "cli/output_check.h"

#include "imaging/image.h"
#include "imaging/image_io.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mw::cli {
namespace {

constexpr size_t kTemporaryTail = 6;  // mkstemp's XXXXXX

// pread is called in a loop because one call may return fewer bytes than asked for; end of file
// (0) or an error gives false.
bool readAt(int fd, uint8_t* into, size_t size, off_t at) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, into, size, at);
        if (n <= 0) return false;
        into += n;
        size -= size_t(n);
        at += n;
    }
    return true;
}

// The first and last bytes of a file are the format's markers.
bool startsAndEndsWith(const std::string& path, std::initializer_list<uint8_t> head,
                       std::initializer_list<uint8_t> tail) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool whole = false;
    // The file must be a regular file at least as long as the head and tail together, so folders
    // and files shorter than both markers are not whole; the buffer is reused for both
    // comparisons.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= off_t(head.size() + tail.size())) {
        std::array<uint8_t, 16> buf{};
        whole = readAt(fd, buf.data(), head.size(), 0) && std::memcmp(buf.data(), head.begin(), head.size()) == 0 &&
                readAt(fd, buf.data(), tail.size(), st.st_size - off_t(tail.size())) &&
                std::memcmp(buf.data(), tail.begin(), tail.size()) == 0;
    }
    ::close(fd);
    return whole;
}

// Splits at the last slash and keeps the slash on the folder: "a/b/out.jpg" gives "a/b/" and
// "out.jpg", and a bare name gets an empty folder, which is later opened as ".".
std::pair<std::string, std::string> folderAndName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {std::string(), path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

} // namespace

bool outputIsWhole(const std::string& path) {
    const std::string ext = fileExtension(path);
    if (isJpegExtension(ext)) return startsAndEndsWith(path, {0xFF, 0xD8}, {0xFF, 0xD9});
    if (ext == "png")
        return startsAndEndsWith(path, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'},
                                 {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82});
    // Our PDFs end with the end-of-file marker after the cross-reference table.
    if (ext == "pdf") return startsAndEndsWith(path, {'%', 'P', 'D', 'F', '-'}, {'%', '%', 'E', 'O', 'F', '\n'});
    // Formats without markers here must be non-empty regular files that decode; a read failure
    // thrown as FileError also counts as not whole.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return false;
    Image image;
    try {
        return readImage(path, image).isOk();
    } catch (const FileError&) {
        return false;
    }
}

bool isTemporaryOf(const std::string& name, const std::string& outputName) {
    // Example: output "out.jpg" (7 characters) needs a 15-character name such as
    // ".out.jpg.a1B2c3", made of a dot, the exact output name, a dot and six letters or digits.
    if (name.size() != outputName.size() + 2 + kTemporaryTail || name[0] != '.' ||
        name.compare(1, outputName.size(), outputName) != 0 || name[1 + outputName.size()] != '.')
        return false;
    for (size_t i = name.size() - kTemporaryTail; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

size_t removeLeftoverTemporaries(const std::vector<std::string>& outputs) {
    std::unordered_map<std::string, std::unordered_set<std::string>> byFolder;
    for (const std::string& output : outputs) {
        auto [folder, name] = folderAndName(output);
        byFolder[folder].insert(std::move(name));
    }
    size_t removed = 0;
    for (const auto& [folder, names] : byFolder) {
        const int dirFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd < 0) continue;
        DIR* d = ::fdopendir(dirFd);
        if (!d) {
            ::close(dirFd);
            continue;
        }
        std::vector<std::string> leftovers;
        while (const dirent* e = ::readdir(d)) {
            const size_t len = std::strlen(e->d_name);
            // Names shorter than 9 characters (a dot, a one-character output name, a dot and six
            // characters) cannot be temporaries.
            if (e->d_name[0] != '.' || len < 2 + kTemporaryTail + 1) continue;
            // ".NAME.XXXXXX": NAME is what lies between the first and the last dot.
            const std::string name(e->d_name, len);
            // The output name is cut out by length rather than by searching for dots, so an output
            // name that itself contains dots, such as "out.v2.jpg", is still found; isTemporaryOf
            // then checks the dots and the six-character tail.
            const std::string output = name.substr(1, len - 2 - kTemporaryTail);
            if (names.count(output) && isTemporaryOf(name, output)) leftovers.push_back(name);
        }
        // Names are gathered first and removed only once the listing is done, so entries are never
        // unlinked while readdir is still walking the folder.
        for (const std::string& name : leftovers) {
            struct stat st {};
            // The lstat-style check removes only a regular file, never a symlink or a folder whose
            // name matches; a file that is gone or fails to unlink is not counted.
            if (::fstatat(::dirfd(d), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
                ::unlinkat(::dirfd(d), name.c_str(), 0) == 0)
                ++removed;
        }
        ::closedir(d);
    }
    return removed;
}

} // namespace mw::cli
