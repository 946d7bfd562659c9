#pragma once
// The edge of a user action: whatever the action throws is reported here, on standard error in one
// line, before it could unwind through Qt's signal and event frames (which Qt does not support).
// The action then simply ends; the event loop and every window go on.

#include <exception>
#include <iostream>
#include <type_traits>
#include <utility>

namespace wing {

// Reports a failure that no operation handled: "Unhandled failure in <what>: <reason>".
inline void report_unhandled(const char* what, const char* reason) {
    std::cerr << "Unhandled failure in " << what << ": " << reason << std::endl;
}

// Wraps `action` for a signal: the returned callable runs it with the signal's arguments and catches
// whatever it throws, naming `what` (the button or hook, as the user knows it) in the report.
// `what` must outlive the callable: pass a string literal.
template <class F>
auto guarded(const char* what, F action) {
    // Constrained, so that Qt's connect sees how many of a signal's arguments the action takes
    // (a press handler takes the event; a button's action takes none of clicked's).
    return [what, action = std::move(action)]<class... Args>(Args&&... args) mutable -> void
        requires std::is_invocable_r_v<void, F&, Args...>
    {
        try {
            action(std::forward<Args>(args)...);
        } catch (const std::exception& e) {
            report_unhandled(what, e.what());
        } catch (...) {
            report_unhandled(what, "a failure of unknown kind");
        }
    };
}

} // namespace wing
