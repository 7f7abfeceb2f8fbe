#pragma once
// The words the tool prints for an exception that ended a run: out of memory said plainly,
// anything else as the exception says it (a file error already names the file).
#include <exception>
#include <string>

namespace mw::cli {

std::string exceptionText(const std::exception& e);

} // namespace mw::cli
