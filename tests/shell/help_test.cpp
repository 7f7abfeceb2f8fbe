// Help Contents: the .chm file when present and opened, else the HTML guide, else nothing.
#include "shell/app.h"
#include "shell/help.h"
#include "support/scripted_desktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace mw;

namespace {

// Which copies of the HTML guide a row installs: none, one in the program folder, one under the
// shared data folder, or both, so the order between the two guides can be checked.
enum GuidePlace { NoGuide, GuideBeside, GuideShared, GuideBoth };

// Creates any missing parent folders first, so a nested guide path can be written in one call; the
// body is a tiny HTML page because only the file's existence matters here.
void writeFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<html></html>");
}

} // namespace

class HelpTest : public QObject {
    Q_OBJECT
private slots:
    void chmFirstThenGuide_data();
    void chmFirstThenGuide();
};

void HelpTest::chmFirstThenGuide_data()
{
    QTest::addColumn<bool>("chmPresent");
    QTest::addColumn<bool>("chmOpens");  // whether the desktop has something that opens a .chm
    QTest::addColumn<int>("guide");
    QTest::addColumn<QStringList>("expectedOpened");  // relative to the temporary prefix
    QTest::addColumn<bool>("expectedResult");

    // Paths relative to the temporary prefix, in the same form the URL handler below records, so
    // expected and actual lists compare directly.
    const QString chm = "bin/mountwell.chm";
    const QString beside = "bin/guide/index.html";
    const QString shared = "share/mountwell/guide/index.html";
    QTest::newRow("chm opened") << true << true << int(GuideShared) << QStringList{chm} << true;
    // The .chm exists but the desktop refuses it: the first attempt is recorded, then the shared
    // guide is tried and opened, so the result is still true.
    QTest::newRow("chm not opened, guide") << true << false << int(GuideShared) << QStringList{chm, shared} << true;
    QTest::newRow("no chm, installed guide") << false << true << int(GuideShared) << QStringList{shared} << true;
    // With both guides installed, only the one beside the program is opened; the shared one is
    // never tried.
    QTest::newRow("no chm, guide beside wins") << false << true << int(GuideBoth) << QStringList{beside} << true;
    QTest::newRow("no chm, guide beside only") << false << true << int(GuideBeside) << QStringList{beside} << true;
    QTest::newRow("no chm, no guide") << false << true << int(NoGuide) << QStringList{} << false;
    // The refused .chm is the only attempt and no guide follows, so nothing opened and the call
    // reports false.
    QTest::newRow("chm not opened, no guide") << true << false << int(NoGuide) << QStringList{chm} << false;
}

void HelpTest::chmFirstThenGuide()
{
    QFETCH(bool, chmPresent);
    QFETCH(bool, chmOpens);
    QFETCH(int, guide);
    QFETCH(QStringList, expectedOpened);
    QFETCH(bool, expectedResult);

    // A temporary install: <prefix>/bin/ is the program folder, <prefix>/share/mountwell/ its data.
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    // The trailing slash makes mid(root.size()) leave a path with no leading separator, for
    // example "bin/mountwell.chm".
    const QString root = prefix.path() + "/";
    const QString programFolder = root + "bin/";
    QVERIFY(QDir().mkpath(programFolder));
    if (chmPresent)
        writeFile(programFolder + "mountwell.chm");
    if (guide == GuideBeside || guide == GuideBoth)
        writeFile(programFolder + "guide/index.html");
    if (guide == GuideShared || guide == GuideBoth)
        writeFile(root + "share/mountwell/guide/index.html");

    auto desktop = std::make_shared<test::ScriptedDesktop>();
    desktop->folder = programFolder;
    QStringList opened;
    // Records every open attempt, refused or not; only a .chm URL can be refused, and only when
    // the row says nothing opens one.
    desktop->onOpenUrl = [&](const QUrl& url) {
        opened << url.toLocalFile().mid(root.size());
        return chmOpens || !url.path().endsWith(".chm");
    };
    // The .chm path is passed in whether or not the row wrote that file.
    QCOMPARE(openHelpContents(*desktop, programFolder + "mountwell.chm"), expectedResult);
    QCOMPARE(opened, expectedOpened);
}

QTEST_GUILESS_MAIN(HelpTest)
#include "help_test.moc"
