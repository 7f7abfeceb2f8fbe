/*
 * Runs each piece of work on its own thread and posts the Finish it returns, or a rethrow of its
 * exception, back to this object's thread as a queued call. m_pending counts work whose Finish has
 * not run yet; finished threads are joined by reap at the next start and the rest by the
 * destructor.
 */
#include "shell/background_work.h"

#include <QMetaObject>

#include <atomic>
#include <exception>

namespace mw {

struct BackgroundWork::Task {
    std::thread thread;
    std::atomic<bool> finished{false};
};

BackgroundWork::BackgroundWork(QObject* parent) : QObject(parent) {}

BackgroundWork::~BackgroundWork()
{
    for (const std::shared_ptr<Task>& task : m_tasks)
        task->thread.join();
}

void BackgroundWork::reap()
{
    for (auto it = m_tasks.begin(); it != m_tasks.end();) {
        if ((*it)->finished) {
            (*it)->thread.join();
            it = m_tasks.erase(it);
        } else {
            ++it;
        }
    }
}

void BackgroundWork::start(Work work, Failed failed)
{
    reap();
    ++m_pending;
    auto task = std::make_shared<Task>();
    task->thread = std::thread([this, task, work = std::move(work), failed = std::move(failed)] {
        Finish finish;
        try {
            finish = work();
        } catch (...) {
            // Thread hand-off: rethrown on the owner's thread, where the command boundary reports it.
            finish = [error = std::current_exception(), failed] {
                if (!failed)
                    std::rethrow_exception(error);
                failed(error);
            };
        }
        QMetaObject::invokeMethod(
            this,
            [this, finish = std::move(finish)] {
                // m_pending drops before finish runs, so a Finish that throws still leaves the
                // count right.
                --m_pending;
                if (finish)
                    finish();
            },
            Qt::QueuedConnection);
        task->finished = true;
    });
    m_tasks.push_back(std::move(task));
}

} // namespace mw
