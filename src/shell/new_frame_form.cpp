/*
 * Turns a picture of a whole frame into a frame of the user's library, showing the result around
 * the current photo. setPicturePath reads the file, finds the border width and proposes a name.
 * After that, every edit goes through update(), which slices the picture with the border shown,
 * checks the group and name, and sets the problem text and whether Save is enabled. A single-shot
 * timer then calls showPreview, which frames the once-shrunk photo with the sliced pieces.
 * runNewFrameFromPicture reshows the dialog until a write succeeds or the user cancels, asking
 * about name clashes first; runDeleteMyFrame asks, then deletes.
 */
#include "shell/new_frame_form.h"

#include "compose/frame_preview.h"
#include "framelib/frame_library.h"
#include "shell/app.h"
#include "workspace/qimage_convert.h"
#include "workspace/ui/image_file_dialogs.h"

#include "imaging/image_io.h"
#include "imaging/canvas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace mw {

namespace {

// Preview size in pixels: the photo is shrunk to it and the preview label is fixed to it, so the
// framed preview fills the label.
constexpr int kPreviewW = 320;
constexpr int kPreviewH = 240;

// The photo the preview frames, shrunk once: its layout is the full-size photo's, so the frame
// shows as thick as a framing will make it. Without a photo, a plain card of 1600 x 1200.
std::optional<PreviewPhoto> previewPhotoOf(const Image& photo)
{
    // A photo with no width or height gets the plain card instead, so a preview is still possible
    // before any photo is open.
    Result<PreviewPhoto> shrunk = photo.width() > 0 && photo.height() > 0
                                      ? shrinkPhotoForPreviews(photo, kPreviewW, kPreviewH)
                                      : shrinkPhotoForPreviews(Image(1600, 1200, false, Rgba{170, 190, 210, 255}),
                                                               kPreviewW, kPreviewH);
    // If the shrink fails, the form has no photo, and showPreview then shows "No preview" instead
    // of a framed picture.
    if (!shrunk)
        return std::nullopt;
    return std::move(*shrunk);
}

} // namespace

