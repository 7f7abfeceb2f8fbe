#pragma once
// The folder of the running executable, with a trailing "/", read from /proc without Qt: the
// program's other parts (the media module, the contact sheet program) lie relative to it.
#include <string>

namespace mw {

std::string executableFolder();

} // namespace mw
