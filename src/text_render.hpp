#pragma once

#include "score_reader.hpp"

#include <cstddef>
#include <cstdint>

// Longer than any message with its number and shown word.
inline constexpr std::size_t LINE_SIZE = 256;

// The bytes a message is rendered in: GBK (files, pipes and most terminals) or UTF-8.
enum class text_form { gbk, utf8 };

// Writes `format` to `out` (LINE_SIZE bytes) with "%d" as `number` and, unless `word` is null,
// "%s" as the shown form of `word` in `form`. `word_at`, when given, gets the offset where the
// word goes. Returns the length written.
std::size_t render(const char* format, std::int32_t number, const word_bytes* word, text_form form,
                   char* out, std::size_t* word_at = nullptr);
