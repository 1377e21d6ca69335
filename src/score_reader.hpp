#pragma once

#include "word.hpp"

#include <cstdint>
#include <cstdio>

inline constexpr std::int32_t COURSE_COUNT = 4;

enum class read_status { ok, not_integer, out_of_range, ended_early, read_failed };

struct read_result {
    read_status status;
    // Scores stored before the outcome; on a bad word it is also that word's index.
    std::int32_t count;
    word_bytes word;
};

// Reads `wanted` whitespace-separated whole numbers into `scores`. Stops at the first bad word,
// at the end of input or at a read error. Never reads past the byte that ends the last wanted
// word, and reads a bad word only until its outcome is settled and its shown part is complete.
read_result read_scores(std::FILE* in, std::int32_t* scores, std::int32_t wanted);
