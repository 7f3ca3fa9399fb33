#pragma once

#include <exception>
#include <functional>

// An exception must not cross the boundary where Qt calls a slot or an event handler, so the
// handlers that can fail run their bodies through run_guarded. What they catch goes to one sink:
// the application's unhandled-error hook once start-up has installed it; until then (and in a
// module's own tests) a log line "Error in <where>: <text>".
namespace slot_guard {

using ErrorSink = std::function<void(const char* where, const std::exception_ptr& error)>;

// Returns the previous sink; an empty sink restores the log line.
ErrorSink set_error_sink(ErrorSink sink);

void report(const char* where, const std::exception_ptr& error) noexcept;

template <typename F>
void run_guarded(const char* where, F&& body) noexcept
{
    try {
        body();
    } catch (...) {
        report(where, std::current_exception());
    }
}

}  // namespace slot_guard
