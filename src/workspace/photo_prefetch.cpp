/*
 * Keeps at most one pending read per path, each an asynchronous decodePhoto, and hands each one
 * out once. claim removes the future from the list, and take is claim followed by waiting on its
 * result.
 */
#include "workspace/photo_prefetch.h"

#include <algorithm>
#include <system_error>

namespace mw {

void PhotoPrefetch::start(const QString& path)
{
    if (path.isEmpty())
        return;
    // A path already being read is not started a second time.
    if (std::any_of(m_reads.begin(), m_reads.end(), [&](const Read& r) { return r.path == path; }))
        return;
    try {
        // std::launch::async demands a new thread; when one cannot be made, std::system_error is
        // thrown and caught below.
        m_reads.push_back(Read{path, std::async(std::launch::async, [path] { return PhotoDocument::decodePhoto(path); })});
    } catch (const std::system_error&) {
        // No thread to spare: the open reads the photo itself.
    }
}

std::optional<DecodedPhoto> PhotoPrefetch::take(const QString& path)
{
    std::optional<std::future<DecodedPhoto>> read = claim(path);
    if (!read)
        return std::nullopt;
    return read->get();
}

std::optional<std::future<DecodedPhoto>> PhotoPrefetch::claim(const QString& path)
{
    const auto it = std::find_if(m_reads.begin(), m_reads.end(), [&](const Read& r) { return r.path == path; });
    if (it == m_reads.end())
        return std::nullopt;
    std::future<DecodedPhoto> photo = std::move(it->photo);
    m_reads.erase(it);
    return photo;
}

} // namespace mw
