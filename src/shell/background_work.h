#pragma once
// Long work of a command (writing a 24 MP picture, making the clipboard's formats) off the
// user-interface thread. The work returns what to do with its result, which runs on the
// thread that owns this object; an exception the work throws is rethrown there instead, so
// the command's usual error boundary reports it. Work that has started always finishes: the
// destructor waits for it, so a file being saved when the program ends is written whole.
#include <QObject>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace mw {

class BackgroundWork : public QObject {
    Q_OBJECT
public:
    using Finish = std::function<void()>;
    using Work = std::function<Finish()>;

    explicit BackgroundWork(QObject* parent = nullptr);
    ~BackgroundWork() override;

    // What the work threw, on this object's thread: `failed`, when given, takes it (and reports
    // it at the command's boundary); without one it is rethrown there.
    using Failed = std::function<void(std::exception_ptr)>;
    void start(Work work, Failed failed = {});
    // Work started whose result has not been handled yet.
    int pending() const { return m_pending; }

private:
    struct Task;
    void reap();

    int m_pending = 0;
    std::vector<std::shared_ptr<Task>> m_tasks;
};

} // namespace mw
