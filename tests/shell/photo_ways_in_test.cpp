// Every way a photo reaches the main window, end to end: named on the command line (read ahead
// while the window comes up), remembered from the last run (or the sample when that photo no
// longer opens), File > Open, a recent file, a paste and a drop. Each must end with that photo's pixels
// in the document and painted by the view, and with what the next run should know (the last
// photo, the recent list) stored when the window closes.
//
// Every start has a remembered photo and a recent file already, both different from the photo
// that arrives, so a way that quietly fails leaves the wrong picture behind.
#include "fixture_library.h"
#include "support/photo_fixtures.h"
#include "support/scripted_desktop.h"

#include "imaging/image_io.h"
#include "settings/ini_file.h"
#include "settings/settings_document.h"
#include "settings/ui/file_menu_handler.h"
#include "shell/app.h"
#include "shell/image_view.h"
#include "shell/mw_main.h"
#include "workspace/clipboard_formats.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QKeyEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>

namespace mw {

class PhotoWaysInTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void photoArrivesShownAndRemembered_data();
    void photoArrivesShownAndRemembered();
    void f5WhileTheCommandLinePhotoIsReadFramesThatPhoto();

private:
    enum Way { CommandLine, Remembered, RememberedSpoilt, Open, Recent, Paste, Drop };

    QString settingsFolder() const { return m_home.filePath("home/Documents/QuillmoorQuillmoor Mountwell/"); }
    // The window as the program makes one: created, given its arguments, shown.
    std::unique_ptr<TMWMainForm> start(const QStringList& arguments = {});
    QStringList recentItems(TMWMainForm& window) const;
    QString path(const QString& name) const { return m_paths.at(name); }

    QTemporaryDir m_program;  // frame library and sample photo
    QTemporaryDir m_home;
    QTemporaryDir m_photos;
    std::map<QString, QString> m_paths;  // the photos by role: last, listed, arriving, sample
    std::map<QString, Image> m_pixels;   // and what each decodes to (also the pasted picture)
    QStringList m_openAnswers;
    std::shared_ptr<test::ScriptedDesktop> m_desktop = std::make_shared<test::ScriptedDesktop>();
};

// Where the view's painting differs from `photo`, empty when it does not. A photo that fits is
// painted at full size from the view's top-left corner.
static QString paintedDifference(ImageView& view, const Image& photo)
{
    const QImage painted = view.grab().toImage();
    if (painted.width() < photo.width() || painted.height() < photo.height())
        return QStringLiteral("the view is smaller than the photo");
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x) {
            const Rgba want = photo.pixel(x, y);
            const QRgb got = painted.pixel(x, y);
            if (qRed(got) != want.r || qGreen(got) != want.g || qBlue(got) != want.b)
                return QStringLiteral("pixel %1,%2 painted #%3, the photo has (%4,%5,%6)")
                    .arg(x).arg(y).arg(got & 0xFFFFFF, 6, 16, QLatin1Char('0')).arg(want.r).arg(want.g).arg(want.b);
        }
    return {};
}

void PhotoWaysInTest::initTestCase()
{
    QVERIFY(m_program.isValid() && m_home.isValid() && m_photos.isValid());
    QApplication::setQuitOnLastWindowClosed(false);
    m_desktop->folder = m_program.path();
    mwtest::writeFrame(m_program.path() + "/frames/150dpi/Wood", "oak");

    // Each photo its own size and pixels, so any mix-up shows.
    const std::pair<const char*, Image> photos[] = {
        {"last", mwtest::seededPositionImage(31, 17, 1)},
        {"listed", mwtest::seededPositionImage(23, 19, 2)},
        {"arriving", mwtest::seededPositionImage(37, 29, 3)},
    };
    for (const auto& [role, image] : photos) {
        m_paths[role] = mwtest::writePhoto(m_photos.path(), QString::fromLatin1(role) + ".png", image);
        m_pixels[role] = image;
    }
    m_pixels["pasted"] = mwtest::seededPositionImage(13, 11, 4);
    // The sample is a JPEG, as installed: its pixels are what our reader makes of it.
    m_paths["sample"] = mwtest::writePhoto(m_program.path(), "sample.jpg", mwtest::seededPositionImage(41, 21, 5));
    QVERIFY(readImage(QFile::encodeName(m_paths["sample"]).toStdString(), m_pixels["sample"]));
}

