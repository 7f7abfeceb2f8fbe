/*
 * Drives the real SaveImageDialog and OpenImageDialog through their Qt widgets, found by the
 * object names QFileDialog gives them. It checks the dialogs' setup, what a type pick does to the
 * typed name, which path is finally chosen, and which files the first open type shows. typeName
 * and pickType stand in for the user: one writes into the file name box, the other chooses from
 * the type box and sends the signals a real pick sends. QtTest runs the slots in their declared
 * order and feeds each _data row to its test.
 */
#include "workspace/ui/image_file_dialogs.h"

#include "workspace/file_types.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

namespace mw {

class ImageFileDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void saveDialogSetup();
    void typeChangeReplacesExtension_data();
    void typeChangeReplacesExtension();
    void chosenPathCompletesMissingExtension_data();
    void chosenPathCompletesMissingExtension();
    void openDialogSetup();
    void openDialogFirstTypeShowsTodaysPhotos();
};

namespace {

// The user picks type `index` from the dialog's type list.
void pickType(QFileDialog& dialog, int index)
{
    auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    QVERIFY(combo);
    // setCurrentIndex alone sends no activated signal, because Qt sends that only for user picks,
    // so both signals are emitted by hand.
    combo->setCurrentIndex(index);
    // What a real pick sends, in Qt's order.
    emit combo->activated(index);
    emit combo->textActivated(combo->itemText(index));
}

void typeName(QFileDialog& dialog, const QString& name)
{
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    edit->setText(name);
}

} // namespace

void ImageFileDialogsTest::saveDialogSetup()
{
    SaveImageDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Save Picture Frame Result"));
    QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(dialog.defaultSuffix(), QStringLiteral("jpg"));
    // With this option off, the dialog asks before it overwrites an existing file.
    QVERIFY(!dialog.testOption(QFileDialog::DontConfirmOverwrite));
    // Eighteen, the number of save types.
    QCOMPARE(dialog.nameFilters().size(), 18);
    // Type 0 is JPEG, which agrees with the jpg default suffix.
    QCOMPARE(dialog.selectedTypeIndex(), 0);
    // The user sees the descriptions exactly as listed.
    auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    QVERIFY(combo);
    // The box shows the bare description, not a filter string with patterns.
    QCOMPARE(combo->itemText(0), QStringLiteral("JPEG Bitmap (JPG)"));
    QCOMPARE(combo->itemText(6), QStringLiteral("OS/2 Bitmap (BMP)"));
    QCOMPARE(combo->itemText(17), QStringLiteral("JPEG XL (JXL)"));
}

void ImageFileDialogsTest::typeChangeReplacesExtension_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("shown");
    QTest::newRow("jpg to png") << "result.jpg" << 4 << "result.png";
    QTest::newRow("no extension") << "result" << 2 << "result.tif";
    // Type 11 is the Portable Bitmap: the stem keeps its capitals while the new extension is lower
    // case.
    QTest::newRow("upper case") << "Result.JPG" << 11 << "Result.pbm";
}

void ImageFileDialogsTest::typeChangeReplacesExtension()
{
    QFETCH(QString, typed);
    QFETCH(int, type);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    SaveImageDialog dialog;
    dialog.setDirectory(dir.path());
    dialog.show();
    typeName(dialog, typed);
    pickType(dialog, type);
    QCOMPARE(dialog.typedName(), shown);
    QCOMPARE(dialog.selectedTypeIndex(), type);
    // The full chosen path already ends in the shown name, so the type change alone decides which
    // file is written.
    QCOMPARE(QFileInfo(dialog.chosenPath()).fileName(), shown);
}

void ImageFileDialogsTest::chosenPathCompletesMissingExtension_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("default type, no extension") << 0 << "photo" << "photo.jpg";
    // The name is typed after the type is set, so no type change rewrites it, and the typed .png
    // is kept although JPEG is selected.
    QTest::newRow("png typed while jpeg selected") << 0 << "photo.png" << "photo.png";
}

void ImageFileDialogsTest::chosenPathCompletesMissingExtension()
{
    QFETCH(int, type);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QTemporaryDir dir;
    SaveImageDialog dialog;
    dialog.setDirectory(dir.path());
    dialog.show();
    // Type 0 is already selected when the dialog opens, so no pick is sent for it.
    if (type != 0)
        pickType(dialog, type);
    typeName(dialog, typed);
    // chosenPath joins the dialog's folder with the name, so the expected path is built from the
    // same temporary folder.
    QCOMPARE(dialog.chosenPath(), QDir(dir.path()).filePath(written));
}

void ImageFileDialogsTest::openDialogSetup()
{
    OpenImageDialog dialog;
    QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptOpen);
    QCOMPARE(dialog.fileMode(), QFileDialog::AnyFile);  // a missing name reaches the load
    // The combined entry plus the 23 listed open types.
    QCOMPARE(dialog.nameFilters().size(), 24);
    auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    QVERIFY(combo);
    QCOMPARE(combo->currentIndex(), 0);
    // Index 4 is JPEG because the combined entry, All Files, TIFF and GIF come before it.
    QCOMPARE(combo->itemText(4), QStringLiteral("JPEG Bitmap (*.jpg;*.jpeg;*.jpe;*.jif)"));
    QCOMPARE(combo->itemText(23), QStringLiteral("Phone, Web and DNG Photos (*.heic;*.heif;*.avif;*.jxl;*.webp;*.dng)"));
    QVERIFY(dialog.findChild<QWidget*>(QStringLiteral("PreviewPane")));
}

// The type selected when the dialog opens hides none of the photos people have today.
void ImageFileDialogsTest::openDialogFirstTypeShowsTodaysPhotos()
{
    QTemporaryDir dir;
    // Empty files are enough, since only names are filtered: notes.txt must be refused, and
    // DSC_1.CR2 must match *.cr2 despite its capitals.
    for (const char* name : {"Photo.jpeg", "p.heic", "p.webp", "DSC_1.CR2", "old.bmp", "notes.txt"}) {
        QFile file(QDir(dir.path()).filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    OpenImageDialog dialog;
    dialog.setDirectory(dir.path());
    dialog.show();
    // listView is the object name of the file list inside Qt's own dialog.
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    QVERIFY(view);
    // The names the user can pick (a file the filter refuses is hidden or greyed out).
    const auto shown = [view] {
        QStringList names;
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row) {
            const QModelIndex index = view->model()->index(row, 0, root);
            if (index.flags() & Qt::ItemIsEnabled)
                names << index.data().toString();
        }
        names.sort();
        return names;
    };
    // Retried until it matches, because the dialog's file model fills in the folder in the
    // background after show.
    QTRY_COMPARE(shown(), (QStringList{QStringLiteral("DSC_1.CR2"), QStringLiteral("Photo.jpeg"), QStringLiteral("old.bmp"),
                                       QStringLiteral("p.heic"), QStringLiteral("p.webp")}));
}

} // namespace mw

// Creates the application that widgets need, then runs every private slot of the test object.
QTEST_MAIN(mw::ImageFileDialogsTest)
#include "image_file_dialogs_test.moc"
