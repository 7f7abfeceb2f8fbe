#pragma once
// "Try On Photo": the frame browser's cells show the current photo framed in each cell's frame.
// This joins the browser (its listing, its "Scale By:" choice, the cells in view) to the
// preview maker, and hands the previews made to the grid's model. Off, the grid is exactly the
// plain browser: every preview is taken away and no work is done.
#include "compose/framing_choice.h"
#include "compose/preview_cache.h"
#include "imaging/image.h"

#include <QImage>
#include <QObject>
#include <QPointer>

#include <memory>

namespace mw {

class FrameBrowser;
class PreviewMaker;

class TryOnPreviews : public QObject {
    Q_OBJECT
public:
    TryOnPreviews(FrameBrowser* browser, QObject* parent = nullptr);
    ~TryOnPreviews() override;

    void setEnabled(bool on);
    bool isEnabled() const;
    // The unframed photo (the window's OriginalPhoto); the same pointer again changes nothing.
    void setPhoto(std::shared_ptr<const Image> photo);
    // The inset dialog may have changed a frame's offsets.
    void insetsChanged();
    // The window's framing choice (its scale, mat and DPI set show in the previews).
    void setChoice(const FramingChoice& choice);

    PreviewMaker* maker() const { return m_maker; }
    // A preview as a cell shows it, tagged with the device pixel ratio it was made for.
    static QImage toQImage(const Image& preview, qreal devicePixelRatio);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void listingChanged();
    void setScale(double scale);
    void updateBox();
    // Tells the maker which cells are in view (while on, or when about to turn on).
    void updatePriority(bool evenWhenOff);
    void previewReady(int row, const PreviewPicture& preview);

    QPointer<FrameBrowser> m_browser;  // the window may take the browser down first
    PreviewMaker* m_maker;
    qreal m_devicePixelRatio = 1.0;
};

} // namespace mw
