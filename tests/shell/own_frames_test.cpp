// An installed program with the user's own frames: the browser's union, the inset dialog
// writing the user's file, a frame made from a picture, and cells that warn of a broken frame.
#include "fixture_library.h"
#include "framelib/frame_pictures.h"
#include "support/scripted_desktop.h"

#include "framelib/frame_library.h"
#include "framelib/inset_offsets.h"
#include "framelib/layered_library.h"
#include "framelib/ui/frame_browser.h"
#include "framelib/ui/frame_thumbnail_model.h"
#include "framelib/ui/inset_form.h"
#include "imaging/image_io.h"
#include "settings/ini_file.h"
#include "shell/app.h"
#include "shell/mw_main.h"
#include "shell/new_frame_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace mwtest;

namespace mw {

// Each test gets a fresh temporary tree with an installed shared library under usr/share and the
// user's library under home. Each message box the program raises goes through the scripted
// desktop, which records it in m_messages and answers with m_reply.
class OwnFramesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void browserListsTheUsersFramesOverTheShared();
    void insetSettingsWriteTheUsersFileOnly();
    void newFrameFromPictureIsListedAtOnce();
    void newFrameRefusalsKeepTheLibrary();
    void cellOfABrokenFrameWarns();
    void aNewFrameNamedLikeAnInstalledOneIsAskedAbout();
    void deleteMyFrameBringsTheInstalledOneBack();

private:
    // The shared group folder is "Wood" and the user's is "wood". The browser treats them as one
    // group, so every expectation spells out which library's case it expects.
    QString shared(const QString& rest) const { return m_dir->path() + "/usr/share/mountwell/frames/" + rest; }
    QString user(const QString& rest) const { return m_dir->path() + "/home/.local/share/mountwell/frames/" + rest; }
    // Each row's top caption and name caption, joined with nothing between them. Expectations such
    // as "150dpi/Wood/ash" therefore carry the folder's own case and show which library a row came
    // from.
    QStringList captions(TMWMainForm& window) const;
    // Answers the next modal dialog of type T once it is up.
    template <class T>
    void answer(std::function<void(T&)> answer);

    std::unique_ptr<QTemporaryDir> m_dir;
    // Every message request of the current test, in order. Cleared in init.
    QList<MessageRequest> m_messages;
    // Read afresh at each message, so a test can switch between No and Yes between triggers.
    QMessageBox::StandardButton m_reply = QMessageBox::Ok;
    std::shared_ptr<test::ScriptedDesktop> m_desktop = std::make_shared<test::ScriptedDesktop>();
};

void OwnFramesTest::initTestCase()
{
    // Test mode keeps QStandardPaths off the real user folders. Closing a dialog or window must
    // not quit the application between tests.
    QStandardPaths::setTestModeEnabled(true);
    QApplication::setQuitOnLastWindowClosed(false);
    // The lambda reads m_reply when the message arrives, not when it is installed here.
    m_desktop->onMessage = [this](const MessageRequest& request) {
        m_messages << request;
        return m_reply;
    };
}

void OwnFramesTest::init()
{
    m_messages.clear();
    m_reply = QMessageBox::Ok;
    // A new temporary tree per test, so files written by one test never reach the next.
    m_dir = std::make_unique<QTemporaryDir>();
    useFreshHome(m_dir->filePath("home"));
    // An installed program: nothing beside it, the shared library under its prefix.
    QDir().mkpath(m_dir->filePath("usr/bin"));
    m_desktop->folder = m_dir->filePath("usr/bin");
    // Both resolution sets install oak and ash, but only 150dpi gets a group settings file and
    // user copies. Listing "150dpi" is what exercises the overlay.
    for (const char* dpi : {"150dpi", "300dpi"}) {
        writeFrame(shared(QString(dpi) + "/Wood"), "oak");
        writeFrame(shared(QString(dpi) + "/Wood"), "ash", 20);
    }
    // The group default for the shared Wood frames: left 4, top 5. The inset dialog must show it
    // for ash, which has no section of its own.
    writeBytes(shared("150dpi/Wood/settings.ini"), "[transparent offsets]\r\noffsetLeft=4\r\noffsetTop=5\r\n");
    // The user's oak shadows the shared oak; pine exists only in the user's library. Pine's
    // thumbnail is expected to be 60 wide further down, matching the 60 given here.
    writeFrame(user("150dpi/wood"), "oak", 40);
    writeFrame(user("150dpi/wood"), "pine", 60);
}

void OwnFramesTest::cleanup()
{
    // Cleared before the tree is removed, so the desktop never names a folder that is gone.
    m_desktop->folder.clear();
    m_dir.reset();
}

