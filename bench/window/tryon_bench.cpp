// "Try On Photo" as the user feels it, offscreen: a group of N frames (default 100) with the
// starter library's 300 dpi pieces, Try On Photo on, then a photo opened:
//
//   mw_tryon_bench PHOTO.jpg [N]
//
// Cold: the first photo after the listing (every frame's pieces are read). Warm: another photo
// opened over it (the pieces are kept; only the photo is new). For each: the photo opened (decode
// and view), the first preview in a visible cell, every preview made, each counted from the
// moment the photo is in the window; and the memory the previews hold (made previews, kept
// pieces, the photo's small copies). The references, measured in the same run so the ratios
// hold on a noisy machine: decoding the photo alone, and one full framing of it. Also the longest
// the user-interface thread was busy at once while the previews came in.
// Each figure is the median of REPS runs (environment, default 5).
#include "compose/frame_preview.h"
#include "compose/framing.h"
#include "compose/preview_maker.h"
#include "framelib/frame_library.h"
#include "framelib/ui/frame_browser.h"
#include "framelib/ui/frame_thumbnail_model.h"
#include "imaging/image_io.h"
#include "shell/mw_main.h"
#include "shell/tryon_previews.h"
#include "support/scripted_desktop.h"

#include <QAction>
#include "bench_timing.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace mw;

namespace {

// Every message box answered Ok at once; the program's folder is the benchmark's own unless
// a step points it elsewhere.
const std::shared_ptr<mw::test::ScriptedDesktop>& benchDesktop()
{
    static const auto desktop = std::make_shared<mw::test::ScriptedDesktop>();
    return desktop;
}

using mwbench::median;
using mwbench::waitForEvents;
using mwbench::msSince;
using mwbench::reps;

// The longest the user-interface thread was busy in one go (delivering previews to the grid)
// while waitFor() ran, in ms: how long a click or a scroll could have waited.
double g_longestStall = 0;

bool waitFor(const std::function<bool()>& done, int timeoutMs = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        // Waiting for an event is idle time; only the handling of what arrived counts.
        waitForEvents();
        QElapsedTimer busy;
        busy.start();
        QCoreApplication::processEvents();
        g_longestStall = std::max(g_longestStall, msSince(busy));
    }
    return true;
}

// N frames in <program>/frames/300dpi/Many, the starter 300 dpi frames over and over, with a
// group inset as the gilded frames have.
bool writeGroup(const QString& program, int count)
{
    const QString starter = libraryRoot(QCoreApplication::applicationDirPath() + "/") + "300dpi/";
    QStringList frames;
    for (const QString& g : listGroups(libraryRoot(QCoreApplication::applicationDirPath() + "/"), "300dpi"))
        frames << listFrames(starter + g + "/");
    if (frames.isEmpty()) {
        std::fprintf(stderr, "no starter library beside the benchmark (%s)\n", qPrintable(starter));
        return false;
    }
    const QString group = program + "/frames/300dpi/Many/";
    QDir().mkpath(group);
    QDir().mkpath(program + "/frames/150dpi");
    for (int i = 0; i < count; ++i) {
        const QString from = frames[i % frames.size()];
        const QString name = QStringLiteral("f%1").arg(i, 3, 10, QLatin1Char('0'));
        bool ok = QFile::copy(from, group + name + "_thumb.jpg");
        for (int k : kPieceNumbers)
            ok = ok && QFile::copy(piecePath(frameFilePath(from), k),
                                   group + name + "_0" + QString::number(k) + ".png");
        if (!ok)
            return false;
    }
    QFile ini(group + "settings.ini");
    return ini.open(QIODevice::WriteOnly) &&
           ini.write("[transparent offsets]\r\noffsetLeft=60\r\noffsetTop=60\r\n") > 0;
}

struct Run {
    double open = 0, first = 0, all = 0, stall = 0;
    size_t memory = 0;
    int reads = 0;
};

