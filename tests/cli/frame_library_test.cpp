// The starter library the build draws beside the executables: layout, sizes, seamless edge
// tiles, the see-through inner lip, inset offsets per DPI set, and the sample photo.
// The library is also what a first-time user browses, so it is held to a size: at least 24
// frames in 6 groups.
#include "framelib/frame_library.h"
#include "framelib/inset_offsets.h"
#include "imaging/image_io.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// The folder name from the build ends in a slash here so that a DPI folder name such as "150dpi"
// can be appended directly.
const std::string kRoot = std::string(MW_FRAMES_DIR) + "/";

// A failed read is only a non-fatal expectation, so the test goes on with whatever `img` holds and
// the size checks that follow report the rest.
mw::Image load(const std::string& path) {
    mw::Image img;
    const mw::Status st = mw::readImage(path, img);
    EXPECT_TRUE(st.isOk()) << path << ": " << st.reason();
    return img;
}

struct FrameRef {
    std::string group, thumb;
};

// Collects every frame of one DPI set as group name plus thumbnail path, in the order that
// listGroups and listFrames return them; the twice-the-size test pairs the two DPI sets by this
// order.
std::vector<FrameRef> framesOf(const char* dpi) {
    std::vector<FrameRef> out;
    for (const QString& g : mw::listGroups(QString::fromStdString(kRoot), dpi))
        for (const QString& t : mw::listFrames(QString::fromStdString(kRoot) + dpi + "/" + g + "/"))
            out.push_back({g.toStdString(), t.toStdString()});
    return out;
}

// Goes from a thumbnail path to its frame file, then to that frame's piece number `k`.
std::string piece(const std::string& thumb, int k) {
    return mw::piecePath(mw::frameFilePath(QString::fromStdString(thumb)), k).toStdString();
}

// Mean absolute colour difference between two columns (or rows) of an image.
double lineDiff(const mw::Image& img, bool columns, int a, int b) {
    // The compared lines run across the image, so a column has `height()` pixels and a row has
    // `width()` pixels.
    const int n = columns ? img.height() : img.width();
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const mw::Rgba p = columns ? img.pixel(a, i) : img.pixel(i, a);
        const mw::Rgba q = columns ? img.pixel(b, i) : img.pixel(i, b);
        // Each pixel adds the sum of its four channel differences, so one pixel contributes
        // between 0 and 1020.
        sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) + std::abs(p.a - q.a);
    }
    return sum / n;
}

TEST(StarterLibrary, GroupsFramesPiecesAndThumbnails) {
    for (const char* dpi : {"150dpi", "300dpi"}) {
        SCOPED_TRACE(dpi);
        EXPECT_GE(mw::listGroups(QString::fromStdString(kRoot), dpi).size(), 6);
        const auto frames = framesOf(dpi);
        EXPECT_GE(frames.size(), 24u);
        for (const FrameRef& f : frames) {
            SCOPED_TRACE(f.thumb);
            const mw::Image thumb = load(f.thumb);
            // Only the width has a lower bound; the height is only capped at 85.
            EXPECT_LE(thumb.width(), 85);
            EXPECT_LE(thumb.height(), 85);
            EXPECT_GE(thumb.width(), 60);
            std::map<int, mw::Image> p;
            for (int k : mw::kPieceNumbers) {
                p[k] = load(piece(f.thumb, k));
                EXPECT_TRUE(p[k].hasAlpha()) << k;
                int opaque = 0;
                for (int y = 0; y < p[k].height(); ++y)
                    for (int x = 0; x < p[k].width(); ++x) opaque += p[k].pixel(x, y).a == 255;
                // "Mostly" means strictly more than half: a 10 x 10 piece needs at least 51 fully
                // opaque pixels.
                EXPECT_GT(opaque, p[k].width() * p[k].height() / 2) << "piece " << k << " mostly frame";
            }
            // Corners are squares of one size; each edge is as deep as the corners it runs between.
            const int W = p[1].width();
            for (int k : {1, 3, 7, 9}) {
                EXPECT_EQ(p[k].width(), W) << k;
                EXPECT_EQ(p[k].height(), W) << k;
            }
            for (int k : {2, 8}) EXPECT_EQ(p[k].height(), W) << k;
            for (int k : {4, 6}) EXPECT_EQ(p[k].width(), W) << k;
        }
    }
}

