#pragma once
// What happens between F5 (or a double-click on a frame, or the camera button) and the framed
// picture: the user's framing choice read from the browser, the Options window and the View
// menu; the photo framed on a thread of its own (a second F5 starts over with the newest
// choice; F5 while a photo is being read frames that photo once it is there); the result put
// into the document. File, "Frame Photos..." frames many photos with the same choice.
#include "compose/framing.h"
#include "settings/ui/desktop_services.h"
#include "shell/background_framing.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace mw {

class FramePhotos;
class PhotoDocument;
class PhotoOpener;
class PrintSizeForm;
class TOptionsForm;
struct WindowControls;

class FramingCommand : public QObject {
    Q_OBJECT
public:
    FramingCommand(PhotoDocument& document, PhotoOpener& opener, const WindowControls& controls,
                   DesktopServicesPtr desktop, QWidget* window);

    // The Options window is made after the controls (its values come from the settings).
    void setOptionsWindow(TOptionsForm* options) { m_options = options; }
    void setPrintSizeWindow(PrintSizeForm* printSize) { m_printSize = printSize; }

    // Frames the photo with the frame selected in the browser; nothing without one.
    void frameSelected();
    // File, "Frame Photos...".
    void framePhotos();
    // A framing whose picture is still to come.
    bool pending() const { return m_framing->isRunning(); }
    FramePhotos* framePhotosCommand() const { return m_framePhotos; }

    // The user's choice as the window's controls hold it now (no frame path while none is
    // selected).
    FramingChoice currentChoice() const;

    // Where the free memory is read from (tests give their own figure); null: the system's.
    using MemoryProbe = std::function<std::optional<uint64_t>()>;
    void setMemoryProbe(MemoryProbe probe) { m_memoryProbe = std::move(probe); }

signals:
    // A framing started or ended.
    void pendingChanged();
    // A framing ended: the document's shown picture changed when `framed` (a failure or a
    // photo opened meanwhile keeps the old picture).
    void framingEnded(bool framed);
    // A framing ended with something the user should know about the print (an enlargement
    // that prints soft, a photo fitted down into its outer size).
    void warned(const QString& warning);

private:
    // Refused when the framed picture would not fit in the memory that is free.
    Status fitsInMemory(const FramingRequest& request) const;
    void framingDone(const std::shared_ptr<const Image>& source, BackgroundFraming::Outcome outcome,
                     double dotsPerInch);

    PhotoDocument& m_document;
    PhotoOpener& m_opener;
    const WindowControls& m_controls;
    DesktopServicesPtr m_desktop;
    QWidget* m_window;
    TOptionsForm* m_options = nullptr;
    PrintSizeForm* m_printSize = nullptr;
    BackgroundFraming* m_framing;
    FramePhotos* m_framePhotos;
    MemoryProbe m_memoryProbe;
    bool m_frameWhenOpened = false;  // F5 came while a photo was being read: it frames that photo
};

} // namespace mw
