#pragma once
// TFileMenuHandler, the recent-files list at the end of the File menu. It keeps the list,
// builds the menu items, reads the list from options.ini at the first show of its owner and
// writes it back when it is destroyed, and hands every file to open to its owner through
// OnOpen. Only files that exist at that moment are handed over.
#include "settings/ini_file.h"
#include "settings/ui/desktop_services.h"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace mw {

class TFileMenuHandler : public QObject {
    Q_OBJECT
public:
    // Opens a file; true when it was opened.
    using TIOFunction = std::function<bool(const QString& fileName)>;

    // `owner` is the window whose first show starts the list and over which its message boxes
    // appear; `desktop` shows them (null: the real desktop).
    TFileMenuHandler(QWidget* owner, DesktopServicesPtr desktop);
    // Writes the list unless SaveRecentFiles already did (a failure then goes unreported).
    ~TFileMenuHandler() override;

    // --- Properties, with the component's defaults ---
    QString IniFileName() const { return m_iniFileName; }          // "Options.ini"; empty: no file
    void setIniFileName(const QString& name) { m_iniFileName = name; }
    QString IniFolder() const { return m_iniFolder; }              // with a trailing "/"
    void setIniFolder(const QString& folder) { m_iniFolder = folder; }
    int MaxList() const { return m_maxList; }                      // 4; at most 35
    void setMaxList(int count);
    QMenu* FileMenu() const { return m_fileMenu; }
    void setFileMenu(QMenu* menu);
    bool AddShortcut() const { return m_addShortcut; }             // true
    void setAddShortcut(bool on) { m_addShortcut = on; }
    void setOnOpen(TIOFunction f) { m_onOpen = std::move(f); }

    // The program's parameters: the program itself at 0, the file to open at 1.
    void setParameters(const QStringList& parameters) { m_parameters = parameters; }

    const QStringList& FileList() const { return m_fileList; }
    QString CurrentFile() const { return m_currentFile; }
    QAction* ListSeparator() const { return m_listSeparator; }

    // --- Operations ---
    void AddRecentFile(const QString& path);
    void RebuildMenu();
    void LoadRecentFiles();
    // Writes the list into the INI file, once. Throws mw::FileError when it cannot; the old
    // file then stays whole.
    void SaveRecentFiles();
    // The owner's first show, after the owner's own show handler: reads the list, then opens
    // the command-line file. Later shows do nothing.
    void OwnerShowHook();

public slots:
    void RecentItemClick();

private:
    void removeRecentItems();

    QWidget* m_owner = nullptr;
    DesktopServicesPtr m_desktop;
    QString m_iniFileName = QStringLiteral("Options.ini");
    QString m_iniFolder;
    int m_maxList = 4;
    QPointer<QMenu> m_fileMenu;
    bool m_addShortcut = true;
    TIOFunction m_onOpen;
    QStringList m_parameters;

    QStringList m_fileList;
    QString m_currentFile;
    QPointer<QAction> m_listSeparator;
    std::optional<IniFile> m_iniFile;  // exists only once a load ran
    bool m_started = false;
};

} // namespace mw
