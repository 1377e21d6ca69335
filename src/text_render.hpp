#pragma once

#include "messages.hpp"
#include "score_reader.hpp"
#include "text_form.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Longer than any message with its number and shown word.
inline constexpr std::size_t LINE_SIZE = 512;

// Writes `format` to `out` (LINE_SIZE bytes) with "%d" as `number` and "%s" as the `word_length`
// bytes at `word`. Returns the length written.
std::size_t format_message(const char* format, std::int32_t number, const char* word,
                           std::size_t word_length, char* out);

// `m` as bytes in `form` into `out` (LINE_SIZE bytes), with "%d" as `number` and "%s" as the shown
// form of `word`, read as its source says. Returns the length.
std::size_t message_in_form(const message& m, text_form form, std::int32_t number,
                            const word_bytes* word, char* out);

// Writes `m` to `stream` as bytes in `form`. Returns false when the write failed.
bool write_in_form(std::FILE* stream, const message& m, text_form form, std::int32_t number,
                   const word_bytes* word);