int tryOn(const QString& photo, int count)
{
    QTemporaryDir program;
    if (!program.isValid() || !writeGroup(program.path(), count))
        return 1;
    benchDesktop()->folder = program.path();

    std::vector<double> decode, framing, shrink, pieces, one;
    std::vector<Run> cold, warm;
    int cells = 0, visible = 0;
    for (int r = 0; r < reps(); ++r) {
        QElapsedTimer d;
        d.start();
        Image alone;
        if (!readImage(QFile::encodeName(photo).toStdString(), alone)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(photo));
            return 1;
        }
        decode.push_back(msSince(d));
        {
            // The parts of the first preview: the photo's small copy, one frame's pieces read,
            // one preview made.
            const QString framePath = program.path() + "/frames/300dpi/Many/f000_thumb.png";
            QElapsedTimer p;
            p.start();
            const PreviewPhoto small = shrinkPhotoForPreviews(alone, 75, 47).value();
            shrink.push_back(msSince(p));
            p.restart();
            const PreviewPieces kept = loadPreviewPieces(framePath, 0.25).value();
            pieces.push_back(msSince(p));
            p.restart();
            (void)framePreview(small, kept, 1.0, InsetOffsets{60, 60}, 75, 47).value();
            one.push_back(msSince(p));
        }
        FramingRequest request;
        request.choice.framePath = program.path() + "/frames/300dpi/Many/f000_thumb.png";
        QElapsedTimer f;
        f.start();
        (void)framePhoto(std::move(alone), request).value();
        framing.push_back(msSince(f));

        TMWMainForm window(benchDesktop());
        window.resize(677, 484);
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            return 1;
        FrameBrowser* browser = window.frameBrowser();
        waitFor([&] { return !browser->isFilling(); });
        window.findChild<QAction*>("Frames300dpi")->trigger();
        if (!waitFor([&] { return browser->model()->rowCount() == count && !browser->isFilling(); }))
            return 1;
        window.setTryOnPhoto(true);
        PreviewMaker* maker = window.tryOnPreviews()->maker();
        QListView* view = browser->thumbs();

        std::vector<int> shown;
        for (int row = 0; row < count; ++row)
            if (view->visualRect(browser->model()->index(row)).intersects(view->viewport()->rect()))
                shown.push_back(row);
        visible = int(shown.size());
        auto firstShown = [&] {
            return std::any_of(shown.begin(), shown.end(),
                               [&](int row) { return !browser->model()->entry(row).preview.isNull(); });
        };
        auto measure = [&](Run& run) {
            QElapsedTimer t;
            t.start();
            window.LoadPhoto(photo);
            run.open = msSince(t);
            g_longestStall = 0;
            QElapsedTimer after;
            after.start();
            if (!waitFor(firstShown))
                return false;
            run.first = msSince(after);
            if (!waitFor([&] { return maker->pendingCount() == 0; }))
                return false;
            run.all = msSince(after);
            run.stall = g_longestStall;
            run.memory = maker->memoryBytes();
            run.reads = maker->pieceReads();
            return true;
        };
        Run c, w;
        if (!measure(c) || !measure(w))
            return 1;
        cold.push_back(c);
        warm.push_back(w);
        int made = 0;
        for (int row = 0; row < count; ++row)
            made += !browser->model()->entry(row).preview.isNull();
        cells = made;
    }

    auto pick = [](const std::vector<Run>& runs, double Run::*field) {
        std::vector<double> v;
        for (const Run& r : runs)
            v.push_back(r.*field);
        return median(v);
    };
    std::printf("try on %d frames (300 dpi pieces), %d visible cells, %d previews made (%d runs, median)\n", count,
                visible, cells, reps());
    std::printf("reference: photo decoded alone %.1f ms, one full framing %.1f ms\n", median(decode), median(framing));
    std::printf("parts: photo's small copy %.1f ms, one frame's pieces read %.1f ms, one preview %.1f ms\n",
                median(shrink), median(pieces), median(one));
    for (auto [name, runs] : {std::pair{"cold (pieces read)", &cold}, std::pair{"warm (pieces kept)", &warm}}) {
        std::vector<double> mem;
        for (const Run& r : *runs)
            mem.push_back(double(r.memory) / (1 << 20));
        std::printf("%-20s open %7.1f ms | after open: first visible %6.1f ms, all %7.1f ms "
                    "(%.2f x one framing) | longest UI stall %.1f ms | memory %.1f MiB | piece reads %d\n",
                    name, pick(*runs, &Run::open), pick(*runs, &Run::first), pick(*runs, &Run::all),
                    pick(*runs, &Run::all) / median(framing), pick(*runs, &Run::stall), median(mem),
                    runs->back().reads);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: mw_tryon_bench PHOTO.jpg [N]\n");
        return 2;
    }
    return tryOn(args[0], args.size() > 1 ? args[1].toInt() : 100);
}
