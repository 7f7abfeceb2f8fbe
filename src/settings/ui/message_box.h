#pragma once
// The program's message boxes. All of them go through showMessage(), which tests may replace
// to answer them.
#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

namespace mw {

// "QM Mountwell": the application title and the main window's caption.
QString applicationTitle();

struct MessageRequest {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
};

// Answers a message box instead of the user; returns the button pressed.
using MessageHook = std::function<QMessageBox::StandardButton(const MessageRequest&)>;
void setMessageHook(MessageHook hook);

// Shows a modal message box titled with the application title (or answers it through the hook).
QMessageBox::StandardButton showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

} // namespace mw
