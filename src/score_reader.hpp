#pragma once

#include "text_encoding.hpp"

#include <cstdint>
#include <cstdio>
#include <optional>

inline constexpr std::int32_t COURSE_COUNT = 4;

// Bytes of an offending word that are shown; a longer word is cut and gets "...".
inline constexpr std::int32_t SHOWN_WORD_MAX = 32;

// The first bytes of an offending word as they were read. A length of SHOWN_WORD_MAX + 1 means
// that the word is longer than what is shown.
struct word_bytes {
    unsigned char bytes[SHOWN_WORD_MAX + 1];
    std::int32_t length;
    // How the bytes are encoded, decided where they arrive; none when only the bytes themselves
    // can tell (a file or a pipe).
    std::optional<encoding> encoded;
};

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
