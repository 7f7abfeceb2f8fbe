#include "compose/band_pipeline.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace mw {

namespace {

// Band b lives in slot b % slots; the filling side fills bands in order and the draining side
// empties them in order.
class BandRing {
public:
    explicit BandRing(int slots) : m_slots(slots) {}

    // Filling side: waits until band b's slot is free; false when the other side gave up.
    bool waitToFill(int band)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_stop || band - m_emptied < m_slots; });
        return !m_stop;
    }
    void filled(int band) { set(m_filled, band + 1); }
    // Draining side: waits until band b is filled; false when the filling side gave up first.
    bool waitToEmpty(int band)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_stop || m_filled > band; });
        return m_filled > band;
    }
    void emptied(int band) { set(m_emptied, band + 1); }
    void stop() { set(m_stop, true); }

private:
    template <typename T>
    void set(T& field, T value)
    {
        {
            std::lock_guard lock(m_mutex);
            field = value;
        }
        m_changed.notify_all();
    }

    const int m_slots;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_filled = 0;
    int m_emptied = 0;
    bool m_stop = false;
};

// Stops the ring and joins the filling thread on every way out of the draining side.
struct StopAndJoin {
    BandRing& ring;
    std::thread& thread;
    ~StopAndJoin()
    {
        ring.stop();
        if (thread.joinable())
            thread.join();
    }
};

} // namespace

void runBandPipeline(int bands, int slots, const std::function<bool(int)>& fill,
                     const std::function<bool(int)>& drain)
{
    BandRing ring(slots < 1 ? 1 : slots);
    std::exception_ptr fillError;
    std::thread filling;
    {
        const StopAndJoin guard{ring, filling};
        filling = std::thread([&] {
            try {
                for (int b = 0; b < bands; ++b) {
                    if (!ring.waitToFill(b) || !fill(b))
                        break;
                    ring.filled(b);
                }
            } catch (...) {
                // Thread hand-off: rethrown on the draining thread once the filler has stopped.
                fillError = std::current_exception();
            }
            // Bands not filled by now never will be: the draining side stops at the first.
            ring.stop();
        });
        for (int b = 0; b < bands; ++b) {
            if (!ring.waitToEmpty(b) || !drain(b))
                break;
            ring.emptied(b);
        }
    }
    if (fillError)
        std::rethrow_exception(fillError);
}

} // namespace mw