// m_photo is computed once here and reused by every later preview.
TNewFrameForm::TNewFrameForm(const QStringList& groups, const Image& photo, QWidget* parent)
    : QDialog(parent), m_photo(previewPhotoOf(photo))
{
    setObjectName(QStringLiteral("NewFrameForm"));
    setWindowTitle(QStringLiteral("New Frame from Picture"));

    auto* form = new QFormLayout;
    m_pictureEdit = new QLineEdit(this);
    m_pictureEdit->setObjectName(QStringLiteral("PictureEdit"));
    m_pictureEdit->setPlaceholderText(QStringLiteral("A picture of a whole frame"));
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
    browse->setObjectName(QStringLiteral("BrowseBtn"));
    // Keeps Browse from becoming the default button when it has focus, so Enter stays with Save.
    browse->setAutoDefault(false);
    auto* pictureRow = new QHBoxLayout;
    pictureRow->addWidget(m_pictureEdit, 1);
    pictureRow->addWidget(browse);
    auto* pictureLabel = new QLabel(QStringLiteral("&Picture:"), this);
    pictureLabel->setBuddy(m_pictureEdit);
    form->addRow(pictureLabel, pictureRow);

    m_dpi = new QSpinBox(this);
    m_dpi->setObjectName(QStringLiteral("PictureDpiSpin"));
    m_dpi->setRange(50, 1200);
    m_dpi->setValue(300);
    m_dpi->setSuffix(QStringLiteral(" dpi"));
    m_dpi->setToolTip(QStringLiteral("The resolution the picture was taken at; the other frame set is made from it"));
    form->addRow(QStringLiteral("&Resolution:"), m_dpi);

    m_border = new QSpinBox(this);
    m_border->setObjectName(QStringLiteral("BorderSpin"));
    // Range 1..1 until a picture is read; setPicturePath then widens it from the picture's size.
    m_border->setRange(1, 1);
    m_border->setSuffix(QStringLiteral(" px"));
    m_border->setToolTip(QStringLiteral("The width of the frame around the opening, found from the picture"));
    form->addRow(QStringLiteral("B&order width:"), m_border);

    m_insetCheck = new QCheckBox(QStringLiteral("&Inset offsets:"), this);
    m_insetCheck->setObjectName(QStringLiteral("InsetCheck"));
    m_inset = new QSpinBox(this);
    m_inset->setObjectName(QStringLiteral("InsetSpin"));
    m_inset->setRange(0, 500);
    m_inset->setSuffix(QStringLiteral(" px"));
    // Enabled only while the checkbox is ticked (see the toggled handler below).
    m_inset->setEnabled(false);
    m_inset->setToolTip(QStringLiteral("How far the photo reaches under the frame, at the picture's resolution"));
    form->addRow(m_insetCheck, m_inset);

    m_group = new QComboBox(this);
    m_group->setObjectName(QStringLiteral("GroupCbx"));
    m_group->setEditable(true);
    m_group->addItems(groups);
    // On an editable combo this sets the edit text even when no listed group has that name.
    m_group->setCurrentText(QStringLiteral("My Frames"));
    form->addRow(QStringLiteral("&Group:"), m_group);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("NameEdit"));
    form->addRow(QStringLiteral("&Name:"), m_name);

    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("PreviewLabel"));
    m_preview->setFixedSize(kPreviewW, kPreviewH);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setStyleSheet(QStringLiteral("QLabel#PreviewLabel { background: white; border: 1px solid #a0a0a0; }"));

    m_problemLabel = new QLabel(this);
    m_problemLabel->setObjectName(QStringLiteral("ProblemLabel"));
    m_problemLabel->setWordWrap(true);
    m_problemLabel->setStyleSheet(QStringLiteral("color: #a00000;"));

    auto* buttons = new QDialogButtonBox(this);
    m_save = buttons->addButton(QStringLiteral("&Save"), QDialogButtonBox::AcceptRole);
    m_save->setObjectName(QStringLiteral("SaveBtn"));
    m_save->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    // Save is disabled whenever m_problem is non-empty, so exec() returns Accepted only with a
    // picture that was sliced and names that passed checkNewFrameNames.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* columns = new QHBoxLayout;
    columns->addLayout(form, 1);
    columns->addWidget(m_preview, 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(m_problemLabel);
    layout->addWidget(buttons);

    // The preview waits until the spin boxes settle, so holding an arrow stays smooth.
    m_previewTimer = new QTimer(this);
    // Each update() restarts the timer, so the preview is drawn 120 ms after the last change
    // rather than once per change.
    m_previewTimer->setSingleShot(true);
    m_previewTimer->setInterval(120);
    connect(m_previewTimer, &QTimer::timeout, this, &TNewFrameForm::showPreview);

    connect(browse, &QPushButton::clicked, this, &TNewFrameForm::browse);
    // editingFinished fires on Enter and on focus loss; the comparison keeps a mere focus change
    // from reading the same file again.
    connect(m_pictureEdit, &QLineEdit::editingFinished, this, [this] {
        if (m_pictureEdit->text() != m_picturePath)
            setPicturePath(m_pictureEdit->text());
    });
    connect(m_border, &QSpinBox::valueChanged, this, &TNewFrameForm::update);
    connect(m_insetCheck, &QCheckBox::toggled, this, [this](bool on) {
        m_inset->setEnabled(on);
        update();
    });
    connect(m_inset, &QSpinBox::valueChanged, this, &TNewFrameForm::update);
    connect(m_group, &QComboBox::currentTextChanged, this, &TNewFrameForm::update);
    connect(m_name, &QLineEdit::textChanged, this, &TNewFrameForm::update);
    // With no picture yet, this sets "Choose a picture..." and disables Save.
    update();
}

void TNewFrameForm::browse()
{
    OpenImageDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Cancelling the file dialog leaves the current picture untouched.
    setPicturePath(dialog.chosenPath());
}

