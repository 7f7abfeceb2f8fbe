// The keys that output planning compares: taken from a folder's listing, they must be the keys
// that asking the file system name by name gives, for every kind of entry.
#include "compose/batch/file_keys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class FileKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("mw_file_keys_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "sub");
        std::ofstream(dir / "photo.png") << "a";
        std::ofstream(dir / "other.png") << "b";
        std::ofstream(dir / "sub" / "inner.png") << "c";
        fs::create_hard_link(dir / "photo.png", dir / "hard.png");
        fs::create_symlink(dir / "photo.png", dir / "soft.png");
        fs::create_symlink(dir / "gone.png", dir / "dangling.png");
        fs::create_directory_symlink(dir / "sub", dir / "link");
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(FileKeysTest, AListedFolderGivesTheKeysOfLookUps) {
    const std::string d = dir.string();
    const std::vector<std::string> paths = {
        d + "/photo.png",     d + "/hard.png",         d + "/soft.png",       d + "/dangling.png",
        d + "/missing.png",   d + "/sub",              d + "/./photo.png",    d + "//photo.png",
        d + "/sub/inner.png", d + "/link/inner.png",   d + "/link/new.png",   d + "/sub/new.png",
        d + "/sub/../other.png", d + "/nofolder/x.png", d + "/photo.png/x.png", d + "/",
        d + "/sub/.",         d + "/..",
    };
    // Enough names asked for that every folder is listed rather than asked name by name.
    for (bool listed : {false, true}) {
        SCOPED_TRACE(listed ? "listed" : "asked name by name");
        mw::FileKeys keys;
        for (const std::string& p : paths)
            for (int i = 0; i < (listed ? 1000 : 1); ++i) keys.expect(p);
        for (const std::string& p : paths) {
            mw::FileKeys lookUp;
            EXPECT_EQ(keys.keyOfListed(p), lookUp.key(p)) << p;
        }
    }
    // What the keys must tell apart and bring together.
    mw::FileKeys keys;
    EXPECT_EQ(keys.key(d + "/photo.png"), keys.key(d + "/hard.png"));
    EXPECT_EQ(keys.key(d + "/photo.png"), keys.key(d + "/soft.png"));
    EXPECT_NE(keys.key(d + "/photo.png"), keys.key(d + "/other.png"));
    EXPECT_EQ(keys.key(d + "/sub/new.png"), keys.key(d + "/link/new.png"));
    EXPECT_NE(keys.key(d + "/sub/new.png"), keys.key(d + "/sub/old.png"));
}

} // namespace
