#pragma once
// A desktop for window tests: message boxes answered by the test (Ok by default), documents and
// addresses recorded instead of opened, and the program's folder where the test put one.
#include "settings/ui/desktop_services.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace mw::test {

class ScriptedDesktop : public DesktopServices {
public:
    // Empty: the test executable's own folder.
    QString folder;
    // Answers each box; unset: Ok.
    std::function<QMessageBox::StandardButton(const MessageRequest&)> onMessage;
    // Says whether the address opened; unset: it did.
    std::function<bool(const QUrl&)> onOpenUrl;

    mutable QStringList messages;  // every box's text, in order
    mutable QList<QUrl> opened;    // every address handed over, in order

    QMessageBox::StandardButton answer(QWidget*, const MessageRequest& request,
                                       QMessageBox::StandardButton) const override
    {
        messages << request.text;
        return onMessage ? onMessage(request) : QMessageBox::Ok;
    }
    bool openUrl(const QUrl& url) const override
    {
        opened << url;
        return onOpenUrl ? onOpenUrl(url) : true;
    }
    QString programFolder() const override
    {
        if (folder.isEmpty())
            return DesktopServices::programFolder();
        return folder.endsWith(u'/') ? folder : folder + u'/';
    }
};

} // namespace mw::test