void TNewFrameForm::setPicturePath(const QString& path)
{
    // The old picture and pieces are dropped before reading, so a failed read leaves the form with
    // no picture rather than the previous one.
    m_picturePath = path;
    m_pictureEdit->setText(path);
    m_picture = Image();
    m_pieces.reset();
    Image picture;
    QString problem;
    try {
        // Read failures arrive either as a failed Status or as a thrown FileError; both become the
        // problem text.
        const Status st = readImage(QFile::encodeName(path).toStdString(), picture);
        if (!st)
            problem = QStringLiteral("Cannot read image: %1").arg(QString::fromStdString(st.reason()));
    } catch (const FileError& e) {
        problem = QString::fromUtf8(e.what());
    }
    if (problem.isEmpty()) {
        m_picture = std::move(picture);
        const Result<int> border = findFrameBorder(m_picture);
        // Blocks the spin box's valueChanged until the end of this scope, so setRange and setValue
        // don't each run update(); the single update() below does it.
        const QSignalBlocker block(m_border);
        // The largest border is half the smaller side minus one, leaving an opening of at least
        // two pixels: 1000 x 800 gives 1..399 (2 x 399 = 798 of 800). A 2 x 2 picture gives 0,
        // lifted to 1.
        m_border->setRange(1, std::max(1, std::min(m_picture.width(), m_picture.height()) / 2 - 1));
        // When no border is found, the old value stays, clamped into the new range by setRange.
        if (border)
            m_border->setValue(*border);
        else
            problem = QString::fromStdString(border.reason());
        // Only an empty name is filled in, so a name the user typed survives choosing another
        // picture.
        if (m_name->text().isEmpty()) {
            // A name from the file's, without what would cut it.
            QString base = QFileInfo(path).completeBaseName();
            // For example, "oak_frame_01" becomes "oakframe01".
            base.remove(u'_');
            m_name->setText(base);
        }
    }
    // update() replaces m_problem with its own finding, so a read or border problem is set after
    // it. That problem keeps Save disabled until the next edit runs update() again.
    update();
    if (!problem.isEmpty()) {
        m_problem = problem;
        m_problemLabel->setText(problem);
        m_save->setEnabled(false);
    }
}

NewFrameRequest TNewFrameForm::request() const
{
    NewFrameRequest r;
    r.group = m_group->currentText().trimmed();
    r.name = m_name->text().trimmed();
    r.pictureDpi = m_dpi->value();
    r.border = m_border->value();
    // An unticked inset box gives -1 whatever the inset spin box holds.
    r.inset = m_insetCheck->isChecked() ? m_inset->value() : -1;
    return r;
}

// The checks run in order (picture, slicing, names), and only the first problem found is shown;
// names are checked only once slicing succeeded.
void TNewFrameForm::update()
{
    m_problem.clear();
    m_pieces.reset();
    // A width of zero or less means no picture has been read.
    if (m_picture.width() <= 0) {
        m_problem = QStringLiteral("Choose a picture of a whole frame.");
    } else {
        Result<FramePieceSet> pieces = sliceFramePicture(m_picture, m_border->value());
        if (pieces)
            m_pieces = std::move(*pieces);
        else
            m_problem = QString::fromStdString(pieces.reason());
    }
    if (m_problem.isEmpty()) {
        const NewFrameRequest r = request();
        if (const Status names = checkNewFrameNames(r.group, r.name); !names)
            m_problem = QString::fromStdString(names.reason());
    }
    m_problemLabel->setText(m_problem);
    m_save->setEnabled(m_problem.isEmpty());
    // The preview is scheduled even when there is a problem; showPreview then shows text instead
    // of a picture.
    m_previewTimer->start();
}

