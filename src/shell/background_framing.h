#pragma once
// Framing off the user-interface thread: the window keeps painting and taking input while a
// 24 MP photo is framed. A framing started while another runs replaces it: the older one stops
// at its next progress step and its result is never delivered. Results arrive on the thread
// that owns this object, through the callback given to start().
#include "compose/framing.h"
#include "imaging/image.h"
#include "imaging/status.h"

#include <QObject>

#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace mw {

class BackgroundFraming : public QObject {
    Q_OBJECT
public:
    // The framing's result, or the exception that ended it (a missing piece, out of memory).
    struct Outcome {
        std::optional<Result<FramingResult>> framed;
        std::exception_ptr error;
    };
    using Done = std::function<void(Outcome)>;

    explicit BackgroundFraming(QObject* parent = nullptr);
    // Stops every framing under way and waits for it (no longer than one progress step).
    ~BackgroundFraming() override;

    void start(std::shared_ptr<const Image> photo, FramingRequest request, Done done);
    // A framing whose result is still to come.
    bool isRunning() const { return m_current != nullptr; }

private:
    struct Job;
    void reap();

    std::shared_ptr<Job> m_current;
    std::vector<std::pair<std::shared_ptr<Job>, std::thread>> m_threads;
};

} // namespace mw
