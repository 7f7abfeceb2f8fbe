/*
 * Save As, Export PDF and Copy of the document's picture, flattened onto the background colour.
 * Save and PDF ask for a path through replaceable dialog functions and remember it as the next
 * proposal. They then pass writeOffThread a closure that captures the shared picture, the metadata
 * and the resolution; writeOffThread runs it through BackgroundWork and reports progress in the
 * status bar. Copy instead gives the clipboard a source that is flattened only on demand.
 */
#include "shell/output_commands.h"

#include "shell/app.h"
#include "shell/background_work.h"
#include "shell/status_hints.h"
#include "workspace/clipboard_formats.h"
#include "workspace/file_types.h"
#include "workspace/output.h"
#include "workspace/photo_document.h"
#include "workspace/ui/image_file_dialogs.h"

#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QWidget>

#include <memory>

namespace mw {

namespace {

// The default Save dialog: nullopt on Cancel, otherwise the path with the index of the chosen file
// type.
std::optional<OutputCommands::SaveChoice> runSaveDialog(QWidget* parent, const QString& proposedName,
                                                        const Image& previewImage)
{
    SaveImageDialog dialog(parent);
    dialog.setPreviewImage(previewImage);
    dialog.proposeFileName(proposedName);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return OutputCommands::SaveChoice{dialog.chosenPath(), dialog.selectedTypeIndex()};
}

QString runPdfDialog(QWidget* parent, const QString& proposedName)
{
    // An empty name means the user cancelled.
    QString name = QFileDialog::getSaveFileName(parent, QStringLiteral("Export PDF"), proposedName,
                                                QStringLiteral("PDF (*.pdf)"));
    // Adds the extension only when it is missing: "scan" becomes "scan.pdf", while "scan.PDF" is
    // kept as typed.
    if (!name.isEmpty() && !name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        name += QStringLiteral(".pdf");
    return name;
}

} // namespace

// Parented to the window, so these commands and their BackgroundWork child are destroyed with it.
OutputCommands::OutputCommands(const PhotoDocument& document, StatusHints& hints, DesktopServicesPtr desktop,
                               QWidget* window, Background background)
    : QObject(window), m_document(document), m_hints(hints), m_desktop(std::move(desktop)), m_window(window),
      m_background(std::move(background)), m_saveDialog(runSaveDialog), m_pdfDialog(runPdfDialog),
      m_work(new BackgroundWork(this))
{
}

void OutputCommands::setSaveDialog(SaveDialog dialog)
{
    // A null function puts back the built-in dialog.
    m_saveDialog = dialog ? std::move(dialog) : SaveDialog(runSaveDialog);
}

void OutputCommands::setPdfDialog(PdfDialog dialog)
{
    m_pdfDialog = dialog ? std::move(dialog) : PdfDialog(runPdfDialog);
}

void OutputCommands::exportPdf()
{
    std::shared_ptr<const Image> picture = flattenedPicture(m_document, m_background());
    // With no picture, the user is told so and no file dialog appears.
    if (!picture || picture->isEmpty()) {
        m_desktop->showMessage(m_window, QMessageBox::Information, QStringLiteral("There is no picture to export."));
        return;
    }
    const QString path = m_pdfDialog(m_window, m_lastPdfName);
    if (path.isEmpty())
        return;
    m_lastPdfName = path;
    double dpi = m_document.printDotsPerInch();
    // Written as a negation so a zero, negative or NaN resolution all fall back to the unframed
    // callback, or to 300 without one.
    if (!(dpi > 0.0))
        dpi = m_unframedDpi ? m_unframedDpi() : 300.0;
    // The closure owns a share of the picture, so the image lives until the write ends even if the
    // document changes meanwhile.
    writeOffThread(path, [path, picture = std::move(picture), metadata = m_document.photoMetadata(), dpi] {
        return savePdf(path, *picture, metadata, dpi);
    });
}

void OutputCommands::writeOffThread(const QString& path, std::function<Status()> write)
{
    // Written off the user-interface thread (a 24 MP PNG takes a while); the status bar says so
    // meanwhile.
    const QString name = QFileInfo(path).fileName();
    const QString saving = QStringLiteral("Saving %1...").arg(name);
    m_hints.display(saving);
    // The first closure does the write and returns a second closure that reports its outcome.
    // Exceptions thrown by the write go to the error handler instead.
    m_work->start([this, name, saving, write = std::move(write)]() {
        const Status outcome = write();
        return [this, outcome, name, saving] {
            // The status text is touched only if panel 1 still shows this save's message, so a
            // newer message is not overwritten. Success shows "Saved <name>"; a failure clears it
            // and shows a warning box.
            if (m_hints.panelText(1) == saving)
                m_hints.display(outcome ? QStringLiteral("Saved %1").arg(name) : QString());
            if (!outcome)
                m_desktop->showMessage(m_window, QMessageBox::Warning, QString::fromStdString(outcome.reason()));
        };
    }, [this, saving](std::exception_ptr error) {
        // A file that cannot be created, or no memory: the status text is taken back first.
        m_hints.clearIf(saving);
        reportException(*m_desktop, m_window, error);
    });
}

bool OutputCommands::pending() const
{
    return m_work->pending() > 0;
}

void OutputCommands::saveAs()
{
    // The flattened picture is as large as the photo: it lives only while it is needed.
    std::shared_ptr<const Image> picture = flattenedPicture(m_document, m_background());
    // The picture also serves as the dialog's preview.
    const std::optional<SaveChoice> choice = m_saveDialog(m_window, m_lastSaveName, *picture);
    if (!choice || choice->fileName.isEmpty())
        return;
    // The path is completed from the chosen file type's index.
    const QString path = completeSavePath(choice->fileName, choice->typeIndex);
    m_lastSaveName = path;
    writeOffThread(path, [path, picture = std::move(picture), metadata = m_document.photoMetadata(),
                          dpi = m_document.printDotsPerInch()] { return saveResult(path, *picture, metadata, dpi); });
}

void OutputCommands::copy()
{
    // The clipboard shares the shown picture and makes each format (a PNG among them), flattened,
    // only when a program asks for it: a copy costs no second picture, nor the time of encoding one.
    auto source = flattenedPictureSource(m_document, m_background());
    // Without a source, the clipboard is left as it was.
    if (!source)
        return;
    QGuiApplication::clipboard()->setMimeData(mimeDataForPicture(std::move(source), m_document.photoMetadata()));
}

} // namespace mw
