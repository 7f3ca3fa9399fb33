#pragma once

// Fixed values of the toolkit shims.

#include <cstddef>

namespace shim_const {

// Frames of the call stack kept in an error's trace, innermost first when recorded.
constexpr std::size_t MAX_TRACE_FRAMES = 64;
// Latest throws per thread whose call stacks are kept until the error is reported.
constexpr std::size_t KEPT_THROW_RECORDS = 4;

}  // namespace shim_const
