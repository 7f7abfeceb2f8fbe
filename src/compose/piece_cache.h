#pragma once
// Frame pieces read and scaled once for many framings of the same frame (a batch of photos):
// each piece file is decoded and scaled once per scale instead of once per photo. A piece is
// known by its path, scale, size and modification time, so a file replaced on disk is read
// again. Safe to use from several framing threads at once.
#include "imaging/image.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace mw {

class FramePieceCache {
public:
    // The scaled piece at `path`, made by `load` when it is not cached yet. A failure of `load`
    // (returned or thrown) goes to the caller and is not remembered.
    Result<std::shared_ptr<const Image>> piece(const QString& path, double scale,
                                               const std::function<Result<Image>()>& load);

    size_t size() const;

private:
    std::string keyOf(const QString& path, double scale) const;

    mutable std::mutex m_mutex;
    std::unordered_map<std::string, std::shared_ptr<const Image>> m_pieces;
};

} // namespace mw
