// The preview cache: a preview is found only under the key it was made for, every part of the
// key counting; the least recently used previews go when the budget is passed.
#include "compose/preview_cache.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Builds a key with every part set to a value that is not its default, so that each change below
// alters exactly one field of an otherwise equal key.
mw::PreviewKey baseKey()
{
    return mw::PreviewKey{7, QStringLiteral("/lib/150dpi/Wood/oak_thumb.png"), 1.0, mw::InsetOffsets{10, 12},
                          QSize(77, 57)};
}

// Each picture is a shared, read-only image; the byte count checks below expect the cache to
// charge 4 bytes per pixel, so a 10 x 10 picture counts as 400 bytes.
mw::PreviewPicture picture(int w, int h)
{
    return std::make_shared<const mw::Image>(w, h, true);
}

// Pairs a readable name, used as the test's name, with an edit that changes one field of a key.
struct KeyChange {
    const char* name;
    std::function<void(mw::PreviewKey&)> change;
};

class CacheKeyPart : public ::testing::TestWithParam<KeyChange> {};

// The cache is large enough that nothing is evicted; the changed key must miss, while the original
// key still finds the very same shared picture, compared by pointer.
TEST_P(CacheKeyPart, AnotherValueFindsNothing)
{
    mw::PreviewCache cache(1 << 20);
    const mw::PreviewPicture made = picture(4, 3);
    cache.insert(baseKey(), made);
    mw::PreviewKey other = baseKey();
    GetParam().change(other);
    EXPECT_FALSE(cache.find(other).has_value());
    ASSERT_TRUE(cache.find(baseKey()).has_value());
    EXPECT_EQ(*cache.find(baseKey()), made);
}

// One case for each part of the key; the name generator uses each case's name as it stands, so
// names must stay distinct and be valid test names.
INSTANTIATE_TEST_SUITE_P(
    EveryPart, CacheKeyPart,
    ::testing::Values(KeyChange{"photo", [](mw::PreviewKey& k) { k.photo = 8; }},
                      KeyChange{"frame", [](mw::PreviewKey& k) { k.framePath = "/lib/150dpi/Wood/ash_thumb.png"; }},
                      KeyChange{"scale", [](mw::PreviewKey& k) { k.scale = 0.75; }},
                      KeyChange{"insetLeft", [](mw::PreviewKey& k) { k.insets.left = 11; }},
                      KeyChange{"insetTop", [](mw::PreviewKey& k) { k.insets.top = 0; }},
                      KeyChange{"box", [](mw::PreviewKey& k) { k.box = QSize(154, 114); }}),
    [](const ::testing::TestParamInfo<KeyChange>& info) { return std::string(info.param.name); });

// The budget holds exactly three 400-byte pictures. Looking up keys[0] makes it the most recent,
// so the fourth insert evicts keys[1], the oldest one left untouched, and the total comes back to
// the budget exactly.
TEST(PreviewCache, LeastRecentlyUsedGoFirstPastTheBudget)
{
    const size_t one = size_t(10) * 10 * 4;
    mw::PreviewCache cache(3 * one);
    std::vector<mw::PreviewKey> keys;
    for (int i = 0; i < 4; ++i) {
        mw::PreviewKey k = baseKey();
        k.framePath += QString::number(i);
        keys.push_back(k);
    }
    cache.insert(keys[0], picture(10, 10));
    cache.insert(keys[1], picture(10, 10));
    cache.insert(keys[2], picture(10, 10));
    ASSERT_TRUE(cache.find(keys[0]).has_value());  // now the most recent
    cache.insert(keys[3], picture(10, 10));
    EXPECT_TRUE(cache.find(keys[0]).has_value());
    EXPECT_FALSE(cache.find(keys[1]).has_value());
    EXPECT_TRUE(cache.find(keys[2]).has_value());
    EXPECT_TRUE(cache.find(keys[3]).has_value());
    EXPECT_EQ(cache.byteCount(), 3 * one);
}

TEST(PreviewCache, ANewPhotoLetsTheOldOnesPreviewsGo)
{
    mw::PreviewCache cache(1 << 20);
    mw::PreviewKey old = baseKey(), current = baseKey();
    current.photo = old.photo + 1;
    cache.insert(old, picture(5, 5));
    cache.insert(current, picture(5, 5));
    // Every entry whose photo differs from the given one is dropped, leaving one 5 x 5 picture of
    // 100 bytes.
    cache.keepOnlyPhoto(current.photo);
    EXPECT_FALSE(cache.find(old).has_value());
    EXPECT_TRUE(cache.find(current).has_value());
    EXPECT_EQ(cache.byteCount(), size_t(5 * 5 * 4));
}

// A frame that cannot be tried on is remembered as such (a null picture), not tried again.
TEST(PreviewCache, RemembersAFrameWithoutPreview)
{
    mw::PreviewCache cache(1 << 20);
    cache.insert(baseKey(), nullptr);
    // A stored null is a hit, an optional holding nullptr, which is not the same as the empty
    // optional a miss returns.
    ASSERT_TRUE(cache.find(baseKey()).has_value());
    EXPECT_EQ(*cache.find(baseKey()), nullptr);
}

} // namespace
