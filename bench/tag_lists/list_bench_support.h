#pragma once

#include <QCoreApplication>

namespace bench {

// Lets the event loop lay out and paint what the last step changed.
inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

}  // namespace bench
