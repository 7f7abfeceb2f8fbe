#pragma once
// File, "Print..." and "Print Preview...": the flattened picture (as Save As writes it) printed
// at its true size, its pixels at the resolution its frame was drawn for, centred on the page.
// A picture larger than the page is printed only after the user agrees to fit it. The system's
// print dialog chooses the printer (over CUPS on Linux) or a PDF file; the page is drawn off
// the user-interface thread, with the status bar saying so meanwhile.
#include "imaging/image.h"
#include "settings/ui/desktop_services.h"
#include "shell/print_picture.h"

#include <QMessageBox>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QPrinter;
class QWidget;

namespace mw {

class BackgroundWork;
class PhotoDocument;
class StatusHints;

class PrintCommand : public QObject {
    Q_OBJECT
public:
    // Sets the printer up; false on Cancel. The program's: QPrintDialog.
    using PrintDialog = std::function<bool(QWidget* parent, QPrinter& printer)>;
    // Shows the pages `paint` draws on the printer it is given. The program's: QPrintPreviewDialog.
    using PreviewDialog =
        std::function<void(QWidget* parent, QPrinter& printer, const std::function<void(QPrinter&)>& paint)>;
    using Background = std::function<Color()>;  // sRGB, as for Save As
    using SetDpi = std::function<int()>;        // the frame set chosen in the View menu
    using Busy = std::function<bool()>;         // a framing or an open whose picture is to come

    PrintCommand(const PhotoDocument& document, StatusHints& hints, DesktopServicesPtr desktop, QWidget* window,
                 Background background, SetDpi setDpi, Busy busy);

    void setPrintDialog(PrintDialog dialog);
    void setPreviewDialog(PreviewDialog dialog);

    void print();
    void preview();
    bool pending() const;
    // The resolution the shown picture prints at: its framing's, or for an unframed photo the
    // chosen frame set's (what a frame at 100 % would give it).
    double dotsPerInch() const;

private:
    std::shared_ptr<const Image> pictureToPrint();
    // TrueSize when the picture fits the printer's page, FitToPage when the user agrees to fit
    // it, nullopt on Cancel.
    std::optional<FitChoice> askFit(const QPrinter& printer, QSize pixels, double dpi);
    void tell(QMessageBox::Icon icon, const QString& text);

    const PhotoDocument& m_document;
    StatusHints& m_hints;
    DesktopServicesPtr m_desktop;
    QWidget* m_window;
    Background m_background;
    SetDpi m_setDpi;
    Busy m_busy;
    PrintDialog m_printDialog;
    PreviewDialog m_previewDialog;
    BackgroundWork* m_work;
};

} // namespace mw
