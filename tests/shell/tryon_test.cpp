// View, "Try On Photo": the cells show the photo framed in their frames, made again after a new
// photo, a crop, another scale and an inset change; a listing of another group while previews
// are being made gets none of the old group's; off, the grid is the plain browser's.
#include "fixture_library.h"
#include "support/photo_fixtures.h"
#include "support/scripted_desktop.h"

#include "compose/frame_preview.h"
#include "compose/mat_preview.h"
#include "compose/framing.h"
#include "compose/preview_maker.h"
#include "framelib/frame_library.h"
#include "framelib/inset_offsets.h"
#include "framelib/ui/frame_browser.h"
#include "framelib/ui/frame_thumbnail_delegate.h"
#include "framelib/ui/frame_thumbnail_model.h"
#include "framelib/ui/inset_form.h"
#include "imaging/image_io.h"
#include "shell/app.h"
#include "shell/image_view.h"
#include "shell/mw_main.h"
#include "shell/tryon_previews.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <memory>

namespace mw {

class TryOnTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void offAtFirstAndOffGivesThePlainGrid();
    void previewsAreRemadeAfterEachChange_data();
    void previewsAreRemadeAfterEachChange();
    void anotherListingGetsNoneOfTheOldPreviews();
    void cellsInViewComeFirst();
    void aSmallerPhotoAfterALargeOneReadsNoPieceAgain();

private:
    TMWMainForm& window() { return *m_window; }
    FrameBrowser& browser() { return *m_window->frameBrowser(); }
    FrameThumbnailModel& model() { return *m_window->frameBrowser()->model(); }
    PreviewMaker& maker() { return *m_window->tryOnPreviews()->maker(); }
    QString group(const QString& name) const { return m_program.path() + "/frames/150dpi/" + name; }
    QString writePhoto(const QString& name, const Image& image) { return mwtest::writePhoto(m_work.path(), name, image); }
    bool allMade();
    // What the cell of `row` must show: the window's photo framed at preview size.
    QImage expected(int row);
    QList<QImage> previews();

    QTemporaryDir m_program;
    QTemporaryDir m_work;
    std::unique_ptr<TMWMainForm> m_window;
    std::shared_ptr<test::ScriptedDesktop> m_desktop = std::make_shared<test::ScriptedDesktop>();
};

void TryOnTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QApplication::setQuitOnLastWindowClosed(false);
    QVERIFY(m_program.isValid() && m_work.isValid());
    // "Metal" is listed first; its frames differ from Wood's.
    mwtest::writeFrame(group("Wood"), "oak", 0);
    mwtest::writeFrame(group("Wood"), "ash", 40);
    mwtest::writeFrame(group("Metal"), "tin", 80);
    mwtest::writeFrame(group("Metal"), "zinc", 120);
    mwtest::writeFrame(group("Metal"), "iron", 20);
    // "Zoo", listed last, has more frames than the grid shows at once.
    for (int i = 0; i < 60; ++i)
        mwtest::writeFrame(group("Zoo"), QStringLiteral("z%1").arg(i, 2, 10, QLatin1Char('0')), i);
    m_desktop->folder = m_program.path();
    m_desktop->onMessage = [](const MessageRequest&) { return QMessageBox::Ok; };
}

void TryOnTest::init()
{
    for (const QString& g : {group("Wood"), group("Metal")})
        QFile::remove(g + "/settings.ini");
    // Settings of the test's own, fresh for every window: nothing stored by an earlier one.
    mwtest::useFreshHome(m_program.filePath("home"));
    m_window = std::make_unique<TMWMainForm>(m_desktop);
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QTRY_COMPARE(model().rowCount(), 3);
    QTRY_VERIFY(!browser().isFilling());
    window().LoadPhoto(writePhoto("p.png", mwtest::seededPositionImage(300, 200)));
}

void TryOnTest::cleanup()
{
    m_window.reset();
}

bool TryOnTest::allMade()
{
    if (maker().pendingCount() > 0)
        return false;
    for (int row = 0; row < model().rowCount(); ++row)
        if (model().entry(row).preview.isNull())
            return false;
    return true;
}

