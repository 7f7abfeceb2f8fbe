#pragma once
// One key per file for the batch's output planning: device and inode for a file that exists
// (hard links, "./" and symlinks included), otherwise the normalised absolute path. Two paths
// with the same key name the same file.
#include <filesystem>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace mw {

class FileKeys {
public:
    // Asks the file system about this one path (stat).
    std::string key(const std::string& path);

    // Tells that keyOfListed() will be asked for this path: a folder is listed only when
    // enough of its names are asked for to pay for reading all of them.
    void expect(const std::string& path);

    // Same key, taken from one listing of the path's folder (read once per folder) instead of
    // a look-up per name: a missing name costs a directory search on a large folder, and even
    // a found one a path walk. Only a regular file that is no mount point takes its inode from
    // the listing; symlinks and the rest are asked for. Folders whose listing could disagree
    // with a look-up (names matched without regard to case, unknown file systems, unreadable
    // folders) or that hold far more names than are asked for are asked name by name.
    std::string keyOfListed(const std::string& path);

private:
    struct Entry {
        unsigned long inode = 0;
        bool regularFile = false;
    };
    struct Listing {
        bool answers = false;  // false: ask the file system name by name
        unsigned long device = 0;
        std::unordered_map<std::string, Entry> entries;
    };
    const Listing& listing(const std::string& folder);
    std::string missingKey(const std::string& path);
    // Names in `folder` (canonical) that something is mounted on.
    std::unordered_set<std::string> mountedNamesIn(const std::string& folder);

    // The folder asked last, which a batch's photos and outputs mostly share.
    std::string m_lastFolder;
    const Listing* m_lastListing = nullptr;
    const std::pair<const std::string, std::string>* m_lastCanonical = nullptr;

    bool m_mountsRead = false;
    bool m_mountsKnown = false;
    std::unordered_set<std::string> m_mountPoints;  // canonical paths

    std::unordered_map<std::string, std::string> m_folders;  // folder as given -> canonical
    std::unordered_map<std::string, Listing> m_listings;     // folder as given -> its names
    std::unordered_map<std::string, size_t> m_expected;      // folder as given -> names to ask
    std::string m_lastExpectedFolder;
    size_t* m_lastExpected = nullptr;
};

} // namespace mw
