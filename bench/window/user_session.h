#pragma once
// The user's way into the window, for the benchmarks: a fresh process started with the photo on
// its command line (read ahead while the window comes up), the settings a user keeps (300 dpi
// frames, drop shadow lower right, depth 5) in the settings folder of a home of its own, keys
// sent as key events through the application, and a step counted as done only once the view
// has painted its result.
#include "bench_timing.h"

#include "framelib/ui/frame_browser.h"
#include "shell/image_view.h"
#include "shell/mw_main.h"
#include "workspace/ui/options_form.h"

#include <QApplication>
#include <QGuiApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <functional>

namespace mwbench {

// A real X server for the processes the benchmark starts (XVFB=1 in the environment): an Xvfb
// display of its own, ended with the benchmark.
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        if (qEnvironmentVariableIntValue("XVFB") == 0)
            return;
        int display = 90 + int(QCoreApplication::applicationPid() % 100);
        while (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(display)))
            ++display;
        m_server.start("Xvfb", {QStringLiteral(":%1").arg(display), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"});
        QElapsedTimer t;
        t.start();
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(display);
        while (!QFile::exists(socket) && t.elapsed() < 10000 && m_server.state() != QProcess::NotRunning)
            m_server.waitForFinished(20);
        if (QFile::exists(socket))
            m_name = QStringLiteral(":%1").arg(display);
        else
            std::fprintf(stderr, "Xvfb did not start\n");
    }
    ~VirtualDisplay()
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    bool wanted() const { return qEnvironmentVariableIntValue("XVFB") != 0; }
    // Empty when no X server was asked for (or none started).
    QString name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};

// A home folder holding only the user's stored settings, for the processes the benchmark starts
// (on their own X server when one is asked for).
class UserHome {
public:
    // The environment of a process that starts as that user. The settings are written anew each
    // time: the window stores its own when it closes.
    // Where the windows and the keys go, for the report.
    QString where() const
    {
        return m_display.name().isEmpty() ? QStringLiteral("offscreen, keys sent through the application")
                                          : QStringLiteral("Xvfb %1, keys through the server (xdotool)").arg(m_display.name());
    }
    // False when a real X server was asked for and did not start.
    bool ready() const { return !m_display.wanted() || !m_display.name().isEmpty(); }
    QProcessEnvironment environment() const
    {
        const QString home = m_dir.path();
        const QString settings = home + "/Documents/QuillmoorQuillmoor Mountwell/";
        QDir().mkpath(home + "/.config");
        QDir().mkpath(settings);
        write(home + "/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
        write(settings + "settings.xml", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n"
                                         "<settings>\r\n"
                                         "  <defaults>\r\n"
                                         "    <useframes>\r\n"
                                         "      <150dpi>False</150dpi>\r\n"
                                         "    </useframes>\r\n"
                                         "  </defaults>\r\n"
                                         "  <shadow>\r\n"
                                         "    <depth>5</depth>\r\n"
                                         "    <direction>4</direction>\r\n"
                                         "  </shadow>\r\n"
                                         "</settings>\r\n");
        QFile::remove(settings + "options.ini");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/.config");
        env.insert("XDG_DATA_HOME", home + "/.local/share");
        env.insert("XDG_CACHE_HOME", home + "/.cache");
        if (!m_display.name().isEmpty()) {
            env.insert("DISPLAY", m_display.name());
            env.insert("QT_QPA_PLATFORM", "xcb");
        }
        return env;
    }

private:
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    }
    QTemporaryDir m_dir;
    VirtualDisplay m_display;
};

// Notes a paint of `widget` that finds `shows` true: what the user sees.
class PaintedWhen : public QObject {
public:
    PaintedWhen(QWidget* widget, std::function<bool()> shows) : QObject(widget), m_shows(std::move(shows))
    {
        widget->installEventFilter(this);
    }
    bool painted() const { return m_painted; }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_painted && m_shows())
            m_painted = true;
        return false;
    }

private:
    std::function<bool()> m_shows;
    bool m_painted = false;
};

// Handles events until `done` (false after two minutes, and why on stderr).
inline bool waitUntil(const std::function<bool()>& done, const char* what)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 120000) {
            std::fprintf(stderr, "gave up waiting for %s\n", what);
            return false;
        }
        waitForEvents();
    }
    return true;
}

// Handles events for `ms`, as a user pauses between steps.
inline void idle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        waitForEvents();
}

// The keys the benchmarks press, with the command each sets off.
struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* xdotoolName;
    const char* handler;
};
inline constexpr Key kF5{Qt::Key_F5, Qt::NoModifier, "F5", "SnapshotBtnClick"};
inline constexpr Key kOpen{Qt::Key_O, Qt::ControlModifier, "ctrl+o", "Open1Click"};
inline constexpr Key kSave{Qt::Key_S, Qt::ControlModifier, "ctrl+s", "SaveAsMenuClick"};
inline constexpr Key kCopy{Qt::Key_C, Qt::ControlModifier, "ctrl+c", "CopyMenuClick"};
inline constexpr Key kUndo{Qt::Key_Z, Qt::ControlModifier, "ctrl+z", "UndoMenuClick"};

