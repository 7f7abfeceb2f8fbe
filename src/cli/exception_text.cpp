/*
 * Turns an exception into the tool's message, naming running out of memory plainly.
 */
#include "cli/exception_text.h"

#include <new>

namespace mw::cli {

std::string exceptionText(const std::exception& e)
{
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return "not enough memory";
    return e.what();
}

} // namespace mw::cli
