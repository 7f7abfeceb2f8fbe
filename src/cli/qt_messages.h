#pragma once
// The tool's messages go to stderr itself; Qt's own notes (a desktop session's runtime folder
// that is not set, a platform plugin's remarks) mean nothing to a batch and are dropped. Only a
// fatal one, which ends the process, is still said.
namespace mw::cli {

void dropQtNotes();

} // namespace mw::cli
