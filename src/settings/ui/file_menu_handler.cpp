#include "settings/ui/file_menu_handler.h"

#include "imaging/status.h"
#include "settings/recent_files.h"
#include "settings/ui/message_box.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

namespace mw {
namespace {

constexpr int kMostItems = 35;  // keys 1..9 and A..Z

bool fileExists(const QString& path)
{
    return QFileInfo(path).isFile();
}

QChar shortcutKey(int index)
{
    return index < 9 ? QChar(u'1' + index) : QChar(u'A' + (index - 9));
}

} // namespace

TFileMenuHandler::TFileMenuHandler(QWidget* owner, DesktopServicesPtr desktop)
    : QObject(owner), m_owner(owner), m_desktop(desktop ? std::move(desktop) : systemDesktop())
{
    setObjectName(QStringLiteral("FileMenuHandler"));
}

TFileMenuHandler::~TFileMenuHandler()
{
    // The owner writes the list when it closes and reports a failure; this only keeps the list
    // of an owner that never did, and has nobody left to tell.
    try {
        SaveRecentFiles();
    } catch (const FileError&) {
    }
}

void TFileMenuHandler::setMaxList(int count)
{
    m_maxList = std::min(count, kMostItems);
    RebuildMenu();
}

void TFileMenuHandler::setFileMenu(QMenu* menu)
{
    m_fileMenu = menu;
    RebuildMenu();
}

void TFileMenuHandler::removeRecentItems()
{
    const QList<QAction*> items = m_fileMenu->actions();
    const qsizetype separator = items.indexOf(m_listSeparator.data());
    if (separator < 0)
        return;
    for (qsizetype i = items.size() - 1; i > separator; --i) {
        m_fileMenu->removeAction(items[i]);
        // The item may be the one whose click is running.
        items[i]->deleteLater();
    }
}

void TFileMenuHandler::RebuildMenu()
{
    if (!m_fileMenu)
        return;
    while (m_fileList.size() > m_maxList)
        m_fileList.removeLast();
    if (!m_listSeparator) {
        m_listSeparator = new QAction(m_fileMenu);
        m_listSeparator->setObjectName(QStringLiteral("ListSeparator"));
        m_listSeparator->setSeparator(true);
        m_listSeparator->setVisible(false);
        m_fileMenu->addAction(m_listSeparator);
    }
    m_listSeparator->setVisible(!m_fileList.isEmpty());
    removeRecentItems();
    for (int i = 0; i < m_fileList.size(); ++i) {
        const QString& path = m_fileList[i];
        QString shown = path;
        shown.replace(u'&', QStringLiteral("&&"));  // shown as stored, not as a mnemonic
        auto* item = new QAction(m_fileMenu);
        item->setObjectName(QStringLiteral("RecentFile%1").arg(i));
        item->setData(path);
        if (m_addShortcut) {
            const QChar key = shortcutKey(i);
            item->setText(u'&' + key + u' ' + shown);
            item->setShortcut(QKeySequence(QStringLiteral("Alt+") + key));
        } else {
            item->setText(shown);
        }
        connect(item, &QAction::triggered, this, &TFileMenuHandler::RecentItemClick);
        m_fileMenu->addAction(item);
    }
}

void TFileMenuHandler::AddRecentFile(const QString& path)
{
    putOnTop(m_fileList, path);
    RebuildMenu();
}

void TFileMenuHandler::LoadRecentFiles()
{
    const QString path = m_iniFolder + m_iniFileName;
    if (!m_iniFile) {
        m_iniFile.emplace();
        // A missing file is an empty list; the file is made at the end of the run.
        (void)m_iniFile->load(path);
    }
    m_fileList = readRecentFiles(*m_iniFile, fileExists);
    RebuildMenu();
}

void TFileMenuHandler::SaveRecentFiles()
{
    if (!m_iniFile)
        return;
    // Written once: a failure is reported by the caller, not met again at destruction.
    m_iniFile.reset();
    // Read again: another section may have changed since the start.
    const QString path = m_iniFolder + m_iniFileName;
    IniFile current;
    // Never replace a file whose other sections could not be read; the old file stays whole.
    if (const Status read = current.load(path); !read && QFileInfo::exists(path))
        throw FileError(read.reason());
    writeRecentFiles(current, m_fileList);
    current.save(path);
}

void TFileMenuHandler::OwnerShowHook()
{
    if (m_started)
        return;
    m_started = true;
    if (m_iniFolder.isEmpty())
        m_iniFolder = QCoreApplication::applicationDirPath() + u'/';
    if (!m_iniFileName.isEmpty())
        LoadRecentFiles();

    const QString argument = m_parameters.value(1);
    if (!argument.isEmpty() && fileExists(argument) && m_onOpen) {
        const QString path = QFileInfo(argument).absoluteFilePath();
        if (m_onOpen(path)) {
            m_currentFile = path;
            putOnTop(m_fileList, path);
            RebuildMenu();
        }
    }
}

void TFileMenuHandler::RecentItemClick()
{
    auto* item = qobject_cast<QAction*>(sender());
    if (!item || !m_fileMenu || !m_listSeparator)
        return;
    const QList<QAction*> items = m_fileMenu->actions();
    const qsizetype i = items.indexOf(item) - items.indexOf(m_listSeparator.data()) - 1;
    if (i < 0 || i >= m_fileList.size())
        return;
    const QString path = m_fileList[i];
    if (!fileExists(path)) {
        m_desktop->showMessage(m_owner, QMessageBox::Critical, QStringLiteral("File %1 not found.").arg(path));
        m_fileList.removeAt(i);
        RebuildMenu();
        return;
    }
    if (m_onOpen && m_onOpen(path)) {
        m_currentFile = path;
        m_fileList.move(i, 0);
        RebuildMenu();
    }
}

} // namespace mw
