/*
 * Runs File, "Print..." and "Print Preview..." for the flattened picture. Both commands first make
 * the same checks through pictureToPrint(), take the resolution from dotsPerInch() and ask
 * askFit() whether to fit the page. print() also runs the print dialog and printerReady() check,
 * then hands the page to m_work with a printer of its own. The closure that job returns sets the
 * status hint and reports any failure. preview() draws each page the preview dialog asks for on
 * the calling thread. The dialog runners can be replaced through setPrintDialog() and
 * setPreviewDialog(), and an empty runner puts back the default.
 */
#include "shell/print_command.h"

#include "settings/ui/message_box.h"
#include "shell/app.h"
#include "shell/background_work.h"
#include "shell/status_hints.h"
#include "workspace/output.h"
#include "workspace/photo_document.h"

#include <QLocale>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace mw {

namespace {

// The default PrintDialog. The dialog sets `printer` up in place, and only Accepted counts as
// going ahead.
bool runPrintDialog(QWidget* parent, QPrinter& printer)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Print"));
    return dialog.exec() == QDialog::Accepted;
}

// The default PreviewDialog. `paint` is captured by reference, which holds because exec() blocks
// until the dialog closes.
void runPreviewDialog(QWidget* parent, QPrinter& printer, const std::function<void(QPrinter&)>& paint)
{
    QPrintPreviewDialog dialog(&printer, parent);
    // The dialog is the connection's context, so the connection ends with the dialog.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&paint](QPrinter* shown) {
        paint(*shown);
    });
    dialog.exec();
}

} // namespace

// Parented to the window, so it is deleted with it. m_work is a child of this command, and the
// real Qt dialogs are the runners until a setter replaces them.
PrintCommand::PrintCommand(const PhotoDocument& document, StatusHints& hints, DesktopServicesPtr desktop,
                           QWidget* window, Background background, SetDpi setDpi, Busy busy)
    : QObject(window), m_document(document), m_hints(hints), m_desktop(std::move(desktop)), m_window(window),
      m_background(std::move(background)), m_setDpi(std::move(setDpi)), m_busy(std::move(busy)),
      m_printDialog(runPrintDialog), m_previewDialog(runPreviewDialog), m_work(new BackgroundWork(this))
{
}

void PrintCommand::setPrintDialog(PrintDialog dialog)
{
    // An empty function puts the default back, so print() and preview() never call an empty
    // runner.
    m_printDialog = dialog ? std::move(dialog) : PrintDialog(runPrintDialog);
}

void PrintCommand::setPreviewDialog(PreviewDialog dialog)
{
    m_previewDialog = dialog ? std::move(dialog) : PreviewDialog(runPreviewDialog);
}

bool PrintCommand::pending() const
{
    // True while a job handed to m_work in print() has not yet finished.
    return m_work->pending() > 0;
}

double PrintCommand::dotsPerInch() const
{
    const double framed = m_document.printDotsPerInch();
    // A framing's own resolution wins. A value of 0 or less means no framing, so the chosen frame
    // set's value is used: printDotsPerInch() 0 with the set at 300 gives 300.0.
    return framed > 0.0 ? framed : double(m_setDpi());
}

void PrintCommand::tell(QMessageBox::Icon icon, const QString& text)
{
    m_desktop->showMessage(m_window, icon, text);
}

// Each failure is told in a box here and gives nullptr, so callers just return.
std::shared_ptr<const Image> PrintCommand::pictureToPrint()
{
    // Checked before flattening, so a picture still being made is never printed in its place.
    if (m_busy()) {
        tell(QMessageBox::Information, QStringLiteral("The picture is still being made. Print it once it is shown."));
        return nullptr;
    }
    std::shared_ptr<const Image> picture = flattenedPicture(m_document, m_background());
    // A null result and an empty image are both reported as nothing to print.
    if (!picture || picture->isEmpty()) {
        tell(QMessageBox::Information, QStringLiteral("There is no picture to print."));
        return nullptr;
    }
    return picture;
}