void PhotoWaysInTest::init()
{
    mwtest::useFreshHome(m_home.filePath("home"));
    m_openAnswers.clear();
    m_desktop->messages.clear();
    QGuiApplication::clipboard()->clear();
    // The last run opened "last" and listed "listed".
    mwtest::writeBytes(settingsFolder() + "settings.xml",
                       "<settings><defaults><lastopened>" + path("last").toUtf8() + "</lastopened></defaults></settings>");
    mwtest::writeBytes(settingsFolder() + "options.ini", "[RecentFiles]\r\nFile0=" + path("listed").toUtf8() + "\r\n");
}

void PhotoWaysInTest::cleanup()
{
    // A test that spoilt the remembered photo puts it back for the next.
    mwtest::writePhoto(m_photos.path(), "last.png", m_pixels["last"]);
}

std::unique_ptr<TMWMainForm> PhotoWaysInTest::start(const QStringList& arguments)
{
    auto window = std::make_unique<TMWMainForm>(m_desktop);
    window->setOpenDialog([this](QWidget*, const QString&) {
        return m_openAnswers.isEmpty() ? QString() : m_openAnswers.takeFirst();
    });
    window->setCommandLine(arguments);
    window->show();
    window->activateWindow();
    return window;
}

QStringList PhotoWaysInTest::recentItems(TMWMainForm& window) const
{
    const QList<QAction*> items = window.findChild<QMenu*>("File1")->actions();
    const qsizetype separator = items.indexOf(window.fileMenuHandler()->ListSeparator());
    QStringList texts;
    for (qsizetype i = separator + 1; separator >= 0 && i < items.size(); ++i)
        texts << items[i]->text();
    return texts;
}

// ---------------------------------------------------------------------------------------------

void PhotoWaysInTest::photoArrivesShownAndRemembered_data()
{
    QTest::addColumn<int>("way");
    QTest::addColumn<QString>("arrives");     // the photo shown at the end
    QTest::addColumn<QString>("remembered");  // the photo the next start opens
    QTest::addColumn<QStringList>("recent");  // the File menu's list, newest first
    const QStringList before{"listed"};
    QTest::newRow("command line") << int(CommandLine) << "arriving" << "arriving" << QStringList{"arriving", "listed"};
    QTest::newRow("remembered") << int(Remembered) << "last" << "last" << before;
    QTest::newRow("remembered but spoilt: the sample") << int(RememberedSpoilt) << "sample" << "sample" << before;
    QTest::newRow("File, Open") << int(Open) << "arriving" << "arriving" << QStringList{"arriving", "listed"};
    QTest::newRow("recent file") << int(Recent) << "listed" << "listed" << before;
    QTest::newRow("paste") << int(Paste) << "pasted" << "last" << before;
    QTest::newRow("drop") << int(Drop) << "arriving" << "arriving" << QStringList{"arriving", "listed"};
}

