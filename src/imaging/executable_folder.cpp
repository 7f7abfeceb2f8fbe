/*
 * Returns the running executable's folder from the /proc/self/exe link, or "./" when the link
 * cannot be read.
 */
#include "imaging/executable_folder.h"

#include <unistd.h>

#include <climits>

namespace mw {

std::string executableFolder()
{
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return "./";
    const std::string exe(path, size_t(n));
    return exe.substr(0, exe.rfind('/') + 1);
}

} // namespace mw
