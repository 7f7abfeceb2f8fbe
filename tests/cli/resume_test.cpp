// A batch killed at any moment and run again with --skip-existing ends as one whole run would:
// every output once and whole, no temporary file left, a report for every photo.
#include "fixture.h"
#include "spawn.h"

#include "cli/json_report.h"
#include "cli/output_check.h"
#include "imaging/image_io.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <thread>

namespace {

using mwtest::fs::path;

class Resume : public mwtest::CliFixture {
protected:
    // Photos of two kinds, so both the row-by-row JPEG path and the whole-picture path write.
    std::vector<std::string> makePhotos(int count) {
        std::vector<std::string> photos;
        mwtest::fs::create_directories(dir / "photos");
        for (int i = 0; i < count; ++i) {
            mw::Image img(640 + 8 * (i % 5), 480, false);
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    img.setPixel(x, y, mw::Rgba{uint8_t(x * 3 + i), uint8_t(y * 5), uint8_t((x ^ y) + i * 7), 255});
            const path p = dir / "photos" / ("p" + std::to_string(i) + (i % 3 == 2 ? ".png" : ".jpg"));
            mwtest::writeOrFail(p, img);
            photos.push_back(p.string());
        }
        return photos;
    }
    std::vector<std::string> args(const std::vector<std::string>& photos, const path& out) {
        std::vector<std::string> a = {"--library", library(), "--frame", "Tiny/box", "-j",  "2",
                                      "--skip-existing", "--report", "json", "-o", out.string()};
        a.insert(a.end(), photos.begin(), photos.end());
        return a;
    }
};

bool isReportLine(const std::string& line) {
    return (line.rfind("{\"input\":", 0) == 0 || line.rfind("{\"summary\":", 0) == 0) && !line.empty() &&
           line.back() == '}';
}

TEST_F(Resume, KilledAtSeveralMomentsThenRunAgain) {
    const int count = 24;
    const std::vector<std::string> photos = makePhotos(count);
    const path out = dir / "out";
    // Killed before the first photo is done, then after a few, then late: each run takes up
    // what the ones before left, as a pre-empted job does.
    int temporariesSeen = 0;
    for (const int linesBeforeKill : {0, 3, 9, 17}) {
        SCOPED_TRACE("killed after " + std::to_string(linesBeforeKill) + " report lines");
        mwtest::Child tool(MW_CLI_EXE, args(photos, out), (dir / "err.txt").string());
        ASSERT_TRUE(tool.started());
        std::string line;
        for (int n = 0; n < linesBeforeKill && tool.readLine(line); ++n)
            EXPECT_TRUE(isReportLine(line)) << line;
        if (linesBeforeKill == 0) std::this_thread::sleep_for(std::chrono::milliseconds(30));
        tool.kill();
        // Lines written before the kill are whole; a run killed early has no summary.
        const std::string rest = tool.rest();
        size_t start = 0;
        for (size_t nl; (nl = rest.find('\n', start)) != std::string::npos; start = nl + 1)
            EXPECT_TRUE(isReportLine(rest.substr(start, nl - start))) << rest;
        EXPECT_EQ(start, rest.size()) << "a line cut short: " << rest.substr(start);
        tool.wait();
        // Whatever carries an output's name is a whole picture; the rest are our temporaries.
        if (mwtest::fs::exists(out))
            for (const auto& e : mwtest::fs::directory_iterator(out)) {
                const std::string name = e.path().filename().string();
                if (name[0] == '.') {
                    ++temporariesSeen;
                    continue;
                }
                EXPECT_TRUE(mw::cli::outputIsWhole(e.path().string())) << name;
            }
    }
    mwtest::Child last(MW_CLI_EXE, args(photos, out), (dir / "err.txt").string());
    std::vector<std::string> lines;
    for (std::string line; last.readLine(line);) lines.push_back(line);
    ASSERT_EQ(last.wait(), 0) << mw::readFileBytes((dir / "err.txt").string()).size();
    ASSERT_EQ(int(lines.size()), count + 1);
    int written = 0, skipped = 0;
    std::set<std::string> reported;
    for (int i = 0; i < count; ++i) {
        EXPECT_TRUE(isReportLine(lines[i])) << lines[i];
        written += lines[i].find("\"status\":\"written\"") != std::string::npos;
        skipped += lines[i].find("\"status\":\"skipped\"") != std::string::npos;
        reported.insert(lines[i].substr(0, lines[i].find(",\"output\"")));
    }
    EXPECT_EQ(int(reported.size()), count);
    EXPECT_EQ(written + skipped, count);
    EXPECT_GT(skipped, 0) << "the killed runs finished some photos";
    EXPECT_EQ(lines.back().rfind("{\"summary\":{\"written\":" + std::to_string(written) + ",\"skipped\":" +
                                     std::to_string(skipped) + ",\"failed\":0,\"seconds\":",
                                 0),
              0u)
        << lines.back();
    std::set<std::string> names;
    for (const auto& e : mwtest::fs::directory_iterator(out)) names.insert(e.path().filename().string());
    EXPECT_EQ(int(names.size()), count) << "one output per photo and nothing else";
    for (int i = 0; i < count; ++i) {
        const path o = out / ("p" + std::to_string(i) + "_framed.jpg");
        mw::Image img;
        ASSERT_TRUE(mw::readImage(o.string(), img).isOk()) << o;
        EXPECT_EQ(img.width(), 640 + 8 * (i % 5));
        EXPECT_EQ(img.height(), 480);
    }
    // Not asserted (it depends on timing), but tells whether a kill landed mid-write.
    std::printf("temporary files found after the kills: %d\n", temporariesSeen);
}

// What --skip-existing makes again, and which leftovers the next run takes away.
TEST_F(Resume, BrokenOutputsAreMadeAgainAndOnlyOurTemporariesGo) {
    const std::vector<std::string> photos = makePhotos(6);
    const path out = dir / "out";
    mwtest::Child first(MW_CLI_EXE, args(photos, out), (dir / "err.txt").string());
    first.rest();
    ASSERT_EQ(first.wait(), 0);
    const auto whole = mw::readFileBytes((out / "p0_framed.jpg").string());
    struct Damage {
        const char* output;
        const char* what;
        bool remade;
    };
    const Damage damages[] = {{"p0_framed.jpg", "untouched", false},
                              {"p1_framed.jpg", "empty", true},
                              {"p3_framed.jpg", "cut in half", true},
                              {"p4_framed.jpg", "zeros at the end (data lost in a power cut)", true},
                              {"p5_framed.jpg", "removed", true}};
    for (const Damage& d : damages) {
        const path o = out / d.output;
        std::vector<uint8_t> bytes = mw::readFileBytes(o.string());
        const std::string what = d.what;
        if (what == "empty") bytes.clear();
        if (what == "cut in half") bytes.resize(bytes.size() / 2);
        if (what.rfind("zeros", 0) == 0) std::fill(bytes.end() - 300, bytes.end(), 0);
        if (what == "removed") mwtest::fs::remove(o);
        else if (what != "untouched") mw::writeFileAtomically(o.string(), bytes);
    }
    const std::vector<std::pair<std::string, bool>> others = {
        {".p2_framed.jpg.Ab12Cd", true},    // ours, from a killed run
        {".p3_framed.jpg.zzzzzz", true},    // ours
        {".p2_framed.jpg.Ab12C", false},    // one letter short of our pattern
        {".p2_framed.jpg.Ab12C-", false},   // not what mkstemp fills in
        {".q9_framed.jpg.Ab12Cd", false},   // the temporary of an output not in this run
        {"p2_framed.jpg.Ab12Cd", false},    // no leading dot
        {"notes.txt", false}};
    for (const auto& [name, ours] : others) std::ofstream(out / name) << "partial";
    mwtest::Child again(MW_CLI_EXE, args(photos, out), (dir / "err.txt").string());
    const std::string report = again.rest();
    ASSERT_EQ(again.wait(), 0) << report;
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        const path o = out / d.output;
        const size_t at = report.find(mw::cli::jsonString(o.string()));
        ASSERT_NE(at, std::string::npos) << report;
        const std::string line = report.substr(at, report.find('\n', at) - at);
        EXPECT_NE(line.find(d.remade ? "\"status\":\"written\"" : "\"status\":\"skipped\""), std::string::npos)
            << line;
        EXPECT_TRUE(mw::cli::outputIsWhole(o.string()));
    }
    EXPECT_EQ(mw::readFileBytes((out / "p0_framed.jpg").string()), whole);
    for (const auto& [name, ours] : others) EXPECT_EQ(mwtest::fs::exists(out / name), !ours) << name;
    EXPECT_NE(report.find("{\"summary\":{\"written\":4,\"skipped\":2,\"failed\":0,"), std::string::npos) << report;
}

