#include "shared/series_load.h"

#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace series_load {

void tune_heap_for_large_results()
{
#if defined(__GLIBC__)
    // See the header for the measurement. Setting the threshold also stops glibc's own
    // adjustment of it, so it stays put for the life of the process.
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    });
#endif
}

}  // namespace series_load
