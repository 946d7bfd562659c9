#pragma once
// Handing an action from a worker thread to the GUI thread.

#include <QCoreApplication>
#include <QMetaObject>
#include <utility>

namespace wing {

// Runs `action` on the GUI thread, between its other events, and returns once it has been carried
// out. Actions handed over by one thread run in the order issued. Returns false, without running
// the action, when there is no application any more. Must not be called on the GUI thread itself.
//
// A blocking queued call posts the action to the application object's (GUI) thread and waits on a
// semaphore that is released once it has run, or when the event is discarded unrun. The action is
// taken by reference, without a type-erased copy: a sweep hands one over per step.
template <typename Action>
bool run_on_gui_thread(Action&& action) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    bool ran = false;
    QMetaObject::invokeMethod(
        app, [&] { std::forward<Action>(action)(); ran = true; }, Qt::BlockingQueuedConnection);
    return ran;
}

} // namespace wing