std::optional<FitChoice> PrintCommand::askFit(const QPrinter& printer, QSize pixels, double dpi)
{
    // Inches of the printer's current page. In preview() the printer has been through no dialog,
    // so this is its default page.
    const QSizeF area = paintableInches(printer);
    const PagePlacement trueSize = pageFit(pixels, dpi, area, FitChoice::TrueSize);
    // A picture that fits at true size is printed that way without a question.
    if (trueSize.fits)
        return FitChoice::TrueSize;
    const PagePlacement fitted = pageFit(pixels, dpi, area, FitChoice::FitToPage);
    MessageRequest request;
    request.icon = QMessageBox::Question;
    request.title = applicationTitle();
    // The text sets the true-size placement against the fitted one, in the locale's measurement
    // system.
    request.text = doesNotFitText(trueSize, fitted, dpi, area, QLocale().measurementSystem());
    request.buttons = QMessageBox::Yes | QMessageBox::Cancel;
    request.captions = {{QMessageBox::Yes, QStringLiteral("Fit to page")}};
    // Any answer but Yes, such as Cancel or closing the box, ends the command.
    if (m_desktop->answer(m_window, request, QMessageBox::Yes) != QMessageBox::Yes)
        return std::nullopt;
    return FitChoice::FitToPage;
}

void PrintCommand::print()
{
    // The order is picture, resolution, print dialog, readiness, fit question. A failed step ends
    // the command before the printer dialog or the fit question is shown.
    std::shared_ptr<const Image> picture = pictureToPrint();
    if (!picture)
        return;
    const double dpi = dotsPerInch();
    // A shared pointer, because the job below keeps the printer alive after print() returns.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(QStringLiteral("Framed picture"));
    if (!m_printDialog(m_window, *printer))
        return;
    // Catches PDF output with no file named, and a queue that cannot be used, before the user is
    // asked about fitting.
    if (const Status ready = printerReady(*printer); !ready) {
        tell(QMessageBox::Warning, QString::fromStdString(ready.reason()));
        return;
    }
    const std::optional<FitChoice> choice = askFit(*printer, QSize(picture->width(), picture->height()), dpi);
    if (!choice)
        return;

    // A 24 MP picture takes a few seconds to go into the print job: drawn off the
    // user-interface thread on a printer of its own.
    const QString printing = QStringLiteral("Printing to %1...").arg(printerName(*printer));
    m_hints.display(printing);
    // Everything the job needs is captured by value. The picture's shared pointer keeps the pixels
    // that printableImage() wraps alive.
    m_work->start([this, printer, picture, printing, dpi, choice = *choice,
                   metadata = m_document.photoMetadata().colourOnly()]() {
        const PrintOutcome outcome = printPicture(*printer, printableImage(*picture, metadata), dpi, choice);
        // The job's result is a closure that carries the outcome back and updates the status bar
        // and any message.
        return [this, outcome, printing] {
            // Panel 1 is rewritten only if it still shows this job's note, so a hint shown since
            // then is kept. A scale below 1.0 gives the fitted text, a failure empties the panel,
            // and anything else gives the true-size text.
            if (m_hints.panelText(1) == printing) {
                const PagePlacement& placed = outcome.placement;
                m_hints.display(!outcome.status ? QString()
                                : placed.scale < 1.0
                                    ? QStringLiteral("Printed at %1 % to fit the page").arg(placed.percent())
                                    : QStringLiteral("Printed at its true size"));
            }
            if (!outcome.status)
                tell(QMessageBox::Warning, QString::fromStdString(outcome.status.reason()));
        };
    }, [this, printing](std::exception_ptr error) {
        // On an exception the note is removed only if still shown, then the error is reported.
        m_hints.clearIf(printing);
        reportException(*m_desktop, m_window, error);
    });
}

void PrintCommand::preview()
{
    // Preview skips the print dialog and printerReady(): the preview printer has no queue or file
    // of its own.
    std::shared_ptr<const Image> picture = pictureToPrint();
    if (!picture)
        return;
    const double dpi = dotsPerInch();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Framed picture"));
    // Asked once, before the dialog opens. Cancel means no preview is shown.
    const std::optional<FitChoice> choice = askFit(printer, QSize(picture->width(), picture->height()), dpi);
    if (!choice)
        return;
    // Converted once here, with the full metadata, and reused for every repaint the dialog asks
    // for.
    const QImage image = printableImage(*picture, m_document.photoMetadata());
    // The preview shows the page it prints. Fitting never enlarges, so a picture that fits is
    // shown at its true size; one the user agreed to fit, or on a page made smaller in the
    // preview, is fitted without asking again: the user sees what it does.
    m_previewDialog(m_window, printer, [&](QPrinter& shown) {
        const PrintOutcome outcome = printPicture(shown, image, dpi, FitChoice::FitToPage);
        // A page that fails to draw is told in a box on each paint request.
        if (!outcome.status)
            tell(QMessageBox::Warning, QString::fromStdString(outcome.status.reason()));
    });
}

} // namespace mw
