// Shows the time rail by itself.
#include "shims/loop_bridge.h"
#include "timenav/time_rail.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TimeRail rail;
    rail.show();
    return exec_app(app);
}
