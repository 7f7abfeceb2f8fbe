#pragma once
// A tiny frame library and photos made on the spot, in a fresh temporary folder per test.
#include "imaging/image.h"
#include "imaging/image_io.h"
#include "support/frame_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <cstdio>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace mwtest {

namespace fs = std::filesystem;

inline const mw::Rgba kFrameBlue{20, 40, 200, 255};
inline const mw::Rgba kPhotoRed{200, 60, 60, 255};

struct ToolRun {
    int status = -1;
    std::string output;  // stdout and stderr together
};

inline std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a program through the shell; `prefix` runs first (limits, environment), `input` is stdin.
inline ToolRun runProgram(const std::string& exe, const std::vector<std::string>& args,
                          const std::string& prefix = "", const std::string& input = "/dev/null") {
    std::string cmd = prefix + "exec " + shellQuote(exe);
    for (const auto& a : args) cmd += " " + shellQuote(a);
    cmd += " 2>&1 <" + shellQuote(input);
    ToolRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

inline void writeOrFail(const fs::path& p, const mw::Image& img) {
    const mw::Status st = mw::writeImage(p.string(), img);
    ASSERT_TRUE(st.isOk()) << p << ": " << st.reason();
}

// <dir>/frames/150dpi/Tiny/box_thumb.jpg with 10 x 10 opaque blue pieces, so a 100 x 80 photo
// takes whole tiles at 100 % and 50 % and the fitted frame is not resampled.
class CliFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        dir = fs::temp_directory_path() / ("mw_cli_" + name + "_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        group = dir / "frames" / "150dpi" / "Tiny";
        const mw::Status st = writeSolidFrame(group, "box", kFrameBlue);
        ASSERT_TRUE(st.isOk()) << st.reason();
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path photo(const std::string& name, int w = 100, int h = 80) {
        const fs::path p = dir / name;
        writeOrFail(p, mw::Image(w, h, false, kPhotoRed));
        return p;
    }
    fs::path garbage(const std::string& name) {
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << "this is not a picture";
        return p;
    }
    std::string library() const { return (dir / "frames").string(); }

    fs::path dir;
    fs::path group;
};

} // namespace mwtest
