#pragma once
// Photos read ahead on other threads: the window starts reading the photos it will open at
// start (the one named on the command line, the one remembered from last time) before it is
// shown, so the decoding of a large photo overlaps the window's own appearance instead of
// following it. Each is handed over once, to the open that asks for its path.
#include "workspace/photo_document.h"

#include <QString>

#include <future>
#include <optional>
#include <vector>

namespace mw {

class PhotoPrefetch {
public:
    PhotoPrefetch() = default;
    // Waits for reads still under way (at most one photo's decoding).
    ~PhotoPrefetch() = default;
    PhotoPrefetch(const PhotoPrefetch&) = delete;
    PhotoPrefetch& operator=(const PhotoPrefetch&) = delete;

    // Starts reading `path` unless it is empty or read already.
    void start(const QString& path);
    // The photo read for `path`, waiting for it if need be, or nullopt when none was started.
    // What the read threw (a file that cannot be opened) is thrown here.
    std::optional<DecodedPhoto> take(const QString& path);
    // The read under way for `path`, handed over without waiting for it (an open on another
    // thread waits there), or nullopt when none was started.
    std::optional<std::future<DecodedPhoto>> claim(const QString& path);
    // Drops what nobody took.
    void clear() { m_reads.clear(); }

private:
    struct Read {
        QString path;
        std::future<DecodedPhoto> photo;
    };
    std::vector<Read> m_reads;
};

} // namespace mw
