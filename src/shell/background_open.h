#pragma once
// Opening a photo off the user-interface thread: a 24 MP JPEG takes longer to decode than input
// may wait. The newest open wins: an older one still reading runs to its end, but its photo is
// never delivered, and neither is one superseded by a photo that came another way (a paste, an
// open that waited for its photo). Results arrive on the thread that owns this object.
#include "workspace/photo_document.h"

#include <QObject>

#include <exception>
#include <functional>
#include <memory>

namespace mw {

class BackgroundWork;

class BackgroundOpen : public QObject {
    Q_OBJECT
public:
    // The photo read, or the exception that ended the read (a file that cannot be opened).
    struct Outcome {
        std::shared_ptr<DecodedPhoto> photo;
        std::exception_ptr error;
    };
    using Read = std::function<DecodedPhoto()>;
    using Done = std::function<void(Outcome)>;

    explicit BackgroundOpen(QObject* parent = nullptr);
    // Waits for a read under way (one photo's decoding at most).
    ~BackgroundOpen() override;

    void start(Read read, Done done);
    // Whatever is being read is of no use any more.
    void supersede() { ++m_generation; }
    // An open whose photo is still to come.
    bool isRunning() const { return m_runningGeneration == m_generation && m_running; }

private:
    BackgroundWork* m_work = nullptr;
    unsigned m_generation = 0;
    unsigned m_runningGeneration = 0;
    bool m_running = false;
};

} // namespace mw
