// The desktop program's steps as the user feels them, offscreen, each paired with a reference
// measured in the same run so the ratio holds on a noisy machine:
//
//   mw_window_bench listing [N]       a group of N (500) 85 px JPEG thumbnails listed: time to the
//                                     first cells painted and to the whole grid, against decoding
//                                     the same thumbnails one after another on one thread
//   mw_window_bench photo PHOTO.jpg [GROUP/NAME]
//                                     opening the photo to the view painted, against decoding it
//                                     alone; then a double-click on a frame of the bundled library
//                                     (drop shadow lower right, depth 5) to the framed picture
//                                     painted, against the framing computation alone
//   mw_window_bench memory PHOTO.jpg OUT.jpg
//                                     resident memory after opening, framing (drop shadow) and
//                                     saving the photo, and the peak of the run
//   mw_window_bench startup           the window made, shown and painted, then the process ends
//                                     (time the whole process from outside)
//
// The next three take the user's way in: each run is a fresh process started with the photo on
// its command line (read ahead while the window comes up), as a user whose stored settings ask
// for the 300 dpi frames and a drop shadow lower right, depth 5 (a home folder of the
// benchmark's own holds them); keys are key events sent through the application, and a step
// ends when the view has painted its result. Each run is followed by the batch tool's whole run
// (start, decode, frame, encode) of the same photo and frame with the same options, and the
// figures are printed beside it. With XVFB=1 in the environment those processes run on a real X
// server (an Xvfb display of their own) and the keys come through it (xdotool).
//   mw_window_bench open PHOTO.jpg GROUP/NAME
//                                     the process started to the photo painted
//   mw_window_bench first PHOTO.jpg GROUP/NAME
//                                     the first framing a user makes: with the photo painted and
//                                     GROUP/NAME selected, a pause, then F5 to the framed picture
//                                     painted
//   mw_window_bench stall PHOTO.jpg GROUP/NAME OUT.png OUT.jpg
//                                     the longest the user-interface thread is busy without
//                                     turning back to its events (a 5 ms timer's longest gap)
//                                     from the start to the photo painted, over Ctrl+O of the
//                                     photo, F5, Ctrl+S to each OUT (PNG, JPEG) until written,
//                                     Ctrl+C, and the first Ctrl+Z
//
// Each figure is the median of REPS runs (environment, default 5).
#include "compose/framing.h"
#include "framelib/frame_library.h"
#include "framelib/ui/frame_browser.h"
#include "framelib/ui/frame_thumbnail_model.h"
#include "imaging/image_io.h"
#include "imaging/thumbnail.h"
#include "shell/image_view.h"
#include "shell/mw_main.h"
#include "workspace/file_types.h"
#include "workspace/ui/options_form.h"
#include "support/scripted_desktop.h"

#include "bench_timing.h"
#include "user_session.h"

#include <QApplication>
#include "shell/app.h"
#include <QDir>
#include <QAction>
#include <QElapsedTimer>
#include <QProcess>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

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
using mwbench::msSince;
using mwbench::reps;
using mwbench::waitForEvents;
using mwbench::UserHome;
using mwbench::PaintedWhen;
using mwbench::batchToolRun;
using mwbench::frameWithF5;
using mwbench::idle;
using mwbench::press;
using mwbench::readyForKeys;
using mwbench::runChild;
using mwbench::showWithPhoto;
using mwbench::waitUntil;

void report(const char* what, double ms, const char* reference, double refMs)
{
    std::printf("%-44s %8.1f ms   %-34s %8.1f ms   ratio %.2f\n", what, ms, reference, refMs, refMs > 0 ? ms / refMs : 0.0);
}

