// mountwell-frame: frames photos from the command line with the desktop program's core.
#include "cli/batch.h"
#include "cli/cli_options.h"
#include "cli/exception_text.h"
#include "cli/qt_messages.h"
#include "imaging/executable_folder.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// --contact-sheet: the program that draws it takes this one's place, with the same arguments,
// and finds the frame library through this program's folder.
int startContactSheet(char** argv)
{
    const std::string folder = mw::executableFolder();
    const std::string program = mw::cli::contactSheetProgram(folder);
    ::setenv("MW_PROGRAM_FOLDER", folder.c_str(), 1);
    ::execv(program.c_str(), argv);
    std::cerr << "mountwell-frame: cannot start " << program << ": " << std::strerror(errno) << "\n";
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    mw::cli::dropQtNotes();
    std::vector<std::string> args(argv + 1, argv + argc);
    const mw::cli::ParseResult parsed = mw::cli::parseArguments(args);
    if (!parsed.options) {
        std::cerr << "mountwell-frame: " << parsed.error << "\n";
        return 2;
    }
    if (parsed.options->action == mw::cli::Action::ContactSheet)
        return startContactSheet(argv);
    QCoreApplication app(argc, argv);  // for the program folder
    mw::cli::Environment env;
    env.programFolder = QCoreApplication::applicationDirPath().toStdString() + "/";
    env.in = &std::cin;
    env.out = &std::cout;
    env.err = &std::cerr;
    env.progressLine = isatty(STDERR_FILENO) != 0;
    env.cores = int(std::max(1u, std::thread::hardware_concurrency()));
    try {
        return mw::cli::run(*parsed.options, env);
    } catch (const std::exception& e) {
        // main(): a file error or a fault outside the per-photo guard ends the run in words.
        std::cerr << "mountwell-frame: " << mw::cli::exceptionText(e) << "\n";
        return 1;
    }
}
