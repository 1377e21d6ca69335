/*
 * Declares an in-place ascending sort of `count` 32-bit integers.
 */
#pragma once

#include <cstdint>

void sort_ascending(std::int32_t* values, std::int32_t count);
