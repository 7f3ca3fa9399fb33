#pragma once

#include <QStringList>

#include <exception>
#include <typeinfo>

// Where an error arose: the runtime's throw is hooked (throw_hook.cpp, part of every program the
// build makes) so that every C++ throw records the raw call stack of its thread (a few
// microseconds, no allocation, never throws). A report made where the error is caught turns
// that record into text; names and file:line come from the binaries' symbols and debug
// information.
namespace throw_trace {

// Called by the hook only, directly, before the runtime throws `object`.
void record_throw(void* object, const std::type_info* type) noexcept;

// The stack where `error` was thrown on this thread, outermost frame first, innermost last,
// one line per frame: `  File "src/plot/graph_widget.cpp", line 12, in GraphWidget::f(int)`
// (the binary's path instead of the source where there is no debug information); the slot
// guard's own frames are left out. Empty when the throw was not recorded or was recorded too
// long ago.
QStringList frames_of(const std::exception_ptr& error) noexcept;

// The calling thread's stack now, formatted the same way, without this function's own frame.
QStringList current_frames() noexcept;

}  // namespace throw_trace
