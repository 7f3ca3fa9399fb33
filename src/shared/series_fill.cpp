#include "shared/series_load.h"

#include <cmath>

// One forward pass that remembers the last valid value: the same result as a running maximum
// of valid positions followed by a gather, without the index vector. Only NaN elements are
// written, so an array without NaN is only read.
void nan_forward_fill_1d_inplace(MutableColumnView arr, double first_fill_value)
{
    float carry = static_cast<float>(first_fill_value);
    for (std::size_t i = 0; i < arr.size(); ++i) {
        float& v = arr[i];
        if (std::isnan(v))
            v = carry;
        else
            carry = v;
    }
}

void nan_forward_fill_1d_inplace(std::vector<float>& arr, double first_fill_value)
{
    nan_forward_fill_1d_inplace(MutableColumnView(arr.data(), arr.size(), 1), first_fill_value);
}
