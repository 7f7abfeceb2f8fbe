#pragma once
// TFileMenuHandler, the recent-files list at the end of the File menu. It keeps the list,
// builds the menu items, reads the list from options.ini at the first show of its owner and
// writes it back when it is destroyed, and hands every file to open to its owner through
// OnOpen. Only files that exist at that moment are handed over.
#include "settings/ini_file.h"

#include <QAction>
#include <QIcon>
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
    using TSetCaption = std::function<void(const QString& fileName)>;
    // The icon for an icon-list index (NewItemImageIndex).
    using IconProvider = std::function<QIcon(int index)>;

    // `owner` is the window whose first show starts the list and whose message boxes it uses.
    explicit TFileMenuHandler(QWidget* owner);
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
    QString NotFoundString() const { return m_notFoundString; }    // "File %s not found."
    void setNotFoundString(const QString& text) { m_notFoundString = text; }
    bool AddShortcut() const { return m_addShortcut; }             // true
    void setAddShortcut(bool on) { m_addShortcut = on; }
    int NewItemImageIndex() const { return m_newItemImageIndex; }  // -1: no icon
    void setNewItemImageIndex(int index) { m_newItemImageIndex = index; }
    void setIconProvider(IconProvider provider) { m_icons = std::move(provider); }
    bool EnableMenuList() const { return m_enableMenuList; }       // true
    void setEnableMenuList(bool on);
    bool MoveToTop() const { return m_moveToTop; }                 // true
    void setMoveToTop(bool on) { m_moveToTop = on; }
    int ParamCountLook() const { return m_paramCountLook; }        // 1; 0: open no argument
    void setParamCountLook(int index) { m_paramCountLook = index; }
    bool LoadNewOnStart() const { return m_loadNewOnStart; }       // true
    void setLoadNewOnStart(bool on) { m_loadNewOnStart = on; }
    void setOnOpen(TIOFunction f) { m_onOpen = std::move(f); }
    void setOnNew(std::function<void()> f) { m_onNew = std::move(f); }
    void setOnNewFormCaption(TSetCaption f) { m_onNewFormCaption = std::move(f); }

    // The program's parameters as ParamCountLook counts them: the program itself at 0.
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
    void openedFromList(const QString& path);

    QWidget* m_owner = nullptr;
    QString m_iniFileName = QStringLiteral("Options.ini");
    QString m_iniFolder;
    int m_maxList = 4;
    QPointer<QMenu> m_fileMenu;
    QString m_notFoundString = QStringLiteral("File %s not found.");
    bool m_addShortcut = true;
    int m_newItemImageIndex = -1;
    IconProvider m_icons;
    bool m_enableMenuList = true;
    bool m_moveToTop = true;
    int m_paramCountLook = 1;
    bool m_loadNewOnStart = true;
    TIOFunction m_onOpen;
    std::function<void()> m_onNew;
    TSetCaption m_onNewFormCaption;
    QStringList m_parameters;

    QStringList m_fileList;
    QString m_currentFile;
    QPointer<QAction> m_listSeparator;
    std::optional<IniFile> m_iniFile;  // exists only once a load ran
    bool m_started = false;
};

} // namespace mw