QStringList OwnFramesTest::captions(TMWMainForm& window) const
{
    QStringList names;
    const FrameThumbnailModel* model = window.frameBrowser()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->entry(row).topCaption + model->entry(row).nameCaption;
    return names;
}

// A modal dialog's exec blocks the call that opened it, so the answer has to come from a timer
// firing inside the dialog's own event loop. Register it before triggering the action. One call
// answers one dialog; a dialog that comes back needs another call.
template <class T>
void OwnFramesTest::answer(std::function<void(T&)> answer)
{
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [poll, answer] {
        // A modal widget of another type is ignored and polling goes on.
        if (auto* form = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // The timer stops before the callback runs because the callback may spin nested event
            // loops (QTRY_VERIFY, a click that raises a question). The timer would otherwise fire
            // again and answer the same form twice.
            poll->stop();
            poll->deleteLater();
            answer(*form);
        }
    });
    poll->start(5);
}

void OwnFramesTest::browserListsTheUsersFramesOverTheShared()
{
    TMWMainForm window(m_desktop);
    window.frameBrowser()->ListFrameGroups("150dpi");
    // Wood and wood count as one group in the folder box.
    QCOMPARE(window.frameBrowser()->foldersBox()->count(), 1);
    // ash from the shared library, oak and pine from the user's (the user's oak wins).
    QCOMPARE(captions(window), (QStringList{"150dpi/Wood/ash", "150dpi/wood/oak", "150dpi/wood/pine"}));
    // The file name, not just the caption, proves that row 1 is the user's oak and not the shared
    // one.
    QCOMPARE(window.frameBrowser()->model()->entry(1).fileName, user("150dpi/wood/oak_thumb.jpg"));
}

