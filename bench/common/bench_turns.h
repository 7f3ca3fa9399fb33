#pragma once

namespace bench {

// Two measurements compared side by side, taken in turns first, so that neither always finds the
// warmer caches.
template <typename First, typename Second>
void inTurns(int rep, First&& first, Second&& second)
{
    if (rep % 2 == 0) {
        first();
        second();
    } else {
        second();
        first();
    }
}

}  // namespace bench
