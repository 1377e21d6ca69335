#pragma once

#include <cstdint>
#include <cstdio>

inline constexpr std::int32_t COURSE_COUNT = 4;

enum class read_status { ok, not_integer, out_of_range, ended_early };

// Bytes of an offending word that are shown; a longer word is cut and gets "...".
inline constexpr std::int32_t SHOWN_WORD_MAX = 32;

struct read_result {
    read_status status;
    // Scores stored before the outcome; on a bad word it is also that word's index.
    std::int32_t count;
    // The offending word, safe for a console: NUL-terminated, control bytes as '?'.
    char shown[SHOWN_WORD_MAX + 4];
};

// Reads `wanted` whitespace-separated whole numbers into `scores`. Stops at the first bad word
// or at the end of input, and never reads past the byte that ends the last wanted word.
read_result read_scores(std::FILE* in, std::int32_t* scores, std::int32_t wanted);
