/*
 * Bubble sort in place: each pass carries the largest remaining value to the end, so the next
 * stops one earlier.
 */
#include "sort_ascending.hpp"

void sort_ascending(std::int32_t* values, std::int32_t count)
{
    for (std::int32_t pass = 0; pass < count; ++pass) {
        for (std::int32_t j = 1; j < count - pass; ++j) {
            if (values[j - 1] > values[j]) {
                std::int32_t held = values[j - 1];
                values[j - 1] = values[j];
                values[j] = held;
            }
        }
    }
}