// On a real X server (QT_QPA_PLATFORM=xcb, see VirtualDisplay).
inline bool onX()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// A key as the user presses it; returns once its command has started. On a real X server the
// key comes through the server (xdotool's XTEST press, to the window with the input focus; the
// time includes starting xdotool, a few milliseconds); otherwise it is a key event sent through
// the application to the widget with the keyboard focus, shortcuts included.
inline bool press(mw::TMWMainForm& window, const Key& key)
{
    bool started = false;
    const QMetaObject::Connection watch =
        QObject::connect(&window, &mw::TMWMainForm::commandStarted,
                         [&](const QString& handler) { started = started || handler == QLatin1String(key.handler); });
    if (onX()) {
        if (QProcess::execute("xdotool", {"key", key.xdotoolName}) != 0)
            std::fprintf(stderr, "xdotool failed\n");
        waitUntil([&] { return started; }, key.handler);
    } else {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == &window ? focus : static_cast<QWidget*>(&window), key.key,
                        key.modifiers);
    }
    QObject::disconnect(watch);
    if (!started)
        std::fprintf(stderr, "%s did not reach %s\n", key.xdotoolName, key.handler);
    return started;
}

// The program as a user starts it with a photo: arguments given before the window is shown, the
// photo read ahead meanwhile; returns once the view has painted it.
inline bool showWithPhoto(mw::TMWMainForm& window, const QString& path)
{
    window.setCommandLine({path});
    window.resize(1100, 760);
    PaintedWhen photoShown(window.mainView(), [&] { return !window.startUpPending() && window.mainView()->hasImage(); });
    window.show();
    window.activateWindow();
    return waitUntil([&] { return photoShown.painted(); }, "the photo painted at start");
}

// After showWithPhoto(): checks that the photo and the stored settings are the ones meant, gives
// the main window the keyboard and selects GROUP/NAME once the grid has filled.
inline bool readyForKeys(mw::TMWMainForm& window, const QString& path, const QString& frameName)
{
    if (QFileInfo(window.openFileName()) != QFileInfo(path)) {
        std::fprintf(stderr, "the window opened %s, not the photo\n", qPrintable(window.openFileName()));
        return false;
    }
    if (window.dpiFolder() != "300dpi" || window.optionsWindow()->shadowPosition() != 4 ||
        window.optionsWindow()->shadowDepth() != 5) {
        std::fprintf(stderr, "the stored settings were not applied (a settings folder elsewhere?)\n");
        return false;
    }
    // The options window comes up with the main one; the keys go to the main window.
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) {
        std::fprintf(stderr, "the window never became active\n");
        return false;
    }
    window.frameBrowser()->showFrame(frameName.section(u'/', 0, 0), frameName.section(u'/', 1));
    if (window.frameBrowser()->selectedNameCaption().compare(frameName.section(u'/', 1), Qt::CaseInsensitive) != 0) {
        std::fprintf(stderr, "no frame %s in the library\n", qPrintable(frameName));
        return false;
    }
    return waitUntil([&] { return !window.frameBrowser()->isFilling(); }, "the frame grid");
}

// F5 as the user presses it, until the view has painted the framed picture.
inline bool frameWithF5(mw::TMWMainForm& window)
{
    PaintedWhen framedShown(window.mainView(), [&] { return window.frameApplied() && !window.framingPending(); });
    if (!press(window, kF5))
        return false;
    return waitUntil([&] { return framedShown.painted(); }, "the framed picture painted");
}

// The batch tool beside the benchmark framing the photo as the user's settings do, to OUT:
// its whole run (start, decode, frame, encode, exit) in milliseconds, negative when it failed.
inline double batchToolRun(const QString& path, const QString& frameName, const QString& out)
{
    QElapsedTimer t;
    t.start();
    const int status = QProcess::execute(QCoreApplication::applicationDirPath() + "/mountwell-frame",
                                         {"--frame", frameName, "--dpi", "300", "--shadow", "lower-right", "--depth",
                                          "5", "-o", out, path});
    const double ms = msSince(t);
    QFile::remove(out);
    return status == 0 ? ms : -1;
}

// This benchmark again with `arguments`, in a fresh process started as the user; `line` gets each
// line it prints as it comes, and `clock`, when given, is started with the process.
inline bool runChild(const UserHome& home, const QStringList& arguments,
                     const std::function<void(const QByteArray&)>& line, QElapsedTimer* clock = nullptr)
{
    if (!home.ready())
        return false;
    QProcess child;
    child.setProcessEnvironment(home.environment());
    if (clock)
        clock->start();
    child.start(QCoreApplication::applicationFilePath(), arguments);
    bool running = child.waitForStarted();
    while (running) {
        running = child.waitForReadyRead(120000);
        while (child.canReadLine())
            line(child.readLine().trimmed());
    }
    if ((child.state() != QProcess::NotRunning && !child.waitForFinished(120000)) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "the window's run failed: %s\n", child.readAllStandardError().constData());
        return false;
    }
    while (child.canReadLine())
        line(child.readLine().trimmed());
    return true;
}

} // namespace mwbench