TEST(StarterLibrary, EveryFrameInBothDpiSets) {
    auto names = [](const char* dpi) {
        std::set<std::string> out;
        // The key leaves out the root and the DPI folder, so the same frame gets the same name in
        // both sets.
        for (const FrameRef& f : framesOf(dpi)) out.insert(f.group + "/" + fs::path(f.thumb).filename().string());
        return out;
    };
    const std::set<std::string> low = names("150dpi"), high = names("300dpi");
    // Comparing sets checks the same names in both DPI sets, whatever order they are listed in.
    EXPECT_EQ(low, high);
    EXPECT_GE(low.size(), 24u);
}

TEST(StarterLibrary, SettingsHoldWholeOffsetsWithinRange) {
    int files = 0;
    for (const char* dpi : {"150dpi", "300dpi"})
        for (const auto& group : fs::directory_iterator(kRoot + dpi)) {
            std::ifstream in(group.path() / "settings.ini");
            if (!in) continue;
            ++files;
            std::string line;
            while (std::getline(in, line)) {
                // Dropping a trailing carriage return lets files saved with CRLF line endings
                // parse like the others.
                if (!line.empty() && line.back() == '\r') line.pop_back();
                const size_t eq = line.find('=');
                // The empty check comes before `line[0]` is read. Comments, section headers and
                // lines without '=' are skipped.
                if (line.empty() || line[0] == ';' || line[0] == '[' || eq == std::string::npos) continue;
                SCOPED_TRACE(group.path().string() + ": " + line);
                const std::string value = line.substr(eq + 1);
                ASSERT_FALSE(value.empty());
                // Digits only, with no sign or spaces, so stoi below gets a whole number that is
                // not negative.
                ASSERT_EQ(value.find_first_not_of("0123456789"), std::string::npos);
                EXPECT_LE(std::stoi(value), 500);
            }
        }
    EXPECT_GE(files, 8) << "four groups with offsets in each DPI set";
}

TEST(StarterLibrary, HighResolutionPiecesAreTwiceTheSize) {
    const auto low = framesOf("150dpi"), high = framesOf("300dpi");
    // Frames are paired by position, so both DPI sets must list groups and frames in the same
    // order; the filename check confirms each pair.
    ASSERT_EQ(low.size(), high.size());
    for (size_t i = 0; i < low.size(); ++i) {
        EXPECT_EQ(fs::path(low[i].thumb).filename(), fs::path(high[i].thumb).filename());
        for (int k : mw::kPieceNumbers) {
            const mw::Image a = load(piece(low[i].thumb, k)), b = load(piece(high[i].thumb, k));
            // For example, a 10 x 12 piece at 150 dpi must be 20 x 24 at 300 dpi.
            EXPECT_EQ(b.width(), 2 * a.width()) << low[i].thumb << " piece " << k;
            EXPECT_EQ(b.height(), 2 * a.height()) << low[i].thumb << " piece " << k;
        }
    }
}

TEST(StarterLibrary, EdgePiecesTileWithoutASeam) {
    // Where one tile meets the next, the step from the last line to the first must look like
    // any other step between neighbouring lines of the piece.
    for (const char* dpi : {"150dpi", "300dpi"})
        for (const FrameRef& f : framesOf(dpi)) {
            for (int k : {2, 4, 6, 8}) {
                const mw::Image p = load(piece(f.thumb, k));
                // Pieces 2 and 8 repeat along x, so neighbouring columns are compared; pieces 4
                // and 6 repeat along y, so rows are compared.
                const bool alongX = k == 2 || k == 8;
                const int n = alongX ? p.width() : p.height();
                double inner = 0;
                for (int i = 0; i + 1 < n; ++i) inner += lineDiff(p, alongX, i, i + 1);
                // This averages over the n - 1 neighbouring pairs inside one tile.
                inner /= n - 1;
                // The last line next to the first is exactly what appears where one tile ends and
                // the next begins.
                const double wrap = lineDiff(p, alongX, n - 1, 0);
                // For example, a typical step of 4.0 allows a seam of up to 6.0.
                EXPECT_LE(wrap, 1.5 * inner) << f.thumb << " piece " << k << ": seam " << wrap
                                             << ", typical step " << inner;
            }
        }
}