QImage TryOnTest::expected(int row)
{
    const QString framePath = frameFilePath(model().entry(row).fileName);
    const QSize box = maker().box();
    const PreviewPieces pieces = loadPreviewPieces(framePath, maker().pieceShare()).value();
    const double scale = scaleForIndex(browser().scaleIndex());
    PreviewPhoto photo = shrinkPhotoForPreviews(window().originalPhoto(), box.width(), box.height()).value();
    InsetOffsets insets = readInsetOffsets(browser().library(), folderOf(framePath), frameName(framePath));
    if (window().findChild<QAction*>("FrameAround1")->isChecked()) {
        // The photo on a white card reaching the frame's full thickness under it.
        const PieceSize left = scaledPieceSize(pieces.stored[4].width, pieces.stored[4].height, scale);
        const PieceSize top = scaledPieceSize(pieces.stored[2].width, pieces.stored[2].height, scale);
        MatSpec card;
        card.colour = card.innerColour = Color{255, 255, 255};
        card.bevel = {};
        photo = mattedPreviewPhoto(photo, card, printDotsPerInch(150, scale), InsetOffsets{left.width, top.height}).value();
        insets = {};
    }
    const Image preview = framePreview(photo, pieces, scale, insets, box.width(), box.height()).value();
    return TryOnPreviews::toQImage(preview, window().frameThumbs()->devicePixelRatioF());
}

QList<QImage> TryOnTest::previews()
{
    QList<QImage> out;
    for (int row = 0; row < model().rowCount(); ++row)
        out << model().entry(row).preview;
    return out;
}

// ---------------------------------------------------------------------------------------------

void TryOnTest::offAtFirstAndOffGivesThePlainGrid()
{
    QAction* item = window().findChild<QAction*>("TryOnPhoto1");
    QVERIFY(item);
    QCOMPARE(item->text(), QStringLiteral("Try On Photo"));
    QVERIFY(item->isCheckable());
    QVERIFY(!item->isChecked());
    QVERIFY(!window().tryOnPhoto());
    QListView* grid = window().frameThumbs();
    const QImage plain = grid->viewport()->grab().toImage();

    item->trigger();
    QVERIFY(window().tryOnPhoto());
    QTRY_VERIFY(allMade());
    // Made for the cell's picture box in device pixels (sharp on a high-density screen).
    const qreal ratio = grid->devicePixelRatioF();
    const QSize box = FrameThumbnailDelegate::pictureBox(FrameThumbnailDelegate::captionFont(grid->font()));
    QCOMPARE(maker().box(), (QSizeF(box) * ratio).toSize());
    for (int row = 0; row < model().rowCount(); ++row) {
        const QImage& preview = model().entry(row).preview;
        QCOMPARE(preview, expected(row));
        QCOMPARE(preview.devicePixelRatio(), ratio);
        QCOMPARE(preview.width(), maker().box().width());  // a landscape photo fills the width
    }
    // The cells show the previews: the grid looks different now.
    QVERIFY(grid->viewport()->grab().toImage() != plain);
    // Selection and the name captions are the browser's as before.
    QCOMPARE(browser().selectedIndex(), 0);
    QCOMPARE(model().entry(0).nameCaption, QStringLiteral("iron"));

    item->trigger();
    QVERIFY(!window().tryOnPhoto());
    for (int row = 0; row < model().rowCount(); ++row)
        QVERIFY(model().entry(row).preview.isNull());
    QCOMPARE(grid->viewport()->grab().toImage(), plain);
    // Nothing is made while off, whatever changes.
    window().frameSizeBox()->setCurrentIndex(2);
    QCOMPARE(maker().pendingCount(), 0);
    maker().waitForWorkers();
    QVERIFY(previews() == QList<QImage>(model().rowCount()));
}

void TryOnTest::previewsAreRemadeAfterEachChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("new photo") << "photo";
    QTest::newRow("crop") << "crop";
    QTest::newRow("scale") << "scale";
    QTest::newRow("inset offsets through the dialog") << "inset";
    QTest::newRow("frame round the photo") << "around";
}

