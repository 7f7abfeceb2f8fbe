/*
 * Reads how much memory the kernel says it can give without swapping, and turns a need larger than
 * that into a refusal worded for the user. When the figure cannot be read, every need passes.
 */
#include "workspace/memory_check.h"

#include <cstdio>
#include <cstring>

namespace mw {

std::optional<uint64_t> availableMemory()
{
    FILE* f = std::fopen("/proc/meminfo", "r");
    if (!f)
        return std::nullopt;
    std::optional<uint64_t> found;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        unsigned long long kib = 0;
        // MemAvailable is given in KiB, and the 13 characters compared are the label itself, so
        // sscanf starts at the number.
        if (std::strncmp(line, "MemAvailable:", 13) == 0 && std::sscanf(line + 13, "%llu", &kib) == 1) {
            found = uint64_t(kib) * 1024;
            break;
        }
    }
    std::fclose(f);
    return found;
}

Status checkMemoryFits(uint64_t needed, std::optional<uint64_t> available, const std::string& what)
{
    if (!available || needed <= *available)
        return Status::ok();
    // Rounds up to whole MiB: 1 byte gives "1" and 1048577 bytes gives "2", so a need just over a
    // megabyte never reads as 1 MB.
    auto megabytes = [](uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20); };
    return Status::fail("There is not enough memory for " + what + ": it needs about " + megabytes(needed) +
                        " MB and " + megabytes(*available) +
                        " MB are free. Close other programs, or choose a smaller photo, print size or scale.");
}

} // namespace mw
