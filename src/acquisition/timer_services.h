#pragma once

// What the display-data timer takes from outside: how it connects, how it probes a connection
// and which wall clock it reads. Replaceable so tests can count connects and probes, inject a
// failing connection or fix "now".

#include "vontrel/conn_settings.h"
#include "vontrel/connection.h"

#include <functional>

namespace acquisition {

struct TimerServices {
    // Opens a connection with a connect time-out in seconds; throws (vontrel::DbError) or
    // returns null when none could be made.
    std::function<vontrel::ConnectionPtr(const vontrel::ConnSettings&, int)> open_connection;
    // True while the connection answers.
    std::function<bool(vontrel::Connection*)> probe;
    // Local wall-clock time, epoch seconds with fraction.
    std::function<double()> wall_clock;
};

// vontrel::get_conn, vontrel::ping and the system clock.
TimerServices default_timer_services();

}  // namespace acquisition