void TryOnTest::previewsAreRemadeAfterEachChange()
{
    QFETCH(QString, change);
    window().setTryOnPhoto(true);
    QTRY_VERIFY(allMade());
    const QList<QImage> before = previews();
    const int rows = model().rowCount();
    QCOMPARE(maker().pieceReads(), rows);

    if (change == "photo") {
        window().LoadPhoto(writePhoto("q.png", mwtest::seededPositionImage(300, 200, 77)));
    } else if (change == "crop") {
        window().mainView()->setSelection(SelectionRect{20, 10, 250, 170});
        window().CropMenuClick();
        QCOMPARE(window().originalPhoto().width(), 231);
    } else if (change == "scale") {
        window().frameSizeBox()->setCurrentIndex(3);
    } else if (change == "around") {
        window().findChild<QAction*>("FrameAround1")->setChecked(true);
    } else {
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [poll] {
            if (auto* form = qobject_cast<TInsetForm*>(QApplication::activeModalWidget())) {
                poll->stop();
                poll->deleteLater();
                form->leftField()->setValue(9);
                form->topField()->setValue(7);
                form->okButton()->click();
            }
        });
        poll->start(5);
        window().InsetSettings1Click();
        QCOMPARE(readInsetOffsets(browser().library(), group("Metal") + "/", "tin"), (InsetOffsets{9, 7}));
    }
    // Until a cell's new preview is ready it shows the plain thumbnail, never the old preview.
    for (int row = 0; row < rows; ++row)
        QVERIFY(model().entry(row).preview != before[row]);
    QTRY_VERIFY(allMade());
    for (int row = 0; row < rows; ++row) {
        QVERIFY2(model().entry(row).preview != before[row], qPrintable(model().entry(row).nameCaption));
        QCOMPARE(model().entry(row).preview, expected(row));
    }
    // The pieces are read once per listing, whatever else changes.
    QCOMPARE(maker().pieceReads(), rows);
}

void TryOnTest::anotherListingGetsNoneOfTheOldPreviews()
{
    window().setTryOnPhoto(true);
    QTRY_VERIFY(allMade());
    // Wood is listed and its previews are under way when Metal is listed again.
    browser().foldersBox()->setCurrentIndex(1);
    browser().FoldersCBxChange();
    QCOMPARE(model().rowCount(), 2);
    QVERIFY(maker().pendingCount() > 0);
    browser().foldersBox()->setCurrentIndex(0);
    browser().FoldersCBxChange();
    QCOMPARE(model().rowCount(), 3);
    QTRY_VERIFY(allMade());
    maker().waitForWorkers();  // any late result of the old listing arrives now
    for (int row = 0; row < model().rowCount(); ++row)
        QCOMPARE(model().entry(row).preview, expected(row));
    // Metal's previews were made before, for this photo and scale: they come from the cache,
    // and no piece is read for them.
    QCOMPARE(maker().pieceReads(), 0);
}

void TryOnTest::cellsInViewComeFirst()
{
    browser().foldersBox()->setCurrentIndex(2);
    browser().FoldersCBxChange();
    QCOMPARE(model().rowCount(), 60);
    QTRY_VERIFY(!browser().isFilling());
    QListView* grid = window().frameThumbs();
    grid->scrollToBottom();
    QVERIFY(!grid->visualRect(model().index(0)).intersects(grid->viewport()->rect()));
    auto inView = [&](int row) { return grid->visualRect(model().index(row)).intersects(grid->viewport()->rect()); };

    QList<int> arrived;
    connect(&maker(), &PreviewMaker::previewReady, this, [&](int row, const PreviewPicture& preview) {
        if (preview)
            arrived << row;
    });
    // The cells in view when the item is turned on (the grid may still settle afterwards).
    QSet<int> viewed;
    for (int row = 0; row < 60; ++row)
        if (inView(row))
            viewed << row;
    QVERIFY(!viewed.isEmpty() && viewed.size() < 60);
    window().setTryOnPhoto(true);
    QTRY_VERIFY(allMade());
    QCOMPARE(arrived.size(), 60);
    // The cells in view are started first. The workers finish in any order (a busy machine may
    // hold one back for a while), so what must hold is that they land among the first half of
    // the 60; a maker that took the cells in listing order would give them last.
    for (int row : viewed)
        QVERIFY2(arrived.indexOf(row) < 30, qPrintable(QString::number(row)));
}

void TryOnTest::aSmallerPhotoAfterALargeOneReadsNoPieceAgain()
{
    window().LoadPhoto(writePhoto("large.png", mwtest::seededPositionImage(3000, 2000)));
    window().setTryOnPhoto(true);
    QTRY_VERIFY(allMade());
    QCOMPARE(maker().pieceReads(), 3);
    window().LoadPhoto(writePhoto("smaller.png", mwtest::seededPositionImage(1000, 667, 9)));
    QTRY_VERIFY(allMade());
    for (int row = 0; row < model().rowCount(); ++row)
        QCOMPARE(model().entry(row).preview, expected(row));
    QCOMPARE(maker().pieceReads(), 3);
}

} // namespace mw

QTEST_MAIN(mw::TryOnTest)
#include "tryon_test.moc"
