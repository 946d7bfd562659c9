#pragma once
// Handing an action from a worker thread to the GUI thread.

#include <functional>

namespace wing {

// Runs `action` on the GUI thread, between its other events, and returns once it has been carried
// out. Actions handed over by one thread run in the order issued. Returns false, without running
// the action, when there is no application any more. Must not be called on the GUI thread itself.
bool run_on_gui_thread(const std::function<void()>& action);

} // namespace wing
