// The desktop program: one main window, run until it closes.
#include "shell/app.h"
#include "shell/guarded_application.h"
#include "shell/mw_main.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStyleFactory>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string_view>

namespace {

// --help and --version only print, so they answer without a display too (over ssh, in scripts).
bool onlyPrints(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--")
            return false;
        if (argument == "-h" || argument == "--help" || argument == "-?" || argument == "-v" ||
            argument == "--version")
            return true;
    }
    return false;
}

// Qt ends a program that finds no display with an abort and a core dump; a user started without
// one (over ssh, from a service) is told so instead, and the program ends with status 1.
QtMessageHandler g_defaultHandler = nullptr;

void noDisplayIsAnError(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg && (message.contains(QLatin1String("could not connect to display")) ||
                               message.contains(QLatin1String("platform plugin")))) {
        const QByteArray display = qgetenv("DISPLAY");
        std::fprintf(stderr, "mountwell: cannot open the display%s%s (%s)\n", display.isEmpty() ? "" : " ",
                     display.constData(), qPrintable(message.section(QLatin1Char('\n'), 0, 0)));
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (g_defaultHandler)
        g_defaultHandler(type, context, message);
}

} // namespace

int main(int argc, char** argv)
{
    g_defaultHandler = qInstallMessageHandler(noDisplayIsAnError);
    const std::unique_ptr<QCoreApplication> app =
        onlyPrints(argc, argv) ? std::make_unique<QCoreApplication>(argc, argv)
                               : std::make_unique<mw::GuardedApplication>(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mountwell"));
    QApplication::setApplicationVersion(QStringLiteral(MW_VERSION));
    // No application display name: on X11 Qt would append it to every window's title.
    QApplication::setOrganizationName(QStringLiteral("Quillmoor"));
    // Lets the desktop match the window to the installed menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(MW_DESKTOP_ID));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QCoreApplication::translate("main", "Puts decorative frames around photographs."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("photo"),
                                 QCoreApplication::translate("main", "A photo to open at start."),
                                 QStringLiteral("[photo]"));
    parser.process(*app);  // --help and --version print and end here; an unknown option too
    if (!qobject_cast<QApplication*>(app.get()))
        return 0;

    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);

    std::unique_ptr<mw::TMWMainForm> window;
    try {
        window = std::make_unique<mw::TMWMainForm>(mw::systemDesktop());
    } catch (...) {
        // main(): a window that cannot be made is told in a box before the program ends.
        mw::reportException(*mw::systemDesktop(), nullptr, std::current_exception());
        return 1;
    }
    window->setCommandLine(parser.positionalArguments());
    window->show();
    return QApplication::exec();
}
