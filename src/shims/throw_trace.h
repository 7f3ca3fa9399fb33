#pragma once

#include <QStringList>

#include <exception>

// Where an error arose: the runtime's throw is hooked (throw_hook.cpp, part of every program the
// build makes) so that every C++ throw records the raw call stack of its thread (a few
// microseconds, no allocation, never throws), kept for as long as the error lives. A report made
// where the error is caught turns that record into text; each frame is named at its call, with
// names and file:line from the binaries' symbols and debug information.
namespace throw_trace {

using Destructor = void (*)(void*);

// Called by the hook only, directly, before the runtime throws `object`, whose destructor is
// `destroy` (none for a type without one). Returns the destructor to hand to the runtime in its
// place: it forgets the record, then destroys the object as `destroy` would.
Destructor record_throw(void* object, Destructor destroy) noexcept;

// The stack where `error` was thrown, outermost frame first, innermost last, one line per frame:
// `  File "src/plot/graph_widget.cpp", line 12, in GraphWidget::f(int)` (the binary's path
// instead of the source where there is no debug information); the slot guard's own frames are
// left out. Empty when the throw was not recorded: the error was made without a throw
// (std::make_exception_ptr), or more errors were alive at once than records are kept.
QStringList frames_of(const std::exception_ptr& error);

// The calling thread's stack now, formatted the same way, without this function's own frame.
QStringList current_frames();

}  // namespace throw_trace
