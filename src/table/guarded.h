#pragma once

#include <spdlog/spdlog.h>

#include <exception>
#include <string>

namespace grid_panel {

// Runs the body of a slot or event handler that reaches outside the table (dialogs, menus, the
// clipboard); an exception is logged with the handler's name instead of crossing into Qt.
template <typename F>
void guarded(const char* where, F&& body) noexcept
{
    try {
        body();
    } catch (const std::exception& e) {
        spdlog::error(std::string("Error in ") + where + ": " + e.what());
    } catch (...) {
        spdlog::error(std::string("Error in ") + where + ": unknown exception");
    }
}

}  // namespace grid_panel
