/*
 * Builds and runs the program's modal message box from a MessageRequest. It replaces the captions
 * of the requested buttons, picks the default button and keeps an active override cursor from
 * showing over the box.
 */
#include "settings/ui/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>

namespace mw {

QString applicationTitle()
{
    return QStringLiteral("QM Mountwell");
}

QMessageBox::StandardButton runMessageBox(QWidget* parent, const MessageRequest& request,
                                          QMessageBox::StandardButton defaultButton)
{
    // A wait cursor left by the command would otherwise sit over the message box.
    const bool waiting = QApplication::overrideCursor() != nullptr;
    if (waiting)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    QMessageBox box(request.icon, request.title, request.text, request.buttons, parent);
    // A caption for a button not in request.buttons is skipped, because box.button() returns null
    // for it.
    for (const auto& [button, caption] : request.captions)
        if (QAbstractButton* shown = box.button(button))
            shown->setText(caption);
    // NoButton leaves the choice of default to QMessageBox itself.
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // exec() returns the pressed standard button's value, which is cast back to the enum.
    const auto answer = static_cast<QMessageBox::StandardButton>(box.exec());
    if (waiting)
        QApplication::restoreOverrideCursor();
    return answer;
}

} // namespace mw