int listing(int count)
{
    QTemporaryDir dir;
    const QString group = dir.path() + "/frames/150dpi/Many";
    QDir().mkpath(group);
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        Image thumb(85, 64, false, Rgba{uint8_t(i), uint8_t(255 - i), 128, 255});
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 85; ++x)
                thumb.setPixel(x, y, Rgba{uint8_t(x * 3 + i), uint8_t(y * 4), uint8_t(x ^ y), 255});
        const QString path = group + QStringLiteral("/f%1_thumb.jpg").arg(i, 4, 10, QLatin1Char('0'));
        if (!writeImage(QFile::encodeName(path).toStdString(), thumb)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        paths << path;
    }

    FrameBrowser browser;
    browser.setLibraryRoot(dir.path() + "/frames/");
    browser.resize(380, 600);
    browser.show();
    if (!QTest::qWaitForWindowExposed(&browser))
        return 1;

    std::vector<double> first, all, floor;
    for (int r = 0; r < reps(); ++r) {
        browser.ListFrames(dir.path());  // an empty listing between runs
        QElapsedTimer t;
        t.start();
        browser.ListFrames(group);
        // The first row of cells painted with their pictures.
        const int firstRow = std::min<int>(4, count);
        while (true) {
            bool ready = true;
            for (int row = 0; row < firstRow; ++row)
                ready = ready && browser.model()->entry(row).state != FrameEntry::Picture::Pending;
            if (ready)
                break;
            waitForEvents();
        }
        browser.thumbs()->viewport()->repaint();
        first.push_back(msSince(t));
        while (browser.isFilling())
            waitForEvents();
        browser.thumbs()->viewport()->repaint();
        all.push_back(msSince(t));

        QElapsedTimer f;
        f.start();
        for (const QString& path : paths) {
            Image decoded;
            (void)readThumbnail(QFile::encodeName(path).toStdString(), 79, 49, decoded);
        }
        floor.push_back(msSince(f));
    }
    std::printf("listing %d thumbnails (%d runs, median)\n", count, reps());
    report("first cells painted", median(first), "one-thread decode of all", median(floor));
    report("whole grid filled and painted", median(all), "one-thread decode of all", median(floor));
    return 0;
}

int photo(const QString& path, const QString& frameName)
{
    const QString program = QCoreApplication::applicationDirPath() + "/";
    if (!QDir(libraryRoot(program)).exists()) {
        std::fprintf(stderr, "no frame library beside the benchmark (%s)\n", qPrintable(libraryRoot(program)));
        return 1;
    }
    TMWMainForm window(benchDesktop());
    window.resize(1100, 760);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        return 1;
    while (window.frameBrowser()->isFilling() || window.frameBrowser()->model()->rowCount() == 0)
        waitForEvents();
    // GROUP/NAME of the frame; the first of the first group by default.
    int frameRow = 0;
    if (!frameName.isEmpty()) {
        const QString group = frameName.section(u'/', 0, 0), name = frameName.section(u'/', 1);
        window.frameBrowser()->ListFrames(window.frameBrowser()->libraryRoot() + window.dpiFolder() + "/" + group);
        frameRow = -1;
        for (int row = 0; row < window.frameBrowser()->model()->rowCount(); ++row)
            if (window.frameBrowser()->model()->entry(row).nameCaption.compare(name, Qt::CaseInsensitive) == 0)
                frameRow = row;
        if (frameRow < 0) {
            std::fprintf(stderr, "no frame %s in the library\n", qPrintable(frameName));
            return 1;
        }
    }

    std::vector<double> open, decode, frame, core;
    for (int r = 0; r < reps(); ++r) {
        QElapsedTimer d;
        d.start();
        Image alone;
        if (!readImage(QFile::encodeName(path).toStdString(), alone)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 1;
        }
        decode.push_back(msSince(d));
        alone.clear();

        QElapsedTimer t;
        t.start();
        window.LoadPhoto(path);
        window.mainView()->repaint();
        open.push_back(msSince(t));

        window.frameBrowser()->setSelectedIndex(frameRow);
        window.optionsWindow()->setShadowPosition(4);
        window.optionsWindow()->setShadowDepth(5);
        QElapsedTimer f;
        f.start();
        window.FrameThumbsDblClick();
        while (window.framingPending())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        window.mainView()->repaint();
        frame.push_back(msSince(f));

        FramingRequest request;
        request.choice.framePath = frameFilePath(window.frameBrowser()->selectedFileName());
        request.choice.shadow = DropShadow{4, 5, Color{0, 0, 0}};
        QElapsedTimer c;
        c.start();
        FramingResult result = framePhoto(window.originalPhoto(), request).value();
        core.push_back(msSince(c));
    }
    const Image& shown = window.mainView()->image();
    std::printf("photo %s, frame %s, framed %dx%d (%d runs, median)\n", qPrintable(QFileInfo(path).fileName()),
                qPrintable(window.frameBrowser()->selectedFileName().section(u'/', -2)), shown.width(), shown.height(),
                reps());
    report("open to the view painted", median(open), "decode alone", median(decode));
    report("double-click to the framed picture painted", median(frame), "framing computation alone", median(core));
    return 0;
}

