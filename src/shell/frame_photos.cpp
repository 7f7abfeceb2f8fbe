#include "shell/frame_photos.h"

#include "compose/batch/photo_batch.h"
#include "imaging/print_resolution.h"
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
    if (box.clickedButton() == beside)
        return QString();
    if (box.clickedButton() != folder)
        return std::nullopt;
    const QString chosen = QFileDialog::getExistingDirectory(parent, QStringLiteral("Frame Photos Into"));
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

} // namespace

FramePhotos::FramePhotos(QWidget* window, DesktopServicesPtr desktop, PhotoChooser photos, FolderChooser folder)
    : QObject(window), m_window(window), m_desktop(std::move(desktop)), m_choosePhotos(photos ? std::move(photos) : PhotoChooser(askForPhotos)),
      m_chooseFolder(folder ? std::move(folder) : FolderChooser(askForFolder))
{
}

FramePhotos::~FramePhotos()
{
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
    auto photos = std::make_shared<std::vector<std::string>>();
    for (const QString& p : photoList)
        photos->push_back(p.toStdString());
    // A folder ends with "/" for the planner, so that one photo also goes into it.
    auto plan = std::make_shared<OutputPlan>(
        planOutputs(*photos, folder.isEmpty() ? std::string() : folder.toStdString() + "/", true));
    if (!plan->fatal) {
        m_desktop->showMessage(m_window, QMessageBox::Warning, QString::fromStdString(plan->fatal.reason()));
        return;
    }
    m_total = int(photos->size());
    m_done = 0;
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
    settings.cores = int(std::max(1u, std::thread::hardware_concurrency()));
    settings.jobs = settings.cores;
    const std::string folderToCreate = plan->folderToCreate;
    m_thread = std::thread([this, photos, plan, places = std::move(places), settings, folderToCreate] {
        if (!folderToCreate.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(folderToCreate, ec);
        }
        runPhotoBatch(settings, *photos, *plan, places, {}, [this, photos](const BatchPhotoDone& done) {
            const QString failure = done.status ? QString()
                                                : QString::fromStdString((*photos)[done.place] + ": " +
                                                                         done.status.reason());
            QMetaObject::invokeMethod(this, [this, failure] { photoDone(failure); }, Qt::QueuedConnection);
        }, &m_cancel);
        QMetaObject::invokeMethod(this, [this] { batchDone(); }, Qt::QueuedConnection);
    });
}

void FramePhotos::photoDone(const QString& failure)
{
    ++m_done;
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
    emit finished(m_done - std::min(m_done, failed), failed, cancelled);
    if (!m_failures.isEmpty())
        m_desktop->showMessage(m_window, QMessageBox::Warning,
                               QStringLiteral("%1 of %2 photos could not be framed:\n%3")
                                   .arg(failed)
                                   .arg(m_total)
                                   .arg(m_failures.join(QLatin1Char('\n'))));
}

} // namespace mw
