#include "compose/piece_cache.h"

#include "compose/frame_assembly.h"
#include "framelib/frame_library.h"

#include <QFile>

#include <sys/stat.h>

namespace mw {

std::string FramePieceCache::keyOf(const QString& path, double scale) const
{
    // The file's size and modification time straight from stat(): no conversion to local time,
    // whose time-zone set-up is not safe from several threads at once.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        st = {};
    return path.toStdString() + '\n' + std::to_string(scale) + '\n' + std::to_string(st.st_size) + '\n' +
           std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec);
}

Result<std::shared_ptr<const Image>> FramePieceCache::piece(const QString& path, double scale,
                                                            const std::function<Result<Image>()>& load)
{
    const std::string key = keyOf(path, scale);
    {
        const std::lock_guard lock(m_mutex);
        if (const auto it = m_pieces.find(key); it != m_pieces.end())
            return it->second;
    }
    // Loaded outside the lock: two threads may both load a piece the first time, which costs
    // less than making every other piece wait for one.
    Result<Image> made = load();
    if (!made)
        return made.status();
    auto loaded = std::make_shared<const Image>(std::move(made).value());
    const std::lock_guard lock(m_mutex);
    const auto [it, added] = m_pieces.emplace(key, std::move(loaded));
    if (added)
        ++m_loads;
    return it->second;
}

namespace {

// The value remembered under `key`, made by `make` the first time (outside the lock: a look-up
// on disk must not hold up the other threads' cached answers).
template <class Map, class Make>
typename Map::mapped_type remembered(std::mutex& mutex, Map& map, const std::string& key, Make make)
{
    {
        const std::lock_guard lock(mutex);
        if (const auto it = map.find(key); it != map.end())
            return it->second;
    }
    typename Map::mapped_type value = make();
    const std::lock_guard lock(mutex);
    return map.emplace(key, std::move(value)).first->second;
}

} // namespace

QString FramePieceCache::piecePath(const QString& framePath, int k)
{
    return remembered(m_mutex, m_piecePaths, framePath.toStdString() + '\n' + std::to_string(k),
                      [&] { return mw::piecePath(framePath, k); });
}

InsetOffsets FramePieceCache::insetOffsets(const FrameLibrary& library, const QString& framePath)
{
    return remembered(m_mutex, m_insets, framePath.toStdString(),
                      [&] { return readInsetOffsets(library, folderOf(framePath), frameName(framePath)); });
}

Result<std::shared_ptr<const FrameComposer>> FramePieceCache::composer(const QString& framePath, double scale,
                                                                       int photoW, int photoH,
                                                                       const PreparedFrame& frame,
                                                                       const CanvasMargins& margins)
{
    // The pieces of `frame` came through piece(), which reads a replaced file again and counts
    // it: the count stands for the files as they are, without asking the disk once more.
    std::string key = std::to_string(photoW) + 'x' + std::to_string(photoH) + '\n' + std::to_string(margins.left) +
                      ' ' + std::to_string(margins.top) + ' ' + std::to_string(margins.right) + ' ' +
                      std::to_string(margins.bottom) + ' ' + std::to_string(margins.fill.r) + ' ' +
                      std::to_string(margins.fill.g) + ' ' + std::to_string(margins.fill.b) + ' ' +
                      std::to_string(margins.fill.a) + '\n' + framePath.toStdString() + '\n' + std::to_string(scale) +
                      '\n' + std::to_string(m_loads.load()) + '\n' + std::to_string(frame.insets.left) + ' ' +
                      std::to_string(frame.insets.top);
    {
        const std::lock_guard lock(m_mutex);
        for (const auto& [known, made] : m_composers)
            if (known == key)
                return made;
    }
    if (Status why = FrameComposer::check(photoW, photoH, frame.insets, frame.layout, margins); !why)
        return why;
    // Made outside the lock, like a piece.
    auto made = std::make_shared<const FrameComposer>(photoW, photoH, frame.insets, frame.layout, frame.pieces, margins);
    const std::lock_guard lock(m_mutex);
    if (m_composers.size() >= kComposers)
        m_composers.erase(m_composers.begin());
    m_composers.emplace_back(std::move(key), made);
    return Result<std::shared_ptr<const FrameComposer>>(std::move(made));
}

size_t FramePieceCache::size() const
{
    const std::lock_guard lock(m_mutex);
    return m_pieces.size();
}

} // namespace mw
