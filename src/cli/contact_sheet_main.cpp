// mountwell-contact-sheet: the part of mountwell-frame that draws --contact-sheet, started by
// it in its place (see startContactSheet() there), with the same arguments.
#include "cli/cli_options.h"
#include "cli/contact_sheet.h"
#include "cli/exception_text.h"
#include "cli/qt_messages.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    mw::cli::dropQtNotes();
    std::vector<std::string> args(argv + 1, argv + argc);
    const mw::cli::ParseResult parsed = mw::cli::parseArguments(args);
    if (!parsed.options || parsed.options->action != mw::cli::Action::ContactSheet) {
        std::cerr << "mountwell-frame: " << (parsed.options ? "only --contact-sheet is drawn here" : parsed.error)
                  << "\n";
        return 2;
    }
    try {
        return mw::cli::contactSheetMain(*parsed.options, argc, argv);
    } catch (const std::exception& e) {
        // main(): a sheet that cannot be written, or a fault, ends the program in words.
        std::cerr << "mountwell-frame: " << mw::cli::exceptionText(e) << "\n";
        return 1;
    }
}