void TNewFrameForm::showPreview()
{
    // No pieces (no picture, or slicing failed) or no shrunk photo: the label shows text instead
    // of an image.
    if (!m_pieces || !m_photo) {
        m_preview->setPixmap({});
        m_preview->setText(QStringLiteral("No preview"));
        return;
    }
    // The pieces at the picture's own size, as the DPI set the picture was taken for holds them.
    PreviewPieces pieces;
    // Each piece is stored under its own number, with its stored size equal to its actual size.
    // Together with a factor of 1.0, this frames the photo with the pieces at the picture's own
    // scale.
    for (size_t i = 0; i < kPieceNumbers.size(); ++i) {
        const int k = kPieceNumbers[i];
        pieces.pieces[size_t(k)] = m_pieces->piece(k);
        pieces.stored[size_t(k)] = PieceSize{m_pieces->piece(k).width(), m_pieces->piece(k).height()};
    }
    pieces.factor = 1.0;
    // One inset value serves both offsets; unticked gives default-constructed offsets.
    const InsetOffsets insets = m_insetCheck->isChecked() ? InsetOffsets{m_inset->value(), m_inset->value()} : InsetOffsets{};
    Result<Image> framed = framePreview(*m_photo, pieces, 1.0, insets, kPreviewW, kPreviewH);
    if (!framed) {
        m_preview->setPixmap({});
        m_preview->setText(QString::fromStdString(framed.reason()));
        return;
    }
    Image flat = std::move(*framed);
    // Flattened onto white, the colour of the label's own background.
    flattenInPlace(flat, Color{255, 255, 255});
    m_preview->setPixmap(QPixmap::fromImage(toQImage(flat)));
}

// The same form is reused on each pass, so after a "No" answer or a failed write the dialog comes
// back with the user's entries intact; closing or cancelling it returns nullopt.
std::optional<NewFrameWritten> runNewFrameFromPicture(const DesktopServices& desktop, QWidget* parent,
                                                      const FrameLibrary& library, const QStringList& groups,
                                                      const Image& photo)
{
    const QString libraryRoot = library.writableRoot();
    TNewFrameForm form(groups, photo, parent);
    while (form.exec() == QDialog::Accepted) {
        NewFrameRequest request = form.request();
        // A frame of the installed library with that name would be hidden by the user's.
        if (installedFrameExists(library, request.group, request.name) &&
            !frameExists(libraryRoot, request.group, request.name)) {
            const auto answer = desktop.showMessage(
                &form, QMessageBox::Question,
                QStringLiteral("The installed frames have a frame named \"%1\" in the group \"%2\". Yours will be "
                               "shown instead of the installed frame (Delete My Frame on yours brings it back). "
                               "Save it?")
                    .arg(request.name, request.group),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
            if (answer != QMessageBox::Yes)
                continue;  // back to the dialog to choose another name
        } else if (frameExists(libraryRoot, request.group, request.name)) {
            const auto answer = desktop.showMessage(
                &form, QMessageBox::Question,
                QStringLiteral("A frame named \"%1\" is already in the group \"%2\". Replace it?").arg(request.name, request.group),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
            if (answer != QMessageBox::Yes)
                continue;  // back to the dialog to choose another name
            request.replace = true;
        }
        // The wait cursor lasts only for the write and the failure report below.
        WaitCursor wait;
        const Status written = writeNewFrame(libraryRoot, form.picture(), request);
        if (!written) {
            reportFailure(desktop, &form, written);
            // A refused write is reported and the dialog is shown again.
            continue;
        }
        return NewFrameWritten{request.group, request.name};
    }
    return std::nullopt;
}

bool runDeleteMyFrame(const DesktopServices& desktop, QWidget* parent, const FrameLibrary& library,
                      const QString& thumbnailPath)
{
    const QString name = frameName(thumbnailPath);
    // The group is the name of the thumbnail's folder: ".../My Frames/Oak.png" gives "My Frames".
    const QString group = QFileInfo(thumbnailPath).dir().dirName();
    const QString question =
        QStringLiteral("Delete your frame \"%1\" of the group \"%2\" from both frame sets?").arg(name, group) +
        (installedFrameExists(library, group, name) ? QStringLiteral(" The installed frame of that name shows again.")
                                                    : QString());
    if (desktop.showMessage(parent, QMessageBox::Question, question, QMessageBox::Yes | QMessageBox::No,
                            QMessageBox::No) != QMessageBox::Yes)
        return false;
    if (const Status deleted = deleteFrame(library.writableRoot(), group, name); !deleted)
        reportFailure(desktop, parent, deleted);
    // True once the user confirmed, even when deleteFrame failed; that failure is reported first.
    return true;
}

} // namespace mw
