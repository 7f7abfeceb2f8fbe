// An exception that escapes an event handler is reported and the program goes on.
#include "shell/app.h"
#include "shell/background_work.h"
#include "shell/guarded_application.h"
#include "support/scripted_desktop.h"

#include <QPainter>
#include <QTest>
#include <QWidget>

#include <new>
#include <stdexcept>

namespace mw {

// A widget whose paint runs out of memory once, as a paint of a 24 MP view may.
class FailingPaint : public QWidget {
public:
    int paints = 0;
    bool fail = true;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        if (fail) {
            fail = false;
            throw std::bad_alloc();
        }
        QPainter(this).fillRect(rect(), Qt::white);
    }
    void mousePressEvent(QMouseEvent*) override { throw std::logic_error("a fault in a click handler"); }
};

class LastResortTest : public QObject {
    Q_OBJECT
private slots:
    void escapedExceptionsAreReportedAndTheProgramGoesOn()
    {
        auto desktop = std::make_shared<test::ScriptedDesktop>();
        QList<MessageRequest> messages;
        desktop->onMessage = [&](const MessageRequest& r) {
            messages << r;
            return QMessageBox::Ok;
        };
        auto* app = qobject_cast<GuardedApplication*>(QCoreApplication::instance());
        QVERIFY(app);
        app->setDesktop(desktop);

        FailingPaint widget;
        widget.resize(80, 60);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QTRY_COMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QStringLiteral("Out of memory."));
        QCOMPARE(messages[0].title, applicationTitle());
        // The program lives: the widget paints again.
        const int before = widget.paints;
        widget.update();
        QTRY_VERIFY(widget.paints > before);

        QTest::mouseClick(&widget, Qt::LeftButton);
        QTRY_COMPARE(messages.size(), 2);
        QCOMPARE(messages[1].text, QStringLiteral("a fault in a click handler"));
        QCOMPARE(app->escapedCount(), 2);

        // Work that throws on another thread is rethrown on the owner's thread and reported
        // the same way; work whose command takes its own failures gets the exception instead
        // (a save or a copy takes back what it showed, then reports it).
        {
            BackgroundWork work;
            work.start([]() -> BackgroundWork::Finish { throw std::bad_alloc(); });
            QTRY_COMPARE(work.pending(), 0);
            QTRY_COMPARE(messages.size(), 3);
        }
        QCOMPARE(messages[2].text, QStringLiteral("Out of memory."));
        QCOMPARE(app->escapedCount(), 3);
        bool handed = false;
        {
            BackgroundWork work;
            work.start([]() -> BackgroundWork::Finish { throw std::bad_alloc(); },
                       [&](std::exception_ptr error) {
                           try {
                               std::rethrow_exception(error);
                           } catch (const std::bad_alloc&) {
                               handed = true;
                           }
                       });
            QTRY_COMPARE(work.pending(), 0);
        }
        QVERIFY(handed);
        QCOMPARE(app->escapedCount(), 3);
        app->setDesktop(nullptr);
    }
};

} // namespace mw

int main(int argc, char** argv)
{
    mw::GuardedApplication app(argc, argv);
    mw::LastResortTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "last_resort_test.moc"
