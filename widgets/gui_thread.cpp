#include "widgets/gui_thread.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace wing {

bool run_on_gui_thread(const std::function<void()>& action) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    bool ran = false;
    // A blocking queued call posts the action to the application object's (GUI) thread and waits on
    // a semaphore that is released once it has run, or when the event is discarded unrun.
    QMetaObject::invokeMethod(
        app, [&] { action(); ran = true; }, Qt::BlockingQueuedConnection);
    return ran;
}

} // namespace wing
