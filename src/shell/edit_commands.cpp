#include "shell/edit_commands.h"

#include "shell/app.h"
#include "shell/background_work.h"
#include "shell/image_view.h"
#include "shell/photo_opener.h"
#include "shell/window_controls.h"
#include "workspace/clipboard_formats.h"
#include "workspace/photo_document.h"
#include "workspace/qimage_convert.h"

#include <QAction>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QShortcut>
#include <QToolButton>
#include <QWidget>

namespace mw {

EditCommands::EditCommands(PhotoDocument& document, PhotoOpener& opener, const WindowControls& controls,
                           DesktopServicesPtr desktop, QWidget* window)
    : QObject(window), m_document(document), m_opener(opener), m_controls(controls), m_desktop(std::move(desktop)),
      m_window(window), m_undoWork(new BackgroundWork(this))
{
}

void EditCommands::updateStates()
{
    const EditMenuState state = m_document.editMenuState(mimeOffersImage(QGuiApplication::clipboard()->mimeData()),
                                                         m_controls.iev->hasSelection());
    m_controls.pasteMenu->setEnabled(state.pasteEnabled);
    m_controls.pasteBtn->setEnabled(state.pasteEnabled);
    m_undoEnabled = state.undoEnabled;
    m_controls.undoMenu->setEnabled(state.undoEnabled);
    m_controls.cropMenu->setEnabled(state.cropEnabled);
    m_controls.copyMenu->setEnabled(state.copyEnabled);
    m_controls.iev->setMouseInteraction(state.selectionAllowed ? ImageView::MouseInteraction::Select
                                                               : ImageView::MouseInteraction::None);
}

void EditCommands::undo()
{
    if (m_undoRebuilding)
        return;  // the Undo under way shows the same picture
    if (std::optional<PhotoDocument::UndoRebuild> job = m_document.pendingUndoRebuild()) {
        // The picture before the shadow is as large as the framed one: rebuilt on another
        // thread, and shown unless something else was shown meanwhile.
        m_undoRebuilding = true;
        m_undoWork->start([this, job = *job]() -> BackgroundWork::Finish {
            std::shared_ptr<Image> step;
            std::exception_ptr error;  // thread hand-off: out of memory, told as any command's failure
            try {
                step = std::make_shared<Image>(job());
            } catch (...) {
                error = std::current_exception();
            }
            return [this, job, step, error] {
                m_undoRebuilding = false;
                guarded(*m_desktop, m_window, [&] {
                    if (error)
                        std::rethrow_exception(error);
                    if (m_document.adoptUndoStep(job, std::move(*step)))
                        showUndone();
                });
            };
        });
        return;
    }
    showUndone();
}

void EditCommands::showUndone()
{
    if (m_document.undo())
        emit pictureChanged(false);
}

void EditCommands::crop()
{
    const auto answer = m_desktop->showMessage(m_window, QMessageBox::Warning, PhotoDocument::cropConfirmationText(),
                                               QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    if (answer != QMessageBox::Ok)
        return;
    ImageView* view = m_controls.iev;
    if (!view->hasSelection())
        return;
    if (m_document.crop(view->selection(), toColor(view->backgroundColor())))
        emit pictureChanged(true);
}

void EditCommands::paste()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!mimeOffersImage(data))
        return;
    std::optional<Image> picture = imageFromMimeData(data);
    m_opener.supersede();
    m_document.pastePhoto(picture ? std::move(*picture) : Image());
    emit pictureChanged(true);
    m_controls.iev->setMouseInteraction(ImageView::MouseInteraction::Select);
}

void EditCommands::bindShortcut(const QKeySequence& keys, QAction* item, std::function<void()> refresh,
                                std::function<void()> command)
{
    // As in the Edit menu itself: the menu's own click refreshes the states, then the item
    // acts only when enabled. Undo is never visible, so its state is kept apart from the item.
    auto* shortcut = new QShortcut(keys, m_window);
    shortcut->setContext(Qt::WindowShortcut);
    const auto act = [this, item, refresh = std::move(refresh), command = std::move(command)] {
        guarded(*m_desktop, m_window, [&] {
            refresh();
            const bool enabled = item == m_controls.undoMenu ? m_undoEnabled : item->isEnabled();
            if (enabled)
                command();
        });
    };
    connect(shortcut, &QShortcut::activated, this, act);
    // While the menu bar holds the keyboard (a menu opened and closed with the keys), the item's
    // own shortcut matches too. Qt then hands the key to one of the two, flagged as ambiguous:
    // whichever gets it acts, so the key works exactly once whatever the menus did.
    connect(shortcut, &QShortcut::activatedAmbiguously, this, act);
    m_shortcuts[item] = act;
    item->installEventFilter(this);
}

bool EditCommands::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Shortcut) {
        if (const auto it = m_shortcuts.find(watched); it != m_shortcuts.end()) {
            it->second();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace mw
