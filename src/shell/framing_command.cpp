#include "shell/framing_command.h"

#include "framelib/frame_library.h"
#include "framelib/ui/frame_browser.h"
#include "shell/app.h"
#include "shell/frame_photos.h"
#include "shell/image_view.h"
#include "shell/photo_opener.h"
#include "shell/window_controls.h"
#include "workspace/photo_document.h"
#include "workspace/qimage_convert.h"
#include "workspace/ui/mat_options_panel.h"
#include "compose/framing_plan.h"
#include "workspace/memory_check.h"
#include "workspace/ui/options_form.h"
#include "workspace/ui/print_size_form.h"

#include <QMessageBox>
#include <QScopeGuard>
#include <QWidget>

namespace mw {

FramingCommand::FramingCommand(PhotoDocument& document, PhotoOpener& opener, const WindowControls& controls,
                               DesktopServicesPtr desktop, QWidget* window)
    : QObject(window), m_document(document), m_opener(opener), m_controls(controls), m_desktop(std::move(desktop)),
      m_window(window), m_framing(new BackgroundFraming(this)), m_framePhotos(new FramePhotos(window, m_desktop))
{
    // F5 pressed while the photo was read frames what came of it; a photo that came another
    // way meanwhile was not meant.
    connect(&m_opener, &PhotoOpener::readEnded, this, [this] {
        if (m_frameWhenOpened && !m_opener.pending()) {
            m_frameWhenOpened = false;
            guarded(*m_desktop, m_window, [this] { frameSelected(); });
        }
    });
    connect(&m_opener, &PhotoOpener::superseded, this, [this] { m_frameWhenOpened = false; });
}

FramingChoice FramingCommand::currentChoice() const
{
    FramingChoice choice;
    if (m_controls.browser->selectedIndex() >= 0)
        choice.framePath = frameFilePath(m_controls.browser->selectedFileName());
    choice.scale = scaleForIndex(m_controls.browser->scaleIndex());
    choice.shadow.position = m_options->shadowPosition();
    choice.shadow.depth = m_options->shadowDepth();
    choice.shadow.color = toColor(m_options->shadowColor());
    choice.background = toColor(m_options->backgroundColor());
    choice.setDpi = m_controls.setDpi();
    choice.mat = m_options->matPanel()->matSpec();
    choice.keepProportions = m_options->matPanel()->keepProportions();
    if (m_printSize) {
        choice.printSize = m_printSize->photoSize();
        choice.outerSize = m_printSize->outerSize();
    }
    choice.frameAround = m_controls.frameAround1->isChecked();
    return choice;
}

Status FramingCommand::fitsInMemory(const FramingRequest& request) const
{
    const std::shared_ptr<const Image> photo = m_document.sharedOriginalPhoto();
    if (!photo || photo->isEmpty())
        return Status::ok();
    const Result<FramingPlan> plan = planFraming(photo->width(), photo->height(), request);
    if (!plan)
        return Status::ok();  // the framing itself says why
    const int64_t w = plan->card ? plan->card->width : plan->photoWidth;
    const int64_t h = plan->card ? plan->card->height : plan->photoHeight;
    int64_t grow = 0;
    if (const std::optional<SoftShadowParams> shadow = dropShadowParams(request.choice.shadow))
        grow = softShadowGrowth(*shadow);
    // The framed picture, the working copy a resample or a card needs, and the undo step's band.
    const uint64_t picture = uint64_t(w + grow) * uint64_t(h + grow) * 4;
    const uint64_t resized = plan->resizesPhoto(photo->width(), photo->height())
                                 ? uint64_t(plan->photoWidth) * uint64_t(plan->photoHeight) * 4
                                 : 0;
    return checkMemoryFits(picture * 2 + resized, m_memoryProbe ? m_memoryProbe() : availableMemory(), "this framing");
}

void FramingCommand::frameSelected()
{
    if (m_controls.browser->selectedIndex() < 0)
        return;
    if (m_opener.pending()) {
        m_frameWhenOpened = true;  // the photo being read is the one meant
        return;
    }
    m_controls.iev->deselect();
    FramingRequest request =
        framingRequest(currentChoice(), m_controls.browser->library(), m_document.frameColours());
    const double dpi = printDotsPerInch(request.choice.setDpi, request.choice.scale);
    if (Status fits = fitsInMemory(request); !fits) {
        reportFailure(*m_desktop, m_window, fits);
        return;
    }
    // Framed on a thread of its own: the window keeps painting and taking input, a second F5
    // starts over with the newest choice, and Exit does not wait for it.
    const std::shared_ptr<const Image> source = m_document.sharedOriginalPhoto();
    // No photo frames an empty one, which fails with its reason as any framing does.
    std::shared_ptr<const Image> photo = source ? source : std::make_shared<const Image>();
    m_framing->start(std::move(photo), std::move(request), [this, source, dpi](BackgroundFraming::Outcome outcome) {
        guarded(*m_desktop, m_window, [&] { framingDone(source, std::move(outcome), dpi); });
    });
    emit pendingChanged();
}

void FramingCommand::framingDone(const std::shared_ptr<const Image>& source, BackgroundFraming::Outcome outcome,
                                 double dotsPerInch)
{
    emit pendingChanged();
    // Whatever happened to the framing, the window counts the frame as applied and shows what
    // the view holds; a failure keeps the old picture.
    bool framed = false;
    const auto ended = qScopeGuard([this, &framed] {
        m_document.markFrameApplied();
        emit framingEnded(framed);
    });
    if (source != m_document.sharedOriginalPhoto())
        return;  // another photo was opened meanwhile: this framing is of no use
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    Result<FramingResult>& result = *outcome.framed;
    if (!result) {
        reportFailure(*m_desktop, m_window, result.status());
        return;
    }
    m_document.setFramedResult(std::move(result->image), std::move(result->beforeShadow));
    m_document.setPrintDotsPerInch(dotsPerInch);
    framed = true;
    if (!result->warning.empty())
        emit warned(QString::fromStdString(result->warning));
}

void FramingCommand::framePhotos()
{
    if (m_controls.browser->selectedIndex() < 0) {
        m_desktop->showMessage(m_window, QMessageBox::Information, QStringLiteral("Choose a frame first."));
        return;
    }
    m_framePhotos->run(currentChoice(), m_controls.browser->library());
}

} // namespace mw
