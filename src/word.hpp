#pragma once

#include "text_encoding.hpp"

#include <cstdint>
#include <optional>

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