// A fresh process started as the user with the photo: once the view has painted it and the grid
// shows GROUP/NAME, a pause, then F5 to the framed picture painted. Prints the milliseconds of
// that step.
int firstFramingChild(const QString& path, const QString& frameName)
{
    TMWMainForm window(benchDesktop());
    if (!showWithPhoto(window, path) || !readyForKeys(window, path, frameName))
        return 1;
    idle(500);
    QElapsedTimer f;
    f.start();
    if (!frameWithF5(window))
        return 1;
    std::printf("%.1f\n", msSince(f));
    return 0;
}

int firstFraming(const QString& path, const QString& frameName)
{
    const UserHome home;
    const QString out = QDir::temp().filePath(QStringLiteral("mw_first_framing_%1.jpg").arg(QCoreApplication::applicationPid()));
    std::vector<double> window, batch;
    for (int r = 0; r < reps(); ++r) {
        double ms = -1;
        if (!runChild(home, {"first-child", path, frameName}, [&](const QByteArray& line) { ms = line.toDouble(); }) || ms < 0)
            return 1;
        window.push_back(ms);
        batch.push_back(batchToolRun(path, frameName, out));
        if (batch.back() < 0)
            return 1;
    }
    std::printf("first framing of %s in %s, 300 dpi, shadow lower right 5, fresh processes started with the photo, "
                "%s (%d runs, median)\n",
                qPrintable(QFileInfo(path).fileName()), qPrintable(frameName), qPrintable(home.where()), reps());
    report("F5 to the framed picture painted", median(window), "batch tool's whole run", median(batch));
    return 0;
}

// A fresh process started as the user with the photo: says "painted" once the view has painted
// it, then ends.
int openAtStartChild(const QString& path, const QString& frameName)
{
    TMWMainForm window(benchDesktop());
    if (!showWithPhoto(window, path))
        return 1;
    std::printf("painted\n");
    std::fflush(stdout);
    // The same checks as the other steps, once the clock has stopped.
    return readyForKeys(window, path, frameName) ? 0 : 1;
}

int openAtStart(const QString& path, const QString& frameName)
{
    const UserHome home;
    const QString out = QDir::temp().filePath(QStringLiteral("mw_open_%1.jpg").arg(QCoreApplication::applicationPid()));
    std::vector<double> window, batch;
    for (int r = 0; r < reps(); ++r) {
        QElapsedTimer started;
        double ms = -1;
        if (!runChild(home, {"open-child", path, frameName},
                      [&](const QByteArray& line) {
                          if (line == "painted")
                              ms = msSince(started);
                      },
                      &started) ||
            ms < 0)
            return 1;
        window.push_back(ms);
        batch.push_back(batchToolRun(path, frameName, out));
        if (batch.back() < 0)
            return 1;
    }
    std::printf("%s on the command line of a fresh process, 300 dpi, shadow lower right 5, %s (%d runs, median)\n",
                qPrintable(QFileInfo(path).fileName()), qPrintable(home.where()), reps());
    report("process start to the photo painted", median(window), "batch tool's whole run", median(batch));
    return 0;
}

// Resident and peak resident memory of the process, in MiB.
std::pair<double, double> residentMiB()
{
    QFile status("/proc/self/status");
    double rss = 0, peak = 0;
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 2 && parts[0] == "VmRSS:")
                rss = parts[1].toDouble() / 1024;
            if (parts.size() >= 2 && parts[0] == "VmHWM:")
                peak = parts[1].toDouble() / 1024;
        }
    return {rss, peak};
}

