#include "shims/slot_guard.h"

#include <spdlog/spdlog.h>

#include <string>
#include <utility>

namespace slot_guard {
namespace {

ErrorSink& sink()
{
    static ErrorSink current;
    return current;
}

std::string describe(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

}  // namespace

ErrorSink set_error_sink(ErrorSink newSink) { return std::exchange(sink(), std::move(newSink)); }

void report(const char* where, const std::exception_ptr& error) noexcept
{
    try {
        if (sink())
            sink()(where, error);
        else
            spdlog::error(std::string("Error in ") + where + ": " + describe(error));
    } catch (...) {
        // Reporting must never raise a second error.
    }
}

}  // namespace slot_guard
