#pragma once

#include "shims/ui_seam.h"

#include <QString>
#include <QWidget>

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

// As run_guarded, for a user's action whose failure the user must see (a file that could not
// be written): the error is also shown in an "Unexpected Error" box.
template <typename F>
void run_reported(const char* where, QWidget* parent, F&& body) noexcept
{
    std::string what;
    try {
        body();
        return;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
        what = "unknown exception";
    }
    try {
        spdlog::error(std::string("Error in ") + where + ": " + what);
        ui_seam::critical(parent, QStringLiteral("Unexpected Error"), QString::fromStdString(what));
    } catch (...) {
        // Reporting must never raise a second error.
    }
}
