// mountwell-frame: frames photos from the command line with the desktop program's core.
#include "cli/batch.h"
#include "cli/cli_options.h"
#include "cli/contact_sheet.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// The tool's messages go to stderr itself; Qt's own notes (a desktop session's runtime folder
// that is not set, a platform plugin's remarks) mean nothing to a batch and are dropped. Only a
// fatal one, which ends the process, is still said.
void qtMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg)
        std::cerr << "mountwell-frame: " << message.toStdString() << std::endl;
}

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(qtMessages);
    std::vector<std::string> args(argv + 1, argv + argc);
    const mw::cli::ParseResult parsed = mw::cli::parseArguments(args);
    if (!parsed.options) {
        std::cerr << "mountwell-frame: " << parsed.error << "\n";
        return 2;
    }
    if (parsed.options->action == mw::cli::Action::ContactSheet)
        return mw::cli::contactSheetMain(*parsed.options, argc, argv);
    QCoreApplication app(argc, argv);  // for the program folder
    mw::cli::Environment env;
    env.programFolder = QCoreApplication::applicationDirPath().toStdString() + "/";
    env.in = &std::cin;
    env.out = &std::cout;
    env.err = &std::cerr;
    env.progressLine = isatty(STDERR_FILENO) != 0;
    env.cores = int(std::max(1u, std::thread::hardware_concurrency()));
    return mw::cli::run(*parsed.options, env);
}
