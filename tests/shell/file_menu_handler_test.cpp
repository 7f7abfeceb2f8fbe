// TFileMenuHandler on a menu of its own: captions and shortcuts, the limits of the list, the
// start-up argument, and when options.ini is written.
#include "settings/ui/file_menu_handler.h"
#include "support/scripted_desktop.h"

#include "settings/ini_file.h"
#include "settings/ui/message_box.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

namespace mw {

// Qt Test fixture: init runs before each test function and cleanup after it, so each test gets a
// new owner, menu and handler. The folder and the scripted desktop last for the whole run.
class FileMenuHandlerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void captionsAndShortcuts_data();
    void captionsAndShortcuts();
    void maxListStopsAt35AndTrimsTheList();
    void startUpArgument_data();
    void startUpArgument();
    void listIsWrittenOnlyWhenItWasRead();
    void failedOpenChangesNothing();

private:
    QString touch(const QString& name);
    QList<QAction*> recentActions() const;

    QTemporaryDir m_dir;
    std::unique_ptr<QWidget> m_owner;
    QMenu* m_menu = nullptr;
    TFileMenuHandler* m_handler = nullptr;
    QStringList m_opened;
    QList<MessageRequest> m_messages;
    // Shared with each handler, so its message requests reach the callback set in initTestCase.
    std::shared_ptr<test::ScriptedDesktop> m_desktop = std::make_shared<test::ScriptedDesktop>();
};

void FileMenuHandlerTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Every message the handler asks for is recorded and answered with Ok, so tests can assert
    // that none was shown.
    m_desktop->onMessage = [this](const MessageRequest& request) {
        m_messages << request;
        return QMessageBox::Ok;
    };
}

void FileMenuHandlerTest::init()
{
    m_opened.clear();
    m_messages.clear();
    m_owner = std::make_unique<QWidget>();
    m_menu = new QMenu(m_owner.get());
    m_menu->addAction(QStringLiteral("Open..."));
    m_menu->addAction(QStringLiteral("Exit"));
    // The handler is given the owner, and the tests destroy the owner, not the handler, to see
    // what gets written to Options.ini.
    m_handler = new TFileMenuHandler(m_owner.get(), m_desktop);
    m_handler->setIniFolder(m_dir.path() + "/");
    m_handler->setFileMenu(m_menu);
    m_handler->setOnOpen([this](const QString& path) {
        m_opened << path;
        return true;
    });
}

void FileMenuHandlerTest::cleanup()
{
    m_owner.reset();
    // Removing Options.ini makes each test start with no saved list.
    QFile::remove(m_dir.filePath("Options.ini"));
}

QString FileMenuHandlerTest::touch(const QString& name)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write("x");
    return path;
}

QList<QAction*> FileMenuHandlerTest::recentActions() const
{
    const QList<QAction*> items = m_menu->actions();
    // The recent entries are the actions after the separator; with no separator in the menu the
    // list is empty.
    const qsizetype separator = items.indexOf(m_handler->ListSeparator());
    return separator < 0 ? QList<QAction*>() : items.mid(separator + 1);
}

void FileMenuHandlerTest::captionsAndShortcuts_data()
{
    QTest::addColumn<bool>("addShortcut");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::newRow("first, numbered") << true << 0 << "&1 /p/f0.jpg" << QKeySequence("Alt+1");
    QTest::newRow("ninth, numbered") << true << 8 << "&9 /p/f8.jpg" << QKeySequence("Alt+9");
    // After Alt+1 to Alt+9 the shortcuts go on with letters, so index 9 is A and index 34, the
    // 35th entry, is Z.
    QTest::newRow("tenth, lettered") << true << 9 << "&A /p/f9.jpg" << QKeySequence("Alt+A");
    QTest::newRow("last, lettered") << true << 34 << "&Z /p/f34.jpg" << QKeySequence("Alt+Z");
    QTest::newRow("plain path") << false << 9 << "/p/f9.jpg" << QKeySequence();
}

void FileMenuHandlerTest::captionsAndShortcuts()
{
    QFETCH(bool, addShortcut);
    QFETCH(int, index);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);
    m_handler->setAddShortcut(addShortcut);
    m_handler->setMaxList(35);
    // Paths are added from 34 down to 0 and each new one goes on top, so entry i ends up as f{i}.
    for (int i = 34; i >= 0; --i)
        m_handler->AddRecentFile(QStringLiteral("/p/f%1.jpg").arg(i));
    const QList<QAction*> items = recentActions();
    QCOMPARE(items.size(), 35);
    QCOMPARE(items[index]->text(), caption);
    QCOMPARE(items[index]->shortcut(), shortcut);
}