void OwnFramesTest::insetSettingsWriteTheUsersFileOnly()
{
    // The bytes are captured before any window exists, so the later comparison catches any
    // rewrite, even one with unchanged values.
    const QByteArray sharedBefore = [this] {
        QFile f(shared("150dpi/Wood/settings.ini"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    TMWMainForm window(m_desktop);
    window.frameBrowser()->ListFrameGroups("150dpi");
    window.frameBrowser()->setSelectedIndex(0);  // ash, shared
    // Starts at -1 so a dialog that never appears fails the check on 4.
    int shownLeft = -1;
    answer<TInsetForm>([&](TInsetForm& form) {
        shownLeft = form.leftField()->value();
        form.leftField()->setValue(21);
        form.topField()->setValue(22);
        form.okButton()->click();
    });
    // Returns only after the dialog has been answered and closed.
    window.findChild<QAction*>("InsetSettings1")->trigger();
    QCOMPARE(m_messages.size(), 0);
    QCOMPARE(shownLeft, 4);  // the shared group default
    // The user's file is written in the lowercase user folder, although ash lives in the shared
    // "Wood".
    const IniFile written(user("150dpi/wood/settings.ini"));
    QCOMPARE(written.readInteger("transparent offsets", "offsetLeft", 0), 21);
    QFile f(shared("150dpi/Wood/settings.ini"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), sharedBefore);
    // Asked with the shared folder path, the library still returns the user's 21 and 22: the
    // user's settings cover the shared ones when read.
    QCOMPARE(readInsetOffsets(window.frameBrowser()->library(), shared("150dpi/Wood/"), "ash"), (InsetOffsets{21, 22}));
}

void OwnFramesTest::newFrameFromPictureIsListedAtOnce()
{
    const QString picture = m_dir->filePath("ring.png");
    // A picture with a border of 30, which the dialog must find by itself (checked by foundBorder
    // below).
    QVERIFY(writeImage(picture.toStdString(), drawFramePicture(240, 180, 30, Moulding::Beads, true)).isOk());
    TMWMainForm window(m_desktop);
    window.frameBrowser()->ListFrameGroups("150dpi");

    // Zero so a dialog that never shows fails the check for 30.
    int foundBorder = 0;
    bool previewShown = false;
    answer<TNewFrameForm>([&](TNewFrameForm& form) {
        // The picture is set first because the border field is read from it.
        form.setPicturePath(picture);
        foundBorder = form.borderField()->value();
        form.groupBox()->setCurrentText("Mine");
        form.nameEdit()->setText("Ring");
        // QTRY_VERIFY inside the callback returns from it on timeout. previewShown then stays
        // false and the later QVERIFY reports the failure.
        QTRY_VERIFY(!form.previewLabel()->pixmap().isNull());
        previewShown = true;
        form.saveButton()->click();
    });
    window.findChild<QAction*>("NewFrameFromPicture1")->trigger();
    QCOMPARE(m_messages.size(), 0);
    QCOMPARE(foundBorder, 30);
    QVERIFY(previewShown);
    // Saving writes both resolution sets, though only 150dpi is listed: the pieces and the
    // thumbnail under each.
    for (const char* dpi : {"150dpi", "300dpi"})
        for (const char* file : {"Ring_01.png", "Ring_09.png", "Ring_thumb.jpg"})
            QVERIFY2(QFileInfo::exists(user(QString(dpi) + "/Mine/" + file)), file);
    // Listed at once, in its group, and selected.
    QCOMPARE(window.frameBrowser()->foldersBox()->currentText(), QStringLiteral("Mine"));
    QCOMPARE(window.frameBrowser()->selectedNameCaption(), QStringLiteral("Ring"));
}

void OwnFramesTest::newFrameRefusalsKeepTheLibrary()
{
    const QString picture = m_dir->filePath("plain.png");
    QVERIFY(writeImage(picture.toStdString(), drawFramePicture(200, 160, 24, Moulding::Plain, true)).isOk());
    const QString noOpening = m_dir->filePath("solid.png");
    // A uniform picture with no opening, for the first refusal.
    QVERIFY(writeImage(noOpening.toStdString(), Image(200, 160, false, Rgba{90, 60, 30, 255})).isOk());
    TMWMainForm window(m_desktop);
    window.frameBrowser()->ListFrameGroups("150dpi");

    struct Case {
        QString picture, group, name;
        const char* problemPart;
    };
    // Expected fragments of the problem text: a picture without an opening, an underscore in the
    // name, a group climbing out with "..", and an empty name. The empty fragment always matches,
    // so that case checks only the disabled Save button.
    const Case cases[] = {
        {noOpening, "Mine", "solid", "opening"},
        {picture, "Mine", "two_parts", "_"},
        {picture, "../up", "x", ".."},
        {picture, "Mine", "", ""},
    };
    // A fresh answer per case, since each answer handles a single dialog.
    for (const Case& c : cases) {
        QString problem;
        // Starts true so a dialog that never shows fails the disabled check.
        bool saveEnabled = true;
        answer<TNewFrameForm>([&](TNewFrameForm& form) {
            form.setPicturePath(c.picture);
            form.groupBox()->setCurrentText(c.group);
            form.nameEdit()->setText(c.name);
            problem = form.problem();
            saveEnabled = form.saveButton()->isEnabled();
            form.reject();
        });
        window.findChild<QAction*>("NewFrameFromPicture1")->trigger();
        QVERIFY2(!saveEnabled, qPrintable(c.name));
        QVERIFY2(problem.contains(QString::fromLatin1(c.problemPart)), qPrintable(problem));
    }
    // No refusal may have left the new group behind.
    QVERIFY(!QDir(user("150dpi/Mine")).exists());

    // A frame of that name is there: the user is asked, and No goes back to the dialog.
    int shown = 0;
    // "PINE" in "Wood" differs in case from the user's wood/pine in both the group and the name,
    // yet it must still be seen as a clash. The first showing saves; the second, after the No,
    // rejects.
    std::function<void(TNewFrameForm&)> fill = [&](TNewFrameForm& form) {
        ++shown;
        if (shown == 1) {
            form.setPicturePath(picture);
            form.groupBox()->setCurrentText("Wood");
            form.nameEdit()->setText("PINE");
            form.saveButton()->click();
            answer<TNewFrameForm>(fill);  // the dialog comes back after the question
        } else {
            form.reject();
        }
    };
    m_reply = QMessageBox::No;
    answer<TNewFrameForm>(fill);
    window.findChild<QAction*>("NewFrameFromPicture1")->trigger();
    // Two showings: the original and the one after the question.
    QCOMPARE(shown, 2);
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(m_messages[0].text.contains("already"));
    const Image thumb = [this] {
        Image img;
        (void)readImage(user("150dpi/wood/pine_thumb.jpg").toStdString(), img);
        return img;
    }();
    // The existing pine keeps its 60-wide thumbnail, so nothing was overwritten.
    QCOMPARE(thumb.width(), 60);  // the fixture's thumbnail, not a new one
}

void OwnFramesTest::cellOfABrokenFrameWarns()
{
    // Pine loses one of its pieces.
    QFile::remove(user("150dpi/wood/pine_07.png"));
    TMWMainForm window(m_desktop);
    window.frameBrowser()->ListFrameGroups("150dpi");
    // Problems are known only once the browser has finished filling the model.
    QTRY_VERIFY(!window.frameBrowser()->isFilling());
    const FrameThumbnailModel* model = window.frameBrowser()->model();
    QCOMPARE(model->entry(2).nameCaption, QStringLiteral("pine"));
    QVERIFY(model->entry(2).problem.contains("missing piece pine_07.png"));
    // The same warning reaches the cell's status tip.
    QVERIFY(model->data(model->index(2), Qt::StatusTipRole).toString().contains("pine_07.png"));
    QVERIFY(model->entry(0).problem.isEmpty());
}

void OwnFramesTest::aNewFrameNamedLikeAnInstalledOneIsAskedAbout()
{
    const QString picture = m_dir->filePath("plain.png");
    QVERIFY(writeImage(picture.toStdString(), drawFramePicture(200, 160, 24, Moulding::Plain, true)).isOk());
    TMWMainForm window(m_desktop);
    window.frameBrowser()->ListFrameGroups("150dpi");
    // "ash" is installed only: No goes back to the dialog and writes nothing; Yes saves it.
    for (const QMessageBox::StandardButton reply : {QMessageBox::No, QMessageBox::Yes}) {
        // Cleared per pass so each pass must raise exactly one question.
        m_messages.clear();
        m_reply = reply;
        int shown = 0;
        std::function<void(TNewFrameForm&)> fill = [&](TNewFrameForm& form) {
            if (++shown > 1) {
                form.reject();
                return;
            }
            form.setPicturePath(picture);
            form.groupBox()->setCurrentText("Wood");
            form.nameEdit()->setText("ash");
            if (reply == QMessageBox::No)
                answer<TNewFrameForm>(fill);  // the dialog comes back after the question
            form.saveButton()->click();
        };
        answer<TNewFrameForm>(fill);
        window.findChild<QAction*>("NewFrameFromPicture1")->trigger();
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages[0].text.contains("Yours will be shown instead of the installed frame"),
                 qPrintable(m_messages[0].text));
        // Either case of the group folder is accepted, because "Wood" and "wood" are one group and
        // the saved files may go to either. They must exist only after Yes.
        QCOMPARE(QFileInfo::exists(user("150dpi/Wood/ash_thumb.jpg")) || QFileInfo::exists(user("150dpi/wood/ash_thumb.jpg")),
                 reply == QMessageBox::Yes);
    }
}

void OwnFramesTest::deleteMyFrameBringsTheInstalledOneBack()
{
    // The user's settings hold sections for oak and pine, so deleting oak must remove oak's
    // section and keep pine's.
    writeBytes(user("150dpi/wood/settings.ini"), "[oak]\r\noffsetLeft=9\r\noffsetTop=9\r\n[pine]\r\noffsetLeft=3\r\n");
    TMWMainForm window(m_desktop);
    FrameBrowser* browser = window.frameBrowser();
    browser->ListFrameGroups("150dpi");
    QCOMPARE(captions(window), (QStringList{"150dpi/Wood/ash", "150dpi/wood/oak", "150dpi/wood/pine"}));
    // Installed frames have no menu; the user's have Delete My Frame.
    QCOMPARE(browser->frameMenuFor(0), nullptr);
    // The test owns the returned menu and deletes it at the end.
    std::unique_ptr<QMenu> menu(browser->frameMenuFor(1));
    QVERIFY(menu);
    auto* remove = menu->findChild<QAction*>("DeleteMyFrame");
    QVERIFY(remove);
    QCOMPARE(remove->text(), QStringLiteral("Delete My Frame..."));

    // No still asks the question (one message) but leaves every file in place.
    m_reply = QMessageBox::No;
    remove->trigger();
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(m_messages[0].text.contains("The installed frame of that name shows again"));
    QVERIFY(QFileInfo::exists(user("150dpi/wood/oak_thumb.jpg")));

    m_reply = QMessageBox::Yes;
    remove->trigger();
    // Yes removes the thumbnail and the pieces alike.
    QVERIFY(!QFileInfo::exists(user("150dpi/wood/oak_thumb.jpg")));
    QVERIFY(!QFileInfo::exists(user("150dpi/wood/oak_01.png")));
    // The installed oak is listed and selected again, its own offsets no longer covered.
    QCOMPARE(captions(window), (QStringList{"150dpi/Wood/ash", "150dpi/Wood/oak", "150dpi/wood/pine"}));
    QCOMPARE(browser->selectedNameCaption(), QStringLiteral("oak"));
    const IniFile ini(user("150dpi/wood/settings.ini"));
    // Oak's offsets go with the frame, so the installed oak no longer reads the user's 9 and 9.
    QVERIFY(!ini.hasSection("oak"));
    QVERIFY(ini.hasSection("pine"));
}

} // namespace mw

// A full QApplication, because the tests drive real widgets and modal dialogs.
QTEST_MAIN(mw::OwnFramesTest)
#include "own_frames_test.moc"
