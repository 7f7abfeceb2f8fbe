#pragma once
// Frame pieces read and scaled once for many framings of the same frame (a batch of photos):
// each piece file is decoded and scaled once per scale instead of once per photo. A piece is
// known by its path, scale, size and modification time, so a file replaced on disk is read
// again. Safe to use from several framing threads at once.
//
// The frame's files are found (without regard to case) and its group's inset offsets read once
// for all framings through the cache: a batch sees the library as it was at its first photo.
// The frame shaded and fitted to a photo size (the composer) is kept for a few sizes, so the
// photos of one size share it.
#include "compose/mitrebox.h"
#include "framelib/inset_offsets.h"
#include "framelib/layered_library.h"
#include "imaging/image.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mw {

class FrameComposer;
struct PreparedFrame;

class FramePieceCache {
public:
    // The scaled piece at `path`, made by `load` when it is not cached yet. A failure of `load`
    // (returned or thrown) goes to the caller and is not remembered.
    Result<std::shared_ptr<const Image>> piece(const QString& path, double scale,
                                               const std::function<Result<Image>()>& load);

    size_t size() const;

    // piecePath() and readInsetOffsets() of the frame file, remembered after the first call.
    QString piecePath(const QString& framePath, int k);
    // A cache serves one library: the offsets are remembered by frame path alone.
    InsetOffsets insetOffsets(const FrameLibrary& library, const QString& framePath);

    // The composer of `frame` (prepared from framePath at scale) for photos of photoW x photoH
    // inside `margins`: made for the first such photo, then shared. A piece file replaced on
    // disk gives a new one. Fails as FrameComposer::check() does. Only for pieces in sRGB, not
    // converted into a photo's colour space.
    Result<std::shared_ptr<const FrameComposer>> composer(const QString& framePath, double scale, int photoW,
                                                          int photoH, const PreparedFrame& frame,
                                                          const CanvasMargins& margins);

private:
    std::string keyOf(const QString& path, double scale) const;

    mutable std::mutex m_mutex;
    std::atomic<size_t> m_loads{0};  // pieces read so far
    std::unordered_map<std::string, std::shared_ptr<const Image>> m_pieces;
    std::unordered_map<std::string, QString> m_piecePaths;    // frame path + "\n" + k -> piece path
    std::unordered_map<std::string, InsetOffsets> m_insets;  // frame path -> its offsets at 100 %
    static constexpr size_t kComposers = 4;  // photo sizes; a batch rarely has more
    std::vector<std::pair<std::string, std::shared_ptr<const FrameComposer>>> m_composers;  // newest last
};

} // namespace mw