void PhotoWaysInTest::photoArrivesShownAndRemembered()
{
    QFETCH(int, way);
    QFETCH(QString, arrives);
    QFETCH(QString, remembered);
    QFETCH(QStringList, recent);

    if (way == RememberedSpoilt)
        mwtest::writeBytes(path("last"), "\x89PNG\r\n\x1a\n cut short");
    auto window = start(way == CommandLine ? QStringList{path("arriving")} : QStringList());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTRY_VERIFY(!window->startUpPending());
    QCOMPARE(window->settingsFolder(), settingsFolder());

    switch (way) {
    case Open:
        m_openAnswers << path("arriving");
        QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
        break;
    case Recent: {
        const QList<QAction*> items = window->findChild<QMenu*>("File1")->actions();
        QCOMPARE(items.last()->text(), path("listed"));
        items.last()->trigger();
        break;
    }
    case Paste:
        QGuiApplication::clipboard()->setMimeData(mimeDataForImage(m_pixels["pasted"]));
        QTest::keyClick(window.get(), Qt::Key_V, Qt::ControlModifier);
        break;
    case Drop: {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path("arriving"))});
        QDragEnterEvent enter(QPoint(50, 80), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(50, 80), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &drop);
        break;
    }
    default:
        break;  // arrived at start
    }
    QTRY_VERIFY(!window->openPending());

    const Image& expected = m_pixels[arrives];
    QCOMPARE(window->originalPhoto(), expected);
    QCOMPARE(window->mainView()->image(), expected);
    const QString difference = paintedDifference(*window->mainView(), expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(window->statusPanelText(0), QStringLiteral("%1x%2").arg(expected.width()).arg(expected.height()));
    QCOMPARE(window->openFileName(), path(remembered));
    QStringList recentPaths;
    for (const QString& role : recent)
        recentPaths << path(role);
    QCOMPARE(recentItems(*window), recentPaths);
    // Only a remembered photo that no longer opens says so, in the hint panel and not in a box.
    QCOMPARE(m_desktop->messages, QStringList());
    QCOMPARE(window->statusPanelText(1).contains("last.png"), way == RememberedSpoilt);

    window->close();
    const SettingsDocument stored = SettingsDocument::fromFile(settingsFolder() + "settings.xml").value();
    QCOMPARE(ReadSetting(stored, "defaults\\lastopened", ""), path(remembered));
    const IniFile ini(settingsFolder() + "options.ini");
    QStringList storedRecent;
    for (int i = 0; i < recentPaths.size() + 1; ++i)
        if (const QString file = ini.readString("RecentFiles", QStringLiteral("File%1").arg(i)); !file.isEmpty())
            storedRecent << file;
    QCOMPARE(storedRecent, recentPaths);
}

void PhotoWaysInTest::f5WhileTheCommandLinePhotoIsReadFramesThatPhoto()
{
    const Image big = mwtest::seededPositionImage(600, 400, 6);
    const QString argument = mwtest::writePhoto(m_photos.path(), "big.png", big);

    auto window = start({argument});
    // F5 comes right after the show's work (the frames listed, the command-line photo's read
    // begun), queued as the user's key would be, so it is handled before the read can report
    // back however quickly that read ends.
    bool f5 = false, readingAtF5 = false;
    connect(window.get(), &TMWMainForm::commandStarted, this, [&](const QString& handler) {
        if (handler == QLatin1String("FormShow"))
            QCoreApplication::postEvent(window.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier));
        if (handler == QLatin1String("SnapshotBtnClick") && !f5) {
            f5 = true;
            readingAtF5 = window->openPending();
        }
    });
    QTRY_VERIFY(f5);
    QVERIFY(readingAtF5);
    QTRY_VERIFY_WITH_TIMEOUT(!window->startUpPending() && !window->framingPending(), 60000);
    QCOMPARE(window->originalPhoto(), big);
    QCOMPARE(window->openFileName(), argument);
    QVERIFY(window->frameApplied());
    const Image framed = window->mainView()->image();

    // The same photo framed once it is in: the same picture.
    QVERIFY(window->LoadPhoto(argument));
    QVERIFY(!window->frameApplied());
    QTest::keyClick(window.get(), Qt::Key_F5);
    QTRY_VERIFY_WITH_TIMEOUT(!window->framingPending(), 60000);
    QVERIFY(window->frameApplied());
    QCOMPARE(framed, window->mainView()->image());
    QVERIFY(!(framed == big));
    QCOMPARE(m_desktop->messages, QStringList());
}

} // namespace mw

QTEST_MAIN(mw::PhotoWaysInTest)
#include "photo_ways_in_test.moc"
