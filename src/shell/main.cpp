// The desktop program: one main window, run until it closes.
#include "shell/app.h"
#include "shell/mw_main.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStyleFactory>

#include <exception>
#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mountwell"));
    QApplication::setApplicationVersion(QStringLiteral(MW_VERSION));
    QApplication::setApplicationDisplayName(mw::applicationTitle());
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
    parser.process(app);  // --help and --version print and end here; an unknown option too

    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);

    std::unique_ptr<mw::TMWMainForm> window;
    try {
        window = std::make_unique<mw::TMWMainForm>();
    } catch (...) {
        mw::reportException(nullptr, std::current_exception());
        return 1;
    }
    window->setCommandLine(parser.positionalArguments());
    window->show();
    return QApplication::exec();
}
