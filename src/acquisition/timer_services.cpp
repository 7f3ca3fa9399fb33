/*
 * Builds the production services, which tie the display-data timer to the database library and the
 * system clock.
 */
#include "acquisition/timer_services.h"

#include <chrono>

namespace acquisition {

TimerServices default_timer_services()
{
    TimerServices services;
    services.open_connection = [](const vontrel::ConnSettings& settings, int timeout_sec) {
        return vontrel::get_conn(settings, timeout_sec);
    };
    services.probe = [](vontrel::Connection* conn) { return vontrel::ping(conn); };
    services.wall_clock = [] {
        using namespace std::chrono;
        // The epoch duration becomes seconds as a double, keeping the fraction below one second.
        return duration<double>(system_clock::now().time_since_epoch()).count();
    };
    return services;
}

}  // namespace acquisition
