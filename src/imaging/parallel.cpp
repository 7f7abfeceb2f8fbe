#include "imaging/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace mw {

namespace {

std::atomic<int> g_defaultWorkers{0};
thread_local int t_budget = 0;      // 0: the default
thread_local bool t_inSlice = false;  // running a slice: a nested parallelFor stays here

// One parallelFor: its slices are claimed one at a time by whoever runs it, the caller first.
struct Job {
    Job(int begin, int count, int slices, const std::function<void(int, int)>& body)
        : begin(begin), count(count), slices(slices), body(body), errors(size_t(slices))
    {
    }
    // Runs slices until none is left; true when this call finished the last one.
    void runSlices()
    {
        const bool saved = t_inSlice;
        t_inSlice = true;
        for (int i = next++; i < slices; i = next++) {
            const int b = begin + int(int64_t(count) * i / slices);
            const int e = begin + int(int64_t(count) * (i + 1) / slices);
            try {
                body(b, e);
            } catch (...) {
                // Thread hand-off: rethrown on the thread that called parallelFor().
                errors[size_t(i)] = std::current_exception();
            }
            if (++done == slices) {
                std::lock_guard lock(mutex);
                finished.notify_all();
            }
        }
        t_inSlice = saved;
    }
    void wait()
    {
        std::unique_lock lock(mutex);
        finished.wait(lock, [&] { return done.load() == slices; });
    }

    const int begin, count, slices;
    const std::function<void(int, int)>& body;
    std::vector<std::exception_ptr> errors;
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::mutex mutex;
    std::condition_variable finished;
};

// Threads started when first needed and kept until the process ends. A job is offered to as
// many idle threads as it has slices beyond the caller's; those that come late find nothing
// left to claim.
class Pool {
public:
    static Pool& instance()
    {
        static Pool pool;
        return pool;
    }
    ~Pool()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }

    void offer(const std::shared_ptr<Job>& job, int helpers)
    {
        {
            std::lock_guard lock(m_mutex);
            grow(helpers);
            for (int i = 0; i < helpers; ++i)
                m_queue.push_back(job);
        }
        m_wake.notify_all();
    }

private:
    // Enough threads for `helpers` at once; fewer when the system refuses more (the caller
    // then runs what no thread takes).
    void grow(int helpers)
    {
        while (int(m_threads.size()) < helpers) {
            try {
                m_threads.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                return;
            }
        }
    }
    void work()
    {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
                if (m_queue.empty())
                    return;
                job = std::move(m_queue.front());
                m_queue.pop_front();
            }
            job->runSlices();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<Job>> m_queue;
    std::vector<std::thread> m_threads;
    bool m_stopping = false;
};

} // namespace

int defaultWorkerCount()
{
    if (int n = g_defaultWorkers.load())
        return n;
    static const int cores = std::max(1u, std::thread::hardware_concurrency());
    return cores;
}

void setDefaultWorkerCount(int n) { g_defaultWorkers = std::max(0, n); }

int workerCount() { return t_budget > 0 ? t_budget : defaultWorkerCount(); }

WorkerBudget::WorkerBudget(int workers) : m_previous(t_budget) { t_budget = std::max(0, workers); }

WorkerBudget::~WorkerBudget() { t_budget = m_previous; }

void parallelFor(int begin, int end, const std::function<void(int, int)>& body, int minPerSlice, int workers)
{
    const int count = end - begin;
    if (count <= 0)
        return;
    const int limit = t_inSlice ? 1 : workers > 0 ? workers : workerCount();
    const int slices = std::clamp(count / std::max(1, minPerSlice), 1, limit);
    if (slices == 1) {
        body(begin, end);
        return;
    }
    const auto job = std::make_shared<Job>(begin, count, slices, body);
    // Slice 0 is claimed here before any helper can see the job.
    job->next = 1;
    Pool::instance().offer(job, slices - 1);
    {
        t_inSlice = true;
        try {
            body(begin, begin + int(int64_t(count) / slices));
        } catch (...) {
            // Thread hand-off: held until the helpers are done with the job, then rethrown.
            job->errors[0] = std::current_exception();
        }
        t_inSlice = false;
        ++job->done;
    }
    job->runSlices();
    job->wait();
    for (const std::exception_ptr& e : job->errors)
        if (e)
            std::rethrow_exception(e);
}

} // namespace mw
