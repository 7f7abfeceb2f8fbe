#pragma once
// Help Contents: the compiled help file when present and something on this desktop opens it,
// otherwise the HTML user guide in the desktop's browser.
#include <QString>

class QWidget;
namespace mw { class DesktopServices; }

namespace mw {

// The user guide's start page: "guide/index.html" beside the program or in the installed
// program's shared data folder (the frame library's rule); empty when neither exists.
QString userGuidePath(const QString& programFolder);

// Opens helpFile if it is a file and the desktop opens it, else the user guide. False, and
// nothing shown, when neither could be opened.
bool openHelpContents(const DesktopServices& desktop, const QString& helpFile);

// Help, "Help Contents": as openHelpContents(), and when nothing could show either, a box
// that says where the user guide is.
void showHelpContents(const DesktopServices& desktop, QWidget* parent, const QString& helpFile);

// A web page in the desktop's browser; when none opens, a box gives its address.
void openWebPage(const DesktopServices& desktop, QWidget* parent, const QString& address);

} // namespace mw
