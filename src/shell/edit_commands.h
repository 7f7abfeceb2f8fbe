#pragma once
// The Edit menu: its items' states (from the document, the clipboard and the view's
// selection), Undo of the drop shadow (the first one after a framing rebuilds its picture on
// another thread), Crop and Paste, and the menu's keys, which refresh the states first as the
// menu itself does.
#include "settings/ui/desktop_services.h"

#include <QObject>

#include <functional>
#include <map>

class QAction;
class QKeySequence;
class QWidget;

namespace mw {

class BackgroundWork;
class PhotoDocument;
class PhotoOpener;
struct WindowControls;

class EditCommands : public QObject {
    Q_OBJECT
public:
    EditCommands(PhotoDocument& document, PhotoOpener& opener, const WindowControls& controls,
                 DesktopServicesPtr desktop, QWidget* window);

    // The items' states and the view's mouse behaviour, as the document allows them now.
    void updateStates();
    // Undo's state: its menu item stays hidden, so the item cannot hold it.
    bool undoEnabled() const { return m_undoEnabled; }

    void undo();
    void crop();
    void paste();
    // The first Undo after a framing: its picture is being rebuilt.
    bool undoPending() const { return m_undoRebuilding; }

    // `keys` act as `item` does: the Edit states are refreshed (`refresh`, the menu's own
    // click), then `command` runs when the item is enabled.
    void bindShortcut(const QKeySequence& keys, QAction* item, std::function<void()> refresh,
                      std::function<void()> command);

signals:
    // The document's shown picture changed (an undo, a crop); `newPhoto` for a paste.
    void pictureChanged(bool newPhoto);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showUndone();

    PhotoDocument& m_document;
    PhotoOpener& m_opener;
    const WindowControls& m_controls;
    DesktopServicesPtr m_desktop;
    QWidget* m_window;
    BackgroundWork* m_undoWork;
    bool m_undoRebuilding = false;
    bool m_undoEnabled = false;
    // The Edit items' keys, by the item that shows them.
    std::map<QObject*, std::function<void()>> m_shortcuts;
};

} // namespace mw
