#pragma once
// The program's message boxes: one title, one look. Which box is shown, and who answers it, is
// the desktop services' choice (settings/ui/desktop_services.h).
#include <QMessageBox>
#include <QString>

#include <utility>
#include <vector>

class QWidget;

namespace mw {

// "QM Mountwell": the application title and the main window's caption.
QString applicationTitle();

struct MessageRequest {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    // Buttons that say what they do instead of their standard caption ("Fit to page" on Yes).
    std::vector<std::pair<QMessageBox::StandardButton, QString>> captions;
};

// A modal box on the screen for the user to answer; returns the button pressed.
QMessageBox::StandardButton runMessageBox(QWidget* parent, const MessageRequest& request,
                                          QMessageBox::StandardButton defaultButton);

} // namespace mw
