#include "shell/background_open.h"

#include "shell/background_work.h"

namespace mw {

BackgroundOpen::BackgroundOpen(QObject* parent) : QObject(parent), m_work(new BackgroundWork(this)) {}

BackgroundOpen::~BackgroundOpen() = default;

void BackgroundOpen::start(Read read, Done done)
{
    const unsigned generation = ++m_generation;
    m_runningGeneration = generation;
    m_running = true;
    m_work->start([this, generation, read = std::move(read), done = std::move(done)]() -> BackgroundWork::Finish {
        Outcome outcome;
        try {
            outcome.photo = std::make_shared<DecodedPhoto>(read());
        } catch (...) {
            // Thread hand-off: rethrown by the receiver on the window's thread.
            outcome.error = std::current_exception();
        }
        return [this, generation, done, outcome] {
            if (generation != m_generation)
                return;  // a newer open, or a photo from elsewhere, came first
            m_running = false;
            done(outcome);
        };
    });
}

} // namespace mw
