/*
 * Frames a batch of chosen photos into a chosen folder or beside the originals, on one background
 * thread, with a non-modal progress dialog. run asks for the photos and the folder; start plans
 * the output paths, drops photos that are outputs of others, asks about outputs that already exist
 * and hands the work to runPhotoBatch. Each photo's result is posted back to this object's thread
 * into photoDone, which counts it and advances the progress. batchDone, posted when the batch
 * returns, joins the thread, closes the dialog, emits finished and shows the outcome; m_cancel is
 * handed to the batch by address.
 */
#include "shell/frame_photos.h"

#include "compose/batch/photo_batch.h"
#include "imaging/print_resolution.h"
#include "settings/recent_files.h"
#include "workspace/ui/image_file_dialogs.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMetaObject>
#include <QProgressDialog>
#include <QPushButton>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <thread>

namespace mw {
namespace {

QStringList askForPhotos(QWidget* parent) {
    OpenImageDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Frame Photos"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // Cancelling the dialog yields an empty list, which run treats as no batch.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

std::optional<QString> askForFolder(QWidget* parent) {
    QMessageBox box(QMessageBox::Question, applicationTitle(), QStringLiteral("Where should the framed photos go?"),
                    QMessageBox::NoButton, parent);
    QPushButton* beside = box.addButton(QStringLiteral("Beside the Photos"), QMessageBox::AcceptRole);
    QPushButton* folder = box.addButton(QStringLiteral("Choose Folder..."), QMessageBox::ActionRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(beside);
    box.exec();
    // An empty string means beside the photos; nullopt means no batch, from Cancel, closing the
    // box, or leaving the folder chooser without a folder.
    if (box.clickedButton() == beside)
        return QString();
    if (box.clickedButton() != folder)
        return std::nullopt;
    const QString chosen = QFileDialog::getExistingDirectory(parent, QStringLiteral("Frame Photos Into"));
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

// The photos that are not the output of another photo of the list.
std::vector<std::string> withoutOwnOutputs(const std::vector<std::string>& photos, const std::vector<std::string>& outputs)
{
    std::vector<std::string> kept;
    for (size_t i = 0; i < photos.size(); ++i) {
        const QString photo = QString::fromStdString(photos[i]);
        bool output = false;
        for (size_t j = 0; j < outputs.size() && !output; ++j)
            output = j != i && sameFile(QString::fromStdString(outputs[j]), photo);
        if (!output)
            kept.push_back(photos[i]);
    }
    return kept;
}

} // namespace

// A null chooser falls back to the dialogs above; setChoosers stores its arguments as given.
FramePhotos::FramePhotos(QWidget* window, DesktopServicesPtr desktop, PhotoChooser photos, FolderChooser folder)
    : QObject(window), m_window(window), m_desktop(std::move(desktop)), m_choosePhotos(photos ? std::move(photos) : PhotoChooser(askForPhotos)),
      m_chooseFolder(folder ? std::move(folder) : FolderChooser(askForFolder))
{
}

FramePhotos::~FramePhotos()
{
    // The batch reads m_cancel, so setting it before the join lets the thread stop instead of
    // framing the rest of the list.
    m_cancel = true;
    if (m_thread.joinable())
        m_thread.join();
}

void FramePhotos::setChoosers(PhotoChooser photos, FolderChooser folder)
{
    m_choosePhotos = std::move(photos);
    m_chooseFolder = std::move(folder);
}

void FramePhotos::run(const FramingChoice& choice, const FrameLibrary& library)
{
    if (busy())
        return;
    const QStringList photos = m_choosePhotos(m_window);
    if (photos.isEmpty())
        return;
    const std::optional<QString> folder = m_chooseFolder(m_window);
    if (!folder)
        return;
    start(photos, *folder, choice, library);
}

void FramePhotos::start(const QStringList& photoList, const QString& folder, const FramingChoice& choice,
                        const FrameLibrary& library)
{
    if (busy() || photoList.isEmpty())
        return;
    // The list is shared with the worker thread and its per-photo callback, so it lives as long as
    // either needs it.
    auto photos = std::make_shared<std::vector<std::string>>();
    for (const QString& p : photoList)
        photos->push_back(p.toStdString());
    // A folder ends with "/" for the planner, so that one photo also goes into it.
    const std::string into = folder.isEmpty() ? std::string() : folder.toStdString() + "/";
    auto plan = std::make_shared<OutputPlan>(planOutputs(*photos, into, true));
    // When the plan's fatal status reports failure, its reason is shown and nothing starts.
    if (!plan->fatal) {
        m_desktop->showMessage(m_window, QMessageBox::Warning, QString::fromStdString(plan->fatal.reason()));
        return;
    }
    // Run again over a folder it framed, "select all" picks up the outputs of the last run too:
    // those are left out, not framed a second time (and not in the way of their originals).
    if (std::vector<std::string> originals = withoutOwnOutputs(*photos, plan->outputs); originals.size() < photos->size()) {
        *photos = std::move(originals);
        if (photos->empty())
            return;
        *plan = planOutputs(*photos, into, true);
    }
    // Outputs from an earlier run are replaced only when the user says so, as Save As asks.
    auto existing = std::make_shared<std::vector<bool>>(photos->size(), false);
    int existingCount = 0;
    // A photo counts as existing only when the plan refused its output and a file is already at
    // that path.
    for (size_t i = 0; i < photos->size(); ++i)
        if (plan->refused[i] && QFileInfo::exists(QString::fromStdString(plan->outputs[i])))
            (*existing)[i] = true, ++existingCount;
    bool keepExisting = false;
    if (existingCount > 0) {
        const QMessageBox::StandardButton answer = m_desktop->showMessage(
            m_window, QMessageBox::Question,
            existingCount == 1 ? QStringLiteral("One of the framed photos exists already. Replace it?")
                               : QStringLiteral("%1 of the framed photos exist already. Replace them?\n\n"
                                                "No keeps them and frames the other photos.")
                                     .arg(existingCount),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No);
        // Cancel or closing the box ends here; Yes replaces every existing output, while No skips
        // them through the skip function below.
        if (answer != QMessageBox::Yes && answer != QMessageBox::No)
            return;
        keepExisting = answer == QMessageBox::No;
    }
    m_total = int(photos->size());
    m_done = 0;
    m_skipped = 0;
    m_failures.clear();
    m_cancel = false;

    m_progress = new QProgressDialog(m_window);
    m_progress->setObjectName(QStringLiteral("FramePhotosProgress"));
    m_progress->setWindowTitle(QStringLiteral("Frame Photos"));
    m_progress->setAttribute(Qt::WA_DeleteOnClose);
    // Not modal: a modal progress dialog handles events inside setValue(), where the batch's
    // end could close it under our feet. The window stays usable; a second batch waits.
    m_progress->setWindowModality(Qt::NonModal);
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setMinimumDuration(0);
    m_progress->setRange(0, m_total);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("FramePhotosCancel"));
    m_progress->setCancelButton(cancel);
    m_progress->setLabelText(QStringLiteral("Photo 1 of %1").arg(m_total));
    // Photos under way finish whole; no other is taken up.
    connect(m_progress, &QProgressDialog::canceled, this, [this] {
        m_cancel = true;
        if (m_progress)
            m_progress->setLabelText(QStringLiteral("Cancelling..."));
    });
    m_progress->show();

    std::vector<size_t> places(photos->size());
    std::iota(places.begin(), places.end(), size_t(0));
    BatchSettings settings;
    settings.choice = choice;
    settings.library = library;
    settings.dotsPerInch = printDotsPerInch(choice.setDpi, choice.scale);
    // hardware_concurrency may return 0 when unknown; the max keeps at least one core.
    settings.cores = int(std::max(1u, std::thread::hardware_concurrency()));
    settings.jobs = settings.cores;
    const std::string folderToCreate = plan->folderToCreate;
    std::function<bool(size_t)> skip;
    if (keepExisting)
        skip = [existing](size_t i) { return (*existing)[i]; };
    // The thread gets copies of the settings and skip test and shared pointers to the list and
    // plan, so nothing it reads lives on this stack frame.
    m_thread = std::thread([this, photos, plan, places = std::move(places), settings, folderToCreate, skip] {
        if (!folderToCreate.empty()) {
            std::error_code ec;
            // An error goes into ec instead of being thrown, so the thread goes on to the batch.
            std::filesystem::create_directories(folderToCreate, ec);
        }
        // The callback runs inside the batch, off this object's thread; it only builds the failure
        // text as "path: reason" and posts it with the skipped flag to this object's thread.
        runPhotoBatch(settings, *photos, *plan, places, skip, [this, photos](const BatchPhotoDone& done) {
            const QString failure = done.status ? QString()
                                                : QString::fromStdString((*photos)[done.place] + ": " +
                                                                         done.status.reason());
            const bool skipped = done.skipped;
            QMetaObject::invokeMethod(this, [this, failure, skipped] { photoDone(failure, skipped); },
                                      Qt::QueuedConnection);
        }, &m_cancel);
        QMetaObject::invokeMethod(this, [this] { batchDone(); }, Qt::QueuedConnection);
    });
}

void FramePhotos::photoDone(const QString& failure, bool skipped)
{
    ++m_done;
    if (skipped)
        ++m_skipped;
    if (!failure.isEmpty())
        m_failures << failure;
    if (m_progress) {
        m_progress->setValue(m_done);
        if (m_progress && !m_cancel)
            m_progress->setLabelText(QStringLiteral("Photo %1 of %2").arg(std::min(m_done + 1, m_total)).arg(m_total));
    }
}

void FramePhotos::batchDone()
{
    // batchDone is posted as the thread's last act, so this join waits at most for the thread to
    // return.
    if (m_thread.joinable())
        m_thread.join();
    const bool cancelled = m_cancel;
    if (m_progress) {
        // Closing a progress dialog says "canceled"; the batch is over, so nobody listens.
        m_progress->disconnect(this);
        m_progress->close();
        m_progress = nullptr;
    }
    const int failed = int(m_failures.size());
    // Failed and skipped photos are taken out of those done: 10 done, 2 failed and 1 skipped give
    // 7 written.
    const int written = m_done - std::min(m_done, failed) - m_skipped;
    emit finished(written, failed, cancelled);
    m_desktop->showMessage(m_window, failed > 0 ? QMessageBox::Warning : QMessageBox::Information,
                           outcomeText(m_total, written, m_skipped, cancelled, m_failures));
}

QString FramePhotos::outcomeText(int total, int written, int skipped, bool cancelled, const QStringList& failures)
{
    QString text;
    const int failed = int(failures.size());
    // Failures take precedence: when any exist, the text lists them and says nothing of cancelling
    // or skipped photos.
    if (failed > 0) {
        text = total == 1 ? QStringLiteral("The photo could not be framed:")
                          : QStringLiteral("%1 of %2 photos could not be framed:").arg(failed).arg(total);
        // A long list stays a box that fits the screen.
        constexpr int kListed = 10;
        for (int i = 0; i < std::min(failed, kListed); ++i)
            text += QLatin1Char('\n') + failures[i];
        // With 13 failures, 10 are listed and the last line reads "... and 3 more".
        if (failed > kListed)
            text += QStringLiteral("\n... and %1 more").arg(failed - kListed);
        return text;
    }
    // With no failures, a cancelled batch says how many of the total were written, and one photo
    // out of one gets its own sentence; otherwise the count is given.
    if (cancelled)
        text = QStringLiteral("Cancelled: %1 of %2 photos framed.").arg(written).arg(total);
    else if (written == 1 && total == 1)
        text = QStringLiteral("The photo was framed.");
    else
        text = QStringLiteral("%1 of %2 photos framed.").arg(written).arg(total);
    if (skipped > 0)
        text += QStringLiteral(" %1 kept as they were.").arg(skipped);
    return text;
}

} // namespace mw
