#pragma once
// Save As and Copy: the document's shown picture flattened onto the background colour
// (flattenedPicture()), written to a file or put on the clipboard off the user-interface
// thread, with the status bar saying what is being written meanwhile. A save under way when
// the window closes finishes whole before the program ends.
#include "imaging/image.h"
#include "imaging/status.h"
#include "settings/ui/desktop_services.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace mw {

class BackgroundWork;
class PhotoDocument;
class StatusHints;

class OutputCommands : public QObject {
    Q_OBJECT
public:
    struct SaveChoice {
        QString fileName;   // as the dialog returned it
        int typeIndex = 0;  // index into saveFileTypes()
    };
    // nullopt on Cancel. `preview` is the output image the dialog may show.
    using SaveDialog = std::function<std::optional<SaveChoice>(QWidget* parent, const QString& proposedName,
                                                               const Image& preview)>;
    // The background colour (sRGB) the picture is flattened onto.
    using Background = std::function<Color()>;

    OutputCommands(const PhotoDocument& document, StatusHints& hints, DesktopServicesPtr desktop, QWidget* window,
                   Background background);

    // Who asks for the file name (null: the program's Save dialog).
    void setSaveDialog(SaveDialog dialog);
    // Export PDF's file name: empty on Cancel.
    using PdfDialog = std::function<QString(QWidget* parent, const QString& proposedName)>;
    void setPdfDialog(PdfDialog dialog);
    // The resolution an unframed photo is printed at (the chosen frame set's).
    void setUnframedDotsPerInch(std::function<double()> dotsPerInch) { m_unframedDpi = std::move(dotsPerInch); }

    void saveAs();
    // File, "Export PDF...": a page of the picture's print size holding it once, as a JPEG.
    void exportPdf();
    void copy();
    // A save or a copy that has not ended yet.
    bool pending() const;

private:
    // Runs `write` on a worker, the status bar saying "Saving <name>..." and then "Saved <name>";
    // a failure is told in a box, a thrown error at the window's boundary.
    void writeOffThread(const QString& path, std::function<Status()> write);

    const PhotoDocument& m_document;
    StatusHints& m_hints;
    DesktopServicesPtr m_desktop;
    QWidget* m_window;
    Background m_background;
    SaveDialog m_saveDialog;
    PdfDialog m_pdfDialog;
    std::function<double()> m_unframedDpi;
    QString m_lastPdfName;
    QString m_lastSaveName;
    BackgroundWork* m_work;
};

} // namespace mw
