#pragma once

#include <spdlog/spdlog.h>

#include <exception>
#include <string>

// Runs `body` for a slot or event handler; an exception is logged at error level with the
// handler's name instead of crossing the Qt boundary.
template <typename F>
void run_guarded(const char* where, F&& body) noexcept
{
    try {
        body();
    } catch (const std::exception& e) {
        spdlog::error(std::string("Error in ") + where + ": " + e.what());
    } catch (...) {
        spdlog::error(std::string("Error in ") + where + ": unknown exception");
    }
}
