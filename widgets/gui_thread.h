#pragma once
// Handing an action from a worker thread to the GUI thread.

#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>
#include <chrono>
#include <memory>
#ifdef __linux__
#include <sched.h>
#endif
#include <thread>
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

// The same hand-over, after which `then` runs on the GUI thread too, before any later event, while
// the calling thread, released as soon as `action` has been carried out, goes on with its own work.
// `then` is moved into the hand-over and must not refer to anything of the calling thread's. This
// takes the GUI thread's share of the work (say, storing a line the action copied) out of the time
// the caller waits: the caller prepares its next hand-over meanwhile, and the GUI thread, still
// busy when that arrives, takes it without first going to sleep. Returns false, running neither,
// when there is no application any more.
//
// The caller waits awake for a few tens of microseconds before it sleeps: a hand-over that is
// carried out within that time (nearly all of a sweep's) then costs no wake-up of the caller, which
// on a virtual machine is most of a hand-over's time. Never when the process has a single processor,
// where the waiting would take the time the GUI thread needs.
// The processors this process may run on (its affinity, which containers and `taskset` narrow),
// or the machine's count where that cannot be read.
inline unsigned usable_processors() {
#ifdef __linux__
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return unsigned(CPU_COUNT(&set));
#endif
    return std::thread::hardware_concurrency();
}

template <typename Action, typename Then>
bool run_on_gui_thread(Action&& action, Then then) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    // Releases the waiting caller exactly once: after the action, or when the hand-over is
    // discarded unrun (the application ends first) and takes this with it. The flag is shared, so
    // that it outlives the notification even when the caller, seeing it set, has already returned.
    using Flag = std::shared_ptr<std::atomic<bool>>;
    class Release {
    public:
        explicit Release(Flag done) : done_(std::move(done)) {}
        Release(Release&&) noexcept = default;
        Release(const Release&) = delete;
        Release& operator=(const Release&) = delete;
        Release& operator=(Release&&) = delete;
        ~Release() { now(); }
        void now() {
            if (const Flag done = std::exchange(done_, nullptr)) {
                done->store(true, std::memory_order_release);
                done->notify_one(); // as a rule no system call, unless the caller has gone to sleep
            }
        }

    private:
        Flag done_;
    };
    const Flag done = std::make_shared<std::atomic<bool>>(false);
    bool ran = false;
    QMetaObject::invokeMethod(
        app,
        [&action, &ran, release = Release(done), then = std::move(then)]() mutable {
            std::forward<Action>(action)();
            ran = true;
            release.now(); // the caller's frame is not touched after this
            then();
        },
        Qt::QueuedConnection);
    static const bool spin = usable_processors() > 1;
    if (spin) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
        for (int i = 1; !done->load(std::memory_order_acquire); ++i) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause(); // a spinning core's hint: leaves its sibling thread the pipeline
#endif
            if (i % 64 == 0 && std::chrono::steady_clock::now() > until) break;
        }
    }
    done->wait(false, std::memory_order_acquire);
    return ran;
}

} // namespace wing
