#include "shims/slot_guard.h"

#include "shims/throw_trace.h"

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

void report(const std::exception_ptr& error) noexcept
{
    try {
        if (sink()) {
            sink()(error);
            return;
        }
        std::string text = "Error in a slot or event handler: " + describe(error);
        for (const QString& frame : throw_trace::frames_of(error))
            text += "\n" + frame.toStdString();
        spdlog::error(text);
    } catch (...) {
        // Reporting must never raise a second error.
    }
}

}  // namespace slot_guard
