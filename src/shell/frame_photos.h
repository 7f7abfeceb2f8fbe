#pragma once
// File, "Frame Photos...": many photos framed with the window's frame, scale, shadow and
// background into files, through the batch tool's core on a thread of its own, with a progress
// dialog whose Cancel leaves only whole outputs and a word at the end: how many were framed, and
// the failures. Run again on the same folder, it leaves out its own outputs among the photos
// and asks before replacing outputs that exist.
#include "compose/framing_choice.h"
#include "framelib/layered_library.h"
#include "imaging/image.h"
#include "settings/ui/desktop_services.h"

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

class QWidget;

namespace mw {

class FramePhotos : public QObject {
    Q_OBJECT
public:
    // The photos to frame (empty: none chosen) and where the outputs go ("" beside the photos,
    // nothing: the user cancelled). Tests answer them instead of the user.
    using PhotoChooser = std::function<QStringList(QWidget* parent)>;
    using FolderChooser = std::function<std::optional<QString>(QWidget* parent)>;

    // `desktop` asks before replacing outputs and tells the outcome at the end.
    FramePhotos(QWidget* window, DesktopServicesPtr desktop, PhotoChooser photos = {}, FolderChooser folder = {});
    // A batch under way is cancelled; the photo being written is finished whole first.
    ~FramePhotos() override;

    // Who answers the two questions from now on (tests).
    void setChoosers(PhotoChooser photos, FolderChooser folder);

    // The menu command: asks for the photos and the folder, then starts.
    void run(const FramingChoice& choice, const FrameLibrary& library);
    // Frames `photos` into `folder` ("" beside each photo), named and kept from colliding as the
    // batch tool does; a photo that is another one's output is left out, and outputs that exist
    // are replaced or kept as the user answers. Nothing happens while a batch is under way.
    void start(const QStringList& photos, const QString& folder, const FramingChoice& choice,
               const FrameLibrary& library);
    bool busy() const { return m_thread.joinable(); }

signals:
    void finished(int written, int failed, bool cancelled);

private:
    void photoDone(const QString& failure, bool skipped);
    void batchDone();
    static QString outcomeText(int total, int written, int skipped, bool cancelled, const QStringList& failures);

    QWidget* m_window;
    DesktopServicesPtr m_desktop;
    PhotoChooser m_choosePhotos;
    FolderChooser m_chooseFolder;
    QPointer<QProgressDialog> m_progress;  // deletes itself when closed
    std::thread m_thread;
    std::atomic<bool> m_cancel{false};
    int m_total = 0;
    int m_done = 0;
    int m_skipped = 0;
    QStringList m_failures;
};

} // namespace mw
