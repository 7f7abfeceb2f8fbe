#pragma once
// The order of a window's start: it is painted first; the work of its show (the photo to
// open, perhaps 24 MP, the options window, the recent files, the first listing of the frames)
// runs right after the window system has exposed it, or after 200 ms if it never does; an
// activation that comes before that work waits for it.
#include <QObject>

#include <functional>

class QWidget;

namespace mw {

class StartUpSequence : public QObject {
    Q_OBJECT
public:
    StartUpSequence(QWidget* window, std::function<void()> showWork, std::function<void()> activate);

    // The window was shown (not spontaneously): its show work is due.
    void windowShown();
    // The window was activated: the activation's work runs now, or after the show work.
    void windowActivated();
    // The show work has not run yet.
    bool pending() const { return m_showWorkPending; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runShowWork();

    QWidget* m_window;
    std::function<void()> m_showWork;
    std::function<void()> m_activate;
    bool m_showWorkPending = false;    // the show work waits for the first paint
    bool m_activationPending = false;  // an activation that came before that work ran
};

} // namespace mw