TEST(StarterLibrary, InnerLipIsPartlyTransparent) {
    for (const FrameRef& f : framesOf("150dpi")) {
        const mw::Image top = load(piece(f.thumb, 2));
        // The middle column of the top piece is sampled: row 0 is the outer edge and the last row
        // faces the opening.
        const int x = top.width() / 2;
        EXPECT_EQ(top.pixel(x, 0).a, 255) << f.thumb << ": outer edge opaque";
        EXPECT_EQ(top.pixel(x, top.height() / 2).a, 255) << f.thumb;
        const int lip = top.pixel(x, top.height() - 1).a;
        EXPECT_GT(lip, 0) << f.thumb;
        // The lip must be partly see-through: alpha from 1 to 199.
        EXPECT_LT(lip, 200) << f.thumb << ": opening side fades out";
    }
}

TEST(StarterLibrary, InsetOffsetsScaleWithTheDpiSet) {
    struct Case {
        const char* group;
        const char* frame;
        mw::InsetOffsets at150;
    };
    // Offsets are given at 150 dpi, and the 300 dpi folder must hold double, for example Walnut's
    // 62 becomes 124.
    const Case cases[] = {{"Wood", "Walnut", {62, 62}}, {"Wood", "Oak", {0, 0}},
                          {"Gilded", "Baroque", {76, 76}}, {"Gilded", "Antique", {88, 88}},
                          {"Floating", "Ash", {45, 45}},   {"Museum", "Ebony", {50, 50}},
                          {"Museum", "Ivory", {100, 100}}, {"Museum", "Gallery", {80, 80}},
                          {"Metal", "Steel", {0, 0}}};
    for (const Case& c : cases) {
        for (int factor : {1, 2}) {
            const QString folder = QString::fromStdString(kRoot) + (factor == 1 ? "150dpi/" : "300dpi/") + c.group + "/";
            // Offsets are read with a default-constructed FrameLibrary from the group folder named
            // by DPI set and group.
            const mw::InsetOffsets o = mw::readInsetOffsets(mw::FrameLibrary(), folder, c.frame);
            EXPECT_EQ(o, (mw::InsetOffsets{c.at150.left * factor, c.at150.top * factor})) << c.frame << " x" << factor;
        }
    }
}

TEST(StarterLibrary, SamplePhotoLooksLikeAPhoto) {
    const mw::Image img = load(std::string(MW_FRAMES_DIR) + "/../sample.jpg");
    EXPECT_EQ(img.width(), 1600);
    EXPECT_EQ(img.height(), 1067);
    // Not flat colours: plenty of distinct tones and a real spread of brightness.
    std::vector<int> seen(256);
    double sum = 0, sum2 = 0;
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3) {
            const mw::Rgba p = img.pixel(x, y);
            // Integer luma weighted 3:6:1, at most 2550 / 10 = 255, so it always indexes `seen`.
            const int l = (p.r * 3 + p.g * 6 + p.b) / 10;
            seen[l] = 1;
            sum += l;
            sum2 += double(l) * l;
        }
    // This counts the sampled pixels, rounding up for every third step: (1600 + 2) / 3 = 534
    // columns times (1067 + 2) / 3 = 356 rows.
    const double n = double((img.width() + 2) / 3) * ((img.height() + 2) / 3);
    // The standard deviation of luma, taken as the square root of the mean square minus the
    // squared mean, must exceed 25.
    EXPECT_GT(std::sqrt(sum2 / n - (sum / n) * (sum / n)), 25.0);
    int tones = 0;
    for (int v : seen) tones += v;
    // More than 150 of the 256 possible luma values must occur.
    EXPECT_GT(tones, 150);
}

} // namespace
