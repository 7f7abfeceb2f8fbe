#pragma once
// The previews already made, kept by everything a preview depends on: the photo, the frame,
// the scale, the frame's inset offsets and the size it was made for. Least recently used
// previews go first when the pictures kept pass the memory budget.
#include "framelib/inset_offsets.h"
#include "imaging/image.h"

#include <QSize>
#include <QString>

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

namespace mw {

// A preview, shared between the cache and the cells; null for none.
using PreviewPicture = std::shared_ptr<const Image>;

struct PreviewKey {
    uint64_t photo = 0;  // a number the caller gives each photo (a crop is another photo)
    QString framePath;
    double scale = 1.0;
    InsetOffsets insets;  // as stored, at 100 %
    QSize box;            // device pixels
    uint64_t mat = 0;     // a number the caller gives each mat choice (0: none)

    auto tied() const
    {
        return std::tuple(photo, framePath, scale, insets.left, insets.top, box.width(), box.height(), mat);
    }
    friend bool operator<(const PreviewKey& a, const PreviewKey& b) { return a.tied() < b.tied(); }
    friend bool operator==(const PreviewKey& a, const PreviewKey& b) { return a.tied() == b.tied(); }
};

class PreviewCache {
public:
    explicit PreviewCache(size_t budgetBytes) : m_budget(budgetBytes) {}

    // The preview made for exactly this key; a null picture stands for a frame that could not
    // be tried on (a missing piece), so it is not attempted again and again.
    std::optional<PreviewPicture> find(const PreviewKey& key);
    void insert(const PreviewKey& key, PreviewPicture preview);
    // Drops every preview of other photos than `photo`.
    void keepOnlyPhoto(uint64_t photo);
    void clear();

    size_t byteCount() const { return m_bytes; }
    size_t size() const { return m_entries.size(); }

private:
    struct Entry {
        PreviewPicture preview;
        std::list<PreviewKey>::iterator use;
    };
    void evict();

    size_t m_budget;
    size_t m_bytes = 0;
    std::map<PreviewKey, Entry> m_entries;
    std::list<PreviewKey> m_uses;  // most recent first
};

} // namespace mw