TEST_F(Resume, WholeMeansTheFormatsEndIsThere) {
    const mw::Image img(40, 30, false, mwtest::kPhotoRed);
    // JPEG and PNG end with a marker; other formats are whole when they decode, which a tail
    // of zeros in a BMP does not prevent.
    for (const char* ext : {"jpg", "png", "tif", "bmp"}) {
        SCOPED_TRACE(ext);
        const bool marked = ext == std::string("jpg") || ext == std::string("png");
        const path p = dir / (std::string("w.") + ext);
        mwtest::writeOrFail(p, img);
        const std::vector<uint8_t> bytes = mw::readFileBytes(p.string());
        EXPECT_TRUE(mw::cli::outputIsWhole(p.string()));
        struct Cut {
            const char* what;
            std::vector<uint8_t> bytes;
        };
        std::vector<uint8_t> zeroed = bytes;
        std::fill(zeroed.begin() + zeroed.size() / 2, zeroed.end(), 0);
        std::vector<uint8_t> headless = bytes;
        std::fill(headless.begin(), headless.begin() + 16, 0);
        const Cut cuts[] = {{"empty", {}},
                            {"cut short", std::vector<uint8_t>(bytes.begin(), bytes.end() - 5)},
                            {"zeros from the middle", zeroed},
                            {"zeros at the start", headless}};
        for (const Cut& c : cuts) {
            if (!marked && c.what == std::string("zeros from the middle")) continue;
            mw::writeFileAtomically(p.string(), c.bytes);
            EXPECT_FALSE(mw::cli::outputIsWhole(p.string())) << c.what;
        }
    }
    EXPECT_FALSE(mw::cli::outputIsWhole((dir / "missing.jpg").string()));
    mwtest::fs::create_directories(dir / "folder.jpg");
    EXPECT_FALSE(mw::cli::outputIsWhole((dir / "folder.jpg").string()));
}

} // namespace
