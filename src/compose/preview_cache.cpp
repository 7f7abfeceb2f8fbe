/*
 * Keeps previews in a map by key, each entry holding its place in a use list ordered most recent
 * first. The bytes of every stored picture are summed in m_bytes. find and insert move a key to
 * the front, and evict drops keys from the back.
 */
#include "compose/preview_cache.h"

namespace mw {

namespace {
size_t bytesOf(const PreviewPicture& p)
{
    // A null picture, marking a failed try-on, counts as 0 bytes.
    return p ? p->byteCount() : 0;
}
} // namespace

std::optional<PreviewPicture> PreviewCache::find(const PreviewKey& key)
{
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return std::nullopt;
    // splice moves the key to the front without invalidating the iterators that other entries
    // keep.
    m_uses.splice(m_uses.begin(), m_uses, it->second.use);
    return it->second.preview;
}

void PreviewCache::insert(const PreviewKey& key, PreviewPicture preview)
{
    auto it = m_entries.find(key);
    if (it != m_entries.end()) {
        // Re-inserting a key first removes the old entry and its bytes, so nothing is counted
        // twice.
        m_bytes -= bytesOf(it->second.preview);
        m_uses.erase(it->second.use);
        m_entries.erase(it);
    }
    m_uses.push_front(key);
    m_bytes += bytesOf(preview);
    m_entries.emplace(key, Entry{std::move(preview), m_uses.begin()});
    evict();
}

void PreviewCache::keepOnlyPhoto(uint64_t photo)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->first.photo == photo) {
            ++it;
            continue;
        }
        m_bytes -= bytesOf(it->second.preview);
        m_uses.erase(it->second.use);
        it = m_entries.erase(it);
    }
}

void PreviewCache::clear()
{
    m_entries.clear();
    m_uses.clear();
    m_bytes = 0;
}

void PreviewCache::evict()
{
    // The newest entry is never dropped, even when it alone exceeds the budget.
    while (m_bytes > m_budget && m_uses.size() > 1) {
        auto it = m_entries.find(m_uses.back());
        m_bytes -= bytesOf(it->second.preview);
        m_entries.erase(it);
        m_uses.pop_back();
    }
}

} // namespace mw
