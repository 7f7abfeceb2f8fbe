#pragma once
// What a batch finds of an earlier run in its output folders: outputs that are whole and can
// be passed over, and the temporary files a killed run left.
#include <string>
#include <vector>

namespace mw::cli {

// True when `path` is a whole picture: a JPEG from its start marker to its end marker, a PNG
// from its signature to its end chunk (four reads, whatever the size), a PDF from its header to
// its end-of-file marker, any other format when it decodes. An empty file, one cut short, or
// one whose end never reached the disk (zeros after a power cut) is not whole; neither is a
// missing one.
bool outputIsWhole(const std::string& path);

// True when `name` (no folder) is a temporary file that writing `output`'s name makes:
// "." + name + "." + six letters or digits, as mkstemp fills them in.
bool isTemporaryOf(const std::string& name, const std::string& outputName);

// Removes the temporary files of these outputs left in their folders by a run that was killed
// before it could rename them: one listing per folder; other files, and temporaries of other
// outputs (another shard's at work in the same folder), are left alone. Gives how many went.
size_t removeLeftoverTemporaries(const std::vector<std::string>& outputs);

} // namespace mw::cli
