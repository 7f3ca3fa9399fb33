#pragma once

// Fixed values of the toolkit shims.

#include <cstddef>

namespace shim_const {

// Frames of the call stack kept in an error's trace, innermost first when recorded.
constexpr std::size_t MAX_TRACE_FRAMES = 64;
// Errors alive at once whose throws' call stacks are kept (each until its error is destroyed).
constexpr std::size_t KEPT_THROW_RECORDS = 64;

}  // namespace shim_const
