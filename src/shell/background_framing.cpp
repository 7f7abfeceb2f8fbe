/*
 * Runs each framing on its own thread and cancels the previous one by flagging its Job; the
 * progress callback checks the flag and throws Replaced to unwind framePhoto. Finished threads are
 * joined and dropped by reap at the next start, and the destructor flags every job before joining
 * any.
 */
#include "shell/background_framing.h"

#include <QMetaObject>

#include <atomic>

namespace mw {

namespace {
// Thrown from the progress callback to stop a framing that has been replaced.
struct Replaced {};
} // namespace

struct BackgroundFraming::Job {
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
};

BackgroundFraming::BackgroundFraming(QObject* parent) : QObject(parent) {}

BackgroundFraming::~BackgroundFraming()
{
    // All jobs are flagged first, so every thread can stop at once rather than each join waiting
    // out the others.
    for (auto& [job, thread] : m_threads)
        job->cancelled = true;
    for (auto& [job, thread] : m_threads)
        thread.join();
}

void BackgroundFraming::reap()
{
    for (auto it = m_threads.begin(); it != m_threads.end();) {
        if (it->first->finished) {
            it->second.join();
            it = m_threads.erase(it);
        } else {
            ++it;
        }
    }
}

void BackgroundFraming::start(std::shared_ptr<const Image> photo, FramingRequest request, Done done)
{
    reap();
    if (m_current)
        m_current->cancelled = true;
    auto job = std::make_shared<Job>();
    m_current = job;
    std::thread worker([this, job, photo = std::move(photo), request = std::move(request), done = std::move(done)] {
        Outcome outcome;
        const FrameProgressFn progress = [&job](int, int) {
            if (job->cancelled)
                throw Replaced{};
        };
        try {
            outcome.framed.emplace(framePhoto(*photo, request, progress));
        } catch (const Replaced&) {
            job->finished = true;
            return;
        } catch (...) {
            // Thread hand-off: rethrown by the receiver on the window's thread.
            outcome.error = std::current_exception();
        }
        if (!job->cancelled) {
            // Delivered on the owner's thread, and only while this is still the latest framing.
            QMetaObject::invokeMethod(
                this,
                [this, job, done, outcome = std::move(outcome)]() mutable {
                    // A job replaced after its result was posted is dropped here; m_current is
                    // cleared before done runs, so isRunning reports false inside it.
                    if (job != m_current)
                        return;
                    m_current.reset();
                    done(std::move(outcome));
                },
                Qt::QueuedConnection);
        }
        job->finished = true;
    });
    m_threads.emplace_back(job, std::move(worker));
}

} // namespace mw
