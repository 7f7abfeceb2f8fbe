#include "settings/ui/message_box.h"

#include <QApplication>
#include <QCursor>

namespace mw {

namespace {

MessageHook& messageHook()
{
    static MessageHook hook;
    return hook;
}

} // namespace

QString applicationTitle()
{
    return QStringLiteral("QM Mountwell");
}

void setMessageHook(MessageHook hook)
{
    messageHook() = std::move(hook);
}

QMessageBox::StandardButton showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton)
{
    const QString title = applicationTitle();
    if (const MessageHook& hook = messageHook())
        return hook(MessageRequest{icon, title, text, buttons});

    // A wait cursor left by the command would otherwise sit over the message box.
    const bool waiting = QApplication::overrideCursor() != nullptr;
    if (waiting)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    QMessageBox box(icon, title, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    const auto answer = static_cast<QMessageBox::StandardButton>(box.exec());
    if (waiting)
        QApplication::restoreOverrideCursor();
    return answer;
}

} // namespace mw
