/*
 * Holds the single error sink shared by every guarded slot and handler and reports each caught
 * error to it. When no sink is set, or the sink itself throws, it falls back to an error log line.
 * That line carries the error's message and the stack recorded at its throw, with a shorter line
 * if the formatting fails.
 */
#include "shims/slot_guard.h"

#include "shims/throw_trace.h"

#include <spdlog/spdlog.h>

#include <string>
#include <utility>

namespace slot_guard {
namespace {

ErrorSink& sink()
{
    // A function-local static, so the sink exists on first use whatever the static initialisation
    // order.
    static ErrorSink current;
    return current;
}

const char* messageOf(const std::exception_ptr& error) noexcept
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
            // Once a sink is set and does not throw, it replaces the log line entirely.
            sink()(error);
            return;
        }
    } catch (...) {
        // The sink's own report failed: the error is logged here instead.
    }
    try {
        std::string text = std::string("Error in a slot or event handler: ") + messageOf(error);
        // frames_of is empty for a throw that was not recorded, so the line then holds only the
        // message.
        for (const QString& frame : throw_trace::frames_of(error))
            text += "\n" + frame.toStdString();
        spdlog::error(text);
    } catch (...) {
        try {
            spdlog::error("Error in a slot or event handler (its trace could not be formatted): {}",
                          messageOf(error));
        } catch (...) {
            // Nothing is left to report it with.
        }
    }
}

}  // namespace slot_guard