void FileMenuHandlerTest::maxListStopsAt35AndTrimsTheList()
{
    // The default limit is 4, and 50 is cut to 35, which is the nine digits plus 26 letters.
    QCOMPARE(m_handler->MaxList(), 4);
    m_handler->setMaxList(50);
    QCOMPARE(m_handler->MaxList(), 35);
    for (int i = 0; i < 6; ++i)
        m_handler->AddRecentFile(QStringLiteral("/p/f%1.jpg").arg(i));
    // Lowering the limit drops the oldest entries: of f0 to f5, only the last three added remain,
    // newest first.
    m_handler->setMaxList(3);
    QCOMPARE(m_handler->FileList(), (QStringList{"/p/f5.jpg", "/p/f4.jpg", "/p/f3.jpg"}));
    QCOMPARE(recentActions().size(), 3);
    // A path with an ampersand is shown as it is, not as a mnemonic.
    m_handler->setAddShortcut(false);
    m_handler->AddRecentFile("/p/Tom & Ann.jpg");
    // The ampersand is doubled in the caption, so the menu shows it instead of taking it as a
    // mnemonic.
    QCOMPARE(recentActions().first()->text(), QStringLiteral("/p/Tom && Ann.jpg"));
}

void FileMenuHandlerTest::startUpArgument_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("opened");
    QTest::newRow("existing file") << "arg.jpg" << true;
    QTest::newRow("no such file") << "nowhere.jpg" << false;
    QTest::newRow("a folder") << "." << false;
}

void FileMenuHandlerTest::startUpArgument()
{
    QFETCH(QString, argument);
    QFETCH(bool, opened);
    const QString photo = touch("arg.jpg");
    // Parameters are given like a command line with the program first; the second entry is the
    // file to open.
    m_handler->setParameters({"/usr/bin/mountwell", m_dir.filePath(argument)});
    // The first show opens the argument only when it names an existing file, not a folder; that
    // file then becomes the list and the current file. No message is shown either way.
    m_handler->OwnerShowHook();
    QCOMPARE(m_opened, opened ? QStringList{photo} : QStringList());
    QCOMPARE(m_handler->FileList(), opened ? QStringList{photo} : QStringList());
    QCOMPARE(m_handler->CurrentFile(), opened ? photo : QString());
    QVERIFY(m_messages.isEmpty());
    // Only the first show starts the list.
    m_handler->OwnerShowHook();
    QCOMPARE(m_opened.size(), opened ? 1 : 0);
}

void FileMenuHandlerTest::listIsWrittenOnlyWhenItWasRead()
{
    const QString ini = m_dir.filePath("Options.ini");
    m_handler->AddRecentFile("/p/a.jpg");
    m_owner.reset();  // destroyed without a load: nothing written
    QVERIFY(!QFile::exists(ini));

    // init is called by hand to get a new owner and handler within the same test.
    init();
    const QString photo = touch("b.jpg");
    m_handler->OwnerShowHook();  // no options.ini yet: an empty list
    QVERIFY(m_handler->FileList().isEmpty());
    m_handler->AddRecentFile(photo);
    // This handler read the list on show, so destroying the owner writes it, with the newest path
    // as File0.
    m_owner.reset();
    QCOMPARE(IniFile(ini).readString("RecentFiles", "File0"), photo);
}

void FileMenuHandlerTest::failedOpenChangesNothing()
{
    const QString a = touch("a.jpg");
    const QString b = touch("b.jpg");
    m_handler->AddRecentFile(a);
    m_handler->AddRecentFile(b);
    m_handler->setOnOpen([](const QString&) { return false; });
    // Index 1 is a, the older entry. The open fails, so the order stays b then a and no current
    // file is set.
    recentActions().at(1)->trigger();
    QCOMPARE(m_handler->FileList(), (QStringList{b, a}));
    QVERIFY(m_handler->CurrentFile().isEmpty());
    QVERIFY(m_messages.isEmpty());
}

} // namespace mw

QTEST_MAIN(mw::FileMenuHandlerTest)
#include "file_menu_handler_test.moc"
