#pragma once
// A file written under a temporary name beside its target and renamed over the target only
// when commit() succeeds: a failed or abandoned write never destroys an existing file and
// leaves no partial one behind.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace mw {

class AtomicFileWriter {
public:
    // Creates the temporary file; throws FileError ("Cannot create file ...") when it cannot.
    explicit AtomicFileWriter(const std::string& path);
    // Removes the temporary file unless it was committed.
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Appends bytes; false when the system refuses them (the reason is kept for commit()).
    // Never throws, so encoders may call it from their C callbacks.
    bool write(const uint8_t* data, size_t size) noexcept;
    // Throws FileError when a write failed.
    void throwIfFailed() const;
    // Gives the file the permissions an existing target had (or the usual ones) and renames
    // it over the target. Throws FileError with the first write error or the rename's.
    void commit();
    // commit(), with the bytes on the disk before the rename and the rename on the disk
    // before it returns: a power cut leaves the old file or the new one, never an empty one.
    void commitDurably();

private:
    void finish(bool durable);

    std::string m_path;
    std::string m_temporary;
    int m_fd = -1;
    int m_error = 0;
    bool m_committed = false;
};

// The process's file mode creation mask, read once without changing it: the mask belongs to
// every thread, and setting it even for a moment gives files made meanwhile the wrong mode.
unsigned processUmask();

// Replaces a small file the program keeps (settings, options, a group's settings.ini) whole
// and durably, as commitDurably() does. Throws FileError ("Cannot create file ...").
void replaceFileDurably(const std::string& path, std::span<const uint8_t> bytes);

} // namespace mw
