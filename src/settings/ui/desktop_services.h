#pragma once
// What the window and its parts ask of the desktop: message boxes, handing a document or a web
// address to another program, and the folder the program was started from (where a portable
// copy keeps its frames, sample photo and help). The program hands one object to its window,
// as the batch tool hands its Environment to a run; a test hands in its own to answer the boxes,
// see what would have been opened and point the program at a folder of its making.
#include "settings/ui/message_box.h"

#include <QMessageBox>
#include <QString>
#include <QUrl>

#include <memory>

class QWidget;

namespace mw {

class DesktopServices {
public:
    virtual ~DesktopServices() = default;

    // Asks the user; returns the button pressed. The desktop's: a modal box.
    virtual QMessageBox::StandardButton answer(QWidget* parent, const MessageRequest& request,
                                               QMessageBox::StandardButton defaultButton) const;
    // False when nothing could open the address.
    virtual bool openUrl(const QUrl& url) const;
    // Ends with "/". The desktop's: the executable's folder.
    virtual QString programFolder() const;

    // A box titled with the application title.
    QMessageBox::StandardButton showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                            QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) const;
};

using DesktopServicesPtr = std::shared_ptr<const DesktopServices>;

// The real desktop, for the program itself.
DesktopServicesPtr systemDesktop();

} // namespace mw
