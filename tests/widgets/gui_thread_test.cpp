// Hand-overs from a worker to the GUI thread: the blocking one, and the one with a second part that
// runs after the worker is released. Order, thread, and a hand-over the application drops unrun.
#include <QtTest>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "widgets/gui_thread.h"

using namespace wing;

namespace {

// Runs `body` on a worker thread while the GUI thread handles its events, until the worker ends.
template <typename Body>
void on_worker(Body body) {
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        body();
        finished = true;
    });
    while (!finished) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    worker.join();
}

} // namespace

class GuiThreadTest : public QObject {
    Q_OBJECT
private slots:
    // Every action and every second part runs on the GUI thread, in the order handed over, each
    // second part right after its action and before the next action; the worker sees each action
    // done when it is released.
    void actionsAndSecondPartsRunInOrderOnTheGuiThread() {
        const auto gui = std::this_thread::get_id();
        std::vector<std::string> events; // written on the GUI thread only
        bool elsewhere = false;
        int unseen = 0;
        on_worker([&] {
            for (int i = 0; i < 2000; ++i) {
                int taken = -1;
                const bool ran = run_on_gui_thread(
                    [&] {
                        elsewhere = elsewhere || std::this_thread::get_id() != gui;
                        taken = i;
                        events.push_back("action " + std::to_string(i));
                    },
                    [&events, &elsewhere, gui, i] {
                        elsewhere = elsewhere || std::this_thread::get_id() != gui;
                        events.push_back("then " + std::to_string(i));
                    });
                unseen += !ran || taken != i;
                if (i % 500 == 0) run_on_gui_thread([&] { events.push_back("blocking " + std::to_string(i)); });
            }
        });
        QVERIFY(!elsewhere);
        QCOMPARE(unseen, 0);
        std::vector<std::string> expected;
        for (int i = 0; i < 2000; ++i) {
            expected.push_back("action " + std::to_string(i));
            expected.push_back("then " + std::to_string(i));
            if (i % 500 == 0) expected.push_back("blocking " + std::to_string(i));
        }
        QVERIFY(events == expected);
    }

    // A hand-over that the application drops before running it (as when it ends) releases the
    // worker: it returns false and neither part has run.
    void droppedHandOverReleasesTheWorker() {
        std::atomic<bool> posted{false}, returned{false};
        bool ran_action = false, ran_then = false, result = true;
        std::thread worker([&] {
            posted = true;
            result = run_on_gui_thread([&] { ran_action = true; }, [&ran_then] { ran_then = true; });
            returned = true;
        });
        // Drop whatever is queued, without handling any event, until the worker has returned.
        while (!posted) std::this_thread::yield();
        QElapsedTimer waited;
        waited.start();
        while (!returned && waited.elapsed() < 5000) {
            QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
            std::this_thread::yield();
        }
        QVERIFY(returned);
        worker.join();
        QVERIFY(!result);
        QVERIFY(!ran_action);
        QVERIFY(!ran_then);
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    GuiThreadTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "gui_thread_test.moc"
