#include "imaging/atomic_file.h"

#include "imaging/status.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mw {

AtomicFileWriter::AtomicFileWriter(const std::string& path) : m_path(path)
{
    const size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    m_temporary = dir + "." + base + ".XXXXXX";
    m_fd = ::mkostemp(m_temporary.data(), O_CLOEXEC);
    if (m_fd < 0)
        throwCannotCreate(path, errno);
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_committed)
        ::unlink(m_temporary.c_str());
}

bool AtomicFileWriter::write(const uint8_t* data, size_t size) noexcept
{
    if (m_error != 0 || m_fd < 0)
        return false;
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            m_error = errno;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

void AtomicFileWriter::throwIfFailed() const
{
    if (m_error != 0)
        throwCannotCreate(m_path, m_error);
}

void AtomicFileWriter::commit()
{
    finish(false);
}

void AtomicFileWriter::commitDurably()
{
    finish(true);
}

void AtomicFileWriter::finish(bool durable)
{
    if (m_committed)
        return;
    throwIfFailed();
    // Keep the permissions an existing file had; a new file gets the usual 0666 & ~umask.
    struct stat old {};
    if (::stat(m_path.c_str(), &old) == 0)
        ::fchmod(m_fd, old.st_mode & 07777);
    else
        ::fchmod(m_fd, 0666 & ~mode_t(processUmask()));
    const int fd = m_fd;
    m_fd = -1;
    if (durable && ::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        throwCannotCreate(m_path, err);
    }
    if (::close(fd) != 0)
        throwCannotCreate(m_path, errno);
    if (::rename(m_temporary.c_str(), m_path.c_str()) != 0)
        throwCannotCreate(m_path, errno);
    m_committed = true;
    if (durable) {
        // The rename lives in the folder: it is only kept once the folder is on the disk.
        const size_t slash = m_path.find_last_of('/');
        const std::string dir = slash == std::string::npos ? std::string(".")
                                : slash == 0               ? std::string("/")
                                                           : m_path.substr(0, slash);
        const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            const int synced = ::fsync(dirFd);
            const int err = errno;
            ::close(dirFd);
            // Some file systems cannot sync a folder; the file itself is whole either way.
            if (synced != 0 && err != EINVAL && err != EROFS)
                throwCannotCreate(m_path, err);
        }
    }
}

unsigned processUmask()
{
    static const unsigned mask = [] {
        // Linux shows the mask in /proc/self/status; reading it changes nothing.
        if (FILE* f = std::fopen("/proc/self/status", "re")) {
            char line[256];
            unsigned value = 0;
            bool found = false;
            while (!found && std::fgets(line, sizeof line, f))
                found = std::sscanf(line, "Umask: %o", &value) == 1;
            std::fclose(f);
            if (found)
                return value & 0777u;
        }
        // Without /proc, the strictest mask: a wrong guess then only keeps a file private.
        return 077u;
    }();
    return mask;
}

void replaceFileDurably(const std::string& path, std::span<const uint8_t> bytes)
{
    AtomicFileWriter file(path);
    file.write(bytes.data(), bytes.size());
    file.commitDurably();
}

} // namespace mw