int memory(const QString& path, const QString& out)
{
    TMWMainForm window(benchDesktop());
    window.resize(1100, 760);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    while (window.startUpPending() || window.frameBrowser()->isFilling() || window.frameBrowser()->model()->rowCount() == 0)
        waitForEvents();
    const auto base = residentMiB();
    window.LoadPhoto(path);
    window.mainView()->repaint();
    const auto opened = residentMiB();
    const Image& photo = window.originalPhoto();
    const double photoMiB = double(photo.byteCount()) / (1 << 20);

    window.frameBrowser()->setSelectedIndex(0);
    window.optionsWindow()->setShadowPosition(4);
    window.FrameThumbsDblClick();
    while (window.framingPending())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    window.mainView()->repaint();
    const auto framed = residentMiB();

    window.setSaveDialog([&](QWidget*, const QString&, const Image&) {
        return std::optional<TMWMainForm::SaveChoice>(TMWMainForm::SaveChoice{out, 0});
    });
    window.SaveAsMenuClick();
    while (window.outputPending())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const auto saved = residentMiB();
    std::printf("photo %s: %.0f MiB as 32-bit pixels\n", qPrintable(QFileInfo(path).fileName()), photoMiB);
    std::printf("window up                 resident %6.0f MiB\n", base.first);
    std::printf("photo opened              resident %6.0f MiB  (+%.0f MiB, %.2f x the photo)\n", opened.first,
                opened.first - base.first, (opened.first - base.first) / photoMiB);
    std::printf("framed with a shadow      resident %6.0f MiB  (+%.0f MiB)\n", framed.first, framed.first - base.first);
    std::printf("saved as %-16s  resident %6.0f MiB, peak of the run %.0f MiB\n", qPrintable(QFileInfo(out).suffix()),
                saved.first, saved.second);
    return 0;
}

// The longest gap between two ticks of a 5 ms timer on the user-interface thread while it is
// running: how long input would have waited.
class StallWatch {
public:
    StallWatch()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, msSince(m_sinceTick));
            m_sinceTick.start();
        });
        m_sinceTick.start();
        m_timer.start();
    }
    // Includes the time since the last tick, so work that ends the step counts too.
    double longest() const { return std::max(m_longest, msSince(m_sinceTick)); }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    double m_longest = 0;
};

// A fresh process started as the user with the photo; prints the longest stall of each step, in
// the order stall() names them.
int stallChild(const QString& path, const QString& frameName, const QStringList& outputs)
{
    TMWMainForm window(benchDesktop());
    std::vector<double> longest;
    {
        StallWatch watch;
        if (!showWithPhoto(window, path))
            return 1;
        longest.push_back(watch.longest());
    }
    if (!readyForKeys(window, path, frameName))
        return 1;
    idle(500);
    {
        window.setOpenDialog([&](QWidget*, const QString&) { return path; });
        StallWatch watch;
        if (!press(window, mwbench::kOpen))
            return 1;
        // The read has only begun: the next paint that finds it done shows the photo.
        PaintedWhen opened(window.mainView(), [&] { return !window.openPending(); });
        if (!waitUntil([&] { return opened.painted(); }, "the photo painted after Ctrl+O"))
            return 1;
        longest.push_back(watch.longest());
    }
    {
        StallWatch watch;
        if (!frameWithF5(window))
            return 1;
        longest.push_back(watch.longest());
    }
    for (const QString& out : outputs) {
        int type = 0;
        const auto& types = saveFileTypes();
        for (size_t t = 0; t < types.size(); ++t)
            if (types[t].patterns.contains("*." + QFileInfo(out).suffix().toLower()))
                type = int(t);
        window.setSaveDialog([&](QWidget*, const QString&, const Image&) {
            return std::optional<TMWMainForm::SaveChoice>(TMWMainForm::SaveChoice{out, type});
        });
        StallWatch watch;
        if (!press(window, mwbench::kSave))
            return 1;
        if (!waitUntil([&] { return !window.outputPending(); }, "the save"))
            return 1;
        longest.push_back(watch.longest());
        if (!QFileInfo(out).size()) {
            std::fprintf(stderr, "Ctrl+S wrote nothing to %s\n", qPrintable(out));
            return 1;
        }
        QFile::remove(out);
    }
    {
        StallWatch watch;
        if (!press(window, mwbench::kCopy))
            return 1;
        if (!waitUntil([&] { return !window.outputPending(); }, "the copy"))
            return 1;
        longest.push_back(watch.longest());
    }
    {
        // The first Undo after a framing rebuilds the picture before its shadow.
        StallWatch watch;
        if (!press(window, mwbench::kUndo))
            return 1;
        PaintedWhen undone(window.mainView(), [&] { return !window.undoPending(); });
        if (!waitUntil([&] { return undone.painted(); }, "the picture painted after Ctrl+Z"))
            return 1;
        longest.push_back(watch.longest());
    }
    for (const double ms : longest)
        std::printf("%.1f ", ms);
    std::printf("\n");
    return 0;
}

