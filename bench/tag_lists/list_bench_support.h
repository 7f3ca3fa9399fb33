#pragma once

#include "vontrel/tag.h"

#include <QCoreApplication>

#include <vector>

namespace bench {

// Lets the event loop lay out and paint what the last step changed.
inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A size of /proc/self/status in MB, `key` with its colon ("VmRSS:", "VmHWM:").
double statusMb(const char* key);

// What malloc has handed out and not had back, on its heap and in blocks of their own, in MB.
double heapInUseMb();

// Tags like a large plant's (as the search rows' catalogue in the database), made in memory,
// with ids 1..tags in order.
std::vector<vontrel::TagInfo> syntheticCatalogue(int tags);

}  // namespace bench
