#pragma once

#include <cstdint>

// Ascending exchange sort in place; touches values[0..count-1] only, nothing when count <= 1.
void sort_ascending(std::int32_t* values, std::int32_t count);
