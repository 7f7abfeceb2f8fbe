#pragma once
// A frame library written by the tests into a temporary program folder:
//   <program folder>/frames/<dpi>/<group>/<name>_thumb.jpg and <name>_0k.png pieces.
#include "imaging/image.h"

#include <QByteArray>
#include <QString>

namespace mwtest {

// A thumbnail of one colour, written as a JPEG of w x h.
void writeThumbnail(const QString& path, mw::Rgba color, int w = 60, int h = 45);

// The eight pieces of a frame: corners cw x cw, edges ew long, each piece of its own colour
// (`shade` varies the colours between frames, so two frames give different pictures).
void writeFramePieces(const QString& groupFolder, const QString& name, int cw = 12, int ew = 10, int shade = 0);

// A whole frame: thumbnail plus pieces.
void writeFrame(const QString& groupFolder, const QString& name, int shade = 0);

void writeBytes(const QString& path, const QByteArray& bytes);

// Points HOME (and so the Documents folder that holds the settings) at `home`, emptied first, so
// every window a test makes starts as on a first run and never touches the user's own files.
void useFreshHome(const QString& home);

} // namespace mwtest