int stall(const QString& path, const QString& frameName, const QStringList& outputs)
{
    QStringList steps{"Start with the photo to it painted", "Ctrl+O (Open) to the photo painted",
                      "F5 to the framed picture painted"};
    for (const QString& out : outputs)
        steps << "Ctrl+S (Save As) " + QFileInfo(out).suffix() + " to written";
    steps << "Ctrl+C (Copy) to the clipboard" << "Ctrl+Z, the first after a framing";

    const UserHome home;
    const QString batchOut = QDir::temp().filePath(QStringLiteral("mw_stall_%1.jpg").arg(QCoreApplication::applicationPid()));
    std::vector<std::vector<double>> longest(size_t(steps.size()));
    std::vector<double> batch;
    for (int r = 0; r < reps(); ++r) {
        QList<QByteArray> figures;
        if (!runChild(home, QStringList{"stall-child", path, frameName} + outputs,
                      [&](const QByteArray& line) { figures = line.split(' '); }) ||
            figures.size() != steps.size())
            return 1;
        for (qsizetype i = 0; i < steps.size(); ++i)
            longest[size_t(i)].push_back(figures[i].toDouble());
        batch.push_back(batchToolRun(path, frameName, batchOut));
        if (batch.back() < 0)
            return 1;
    }
    std::printf("longest user-interface stall, %s in %s, 300 dpi, shadow lower right 5, fresh processes started with "
                "the photo, %s (%d runs, median of each run's longest)\n",
                qPrintable(QFileInfo(path).fileName()), qPrintable(frameName), qPrintable(home.where()), reps());
    for (qsizetype i = 0; i < steps.size(); ++i)
        report(qPrintable("  " + steps[i]), median(longest[size_t(i)]), "batch tool's whole run", median(batch));
    return 0;
}

int startup()
{
    TMWMainForm window(benchDesktop());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    window.repaint();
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
    const QString mode = args.value(0);
    if (mode == "listing")
        return listing(args.size() > 1 ? args[1].toInt() : 500);
    if (mode == "photo" && args.size() > 1)
        return photo(args[1], args.value(2));
    if (mode == "memory" && args.size() > 2)
        return memory(args[1], args[2]);
    if (mode == "open" && args.size() > 2)
        return openAtStart(args[1], args[2]);
    if (mode == "open-child" && args.size() > 2)
        return openAtStartChild(args[1], args[2]);
    if (mode == "startup")
        return startup();
    if (mode == "stall" && args.size() > 3)
        return stall(args[1], args[2], args.mid(3));
    if (mode == "stall-child" && args.size() > 3)
        return stallChild(args[1], args[2], args.mid(3));
    if (mode == "first" && args.size() > 2)
        return firstFraming(args[1], args[2]);
    if (mode == "first-child" && args.size() > 2)
        return firstFramingChild(args[1], args[2]);
    std::fprintf(stderr, "usage: mw_window_bench listing [N] | photo PHOTO.jpg [GROUP/NAME] | memory PHOTO.jpg OUT.jpg | "
                         "startup | open PHOTO.jpg GROUP/NAME | first PHOTO.jpg GROUP/NAME | "
                         "stall PHOTO.jpg GROUP/NAME OUT.png OUT.jpg\n");
    return 2;
}
