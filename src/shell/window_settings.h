#pragma once
// What the window keeps in settings.xml between runs, and from it at start: the last photo,
// the hints, the frame set, the group, frame and scale chosen, Try On, the two windows'
// places, the splitter, the Options window's shadow, background and mat, the print sizes. Read once when the window is made, written when it
// closes.
#include "settings/settings_store.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QMainWindow;

class QWidget;

namespace mw {

class StatusHints;
class PrintSizeForm;
class TOptionsForm;
struct WindowControls;

class WindowSettings {
public:
    // Never throws: a file that cannot be read leaves the defaults and a note for the user
    // (takeProblems()).
    WindowSettings(const QString& folder, QMainWindow& window, const WindowControls& controls, StatusHints& hints);
    ~WindowSettings();

    // The main window's own values. The hints and the frame set go through their menu items, as
    // a click would; `tryOn` turns Try On on. Gives the photo to open at start.
    QString loadWindow(const QString& samplePhoto, const std::function<void()>& tryOn);
    // The Options window's place and values. True when its place was stored.
    bool loadOptions(TOptionsForm& options);
    // The Print Size window's values and View, "Frame Round the Photo".
    void loadPrint(PrintSizeForm& printSize);
    // Applies the stored splitter position once the window has its size on screen.
    void applySplitter();
    // Everything the stored file could not give.
    QStringList takeProblems();

    // Writes every value into settings.xml.
    void save(const QString& lastOpened, bool tryOn, const TOptionsForm& options, const PrintSizeForm& printSize);

private:
    SettingsStore::PrintValues printValuesOf(const PrintSizeForm& form) const;
    bool loadGeometry(QWidget& form);
    void saveGeometry(const QWidget& form);

    std::unique_ptr<SettingsStore> m_store;
    QMainWindow& m_window;
    const WindowControls& m_controls;
    StatusHints& m_hints;
    int m_splitterPosition = -1;  // applied once the window has its size on screen
};

} // namespace mw
