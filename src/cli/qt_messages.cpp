/*
 * Installs a Qt message handler that drops every message except fatal ones, which it prints to
 * stderr with the tool's prefix.
 */
#include "cli/qt_messages.h"

#include <QString>
#include <QtGlobal>

#include <iostream>

namespace mw::cli {

namespace {
void qtMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg)
        std::cerr << "mountwell-frame: " << message.toStdString() << std::endl;
}
} // namespace

void dropQtNotes()
{
    qInstallMessageHandler(qtMessages);
}

} // namespace mw::cli
