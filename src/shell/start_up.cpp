/*
 * Orders a window's start-up work. windowShown() marks the show work as due, watches the native
 * window for Expose and arms a 200 ms fallback. Whichever comes first runs the work once. An
 * activation that arrives meanwhile is held and run right after the work.
 */
#include "shell/start_up.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace mw {

StartUpSequence::StartUpSequence(QWidget* window, std::function<void()> showWork, std::function<void()> activate)
    : QObject(window), m_window(window), m_showWork(std::move(showWork)), m_activate(std::move(activate))
{
}

void StartUpSequence::windowShown()
{
    m_showWorkPending = true;
    // A window with no native handle yet gets no filter and relies on the timer alone.
    if (QWindow* handle = m_window->windowHandle())
        handle->installEventFilter(this);
    QTimer::singleShot(200, this, &StartUpSequence::runShowWork);
}

void StartUpSequence::windowActivated()
{
    // The first activation follows the show work, even when that work waits for the first paint.
    if (m_showWorkPending)
        m_activationPending = true;
    else
        m_activate();
}

bool StartUpSequence::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && m_showWorkPending) {
        auto* handle = qobject_cast<QWindow*>(watched);
        if (handle && handle->isExposed())
            QTimer::singleShot(0, this, &StartUpSequence::runShowWork);
    }
    return QObject::eventFilter(watched, event);
}

void StartUpSequence::runShowWork()
{
    // The later of the expose and the timer finds the flag cleared and does nothing.
    if (!m_showWorkPending)
        return;
    m_showWorkPending = false;
    m_showWork();
    if (m_activationPending) {
        m_activationPending = false;
        m_activate();
    }
}

} // namespace mw
