/*
 * Builds the user-visible messages for files that cannot be opened or created, quoting the path
 * and appending the system's text for the errno value, and throws them as FileError.
 */
#include "imaging/status.h"

#include <cstring>

namespace mw {

namespace {
std::string fileMessage(const char* verb, const std::string& path, int err)
{
    return std::string(verb) + " \"" + path + "\". " + std::strerror(err);
}
} // namespace

std::string cannotOpenMessage(const std::string& path, int err)
{
    return fileMessage("Cannot open file", path, err);
}

void throwCannotOpen(const std::string& path, int err)
{
    throw FileError(cannotOpenMessage(path, err));
}

void throwCannotCreate(const std::string& path, int err)
{
    throw FileError(fileMessage("Cannot create file", path, err));
}

} // namespace mw
