#pragma once

// The writer of the program's text; each platform has its own.

#include "messages.hpp"
#include "score_reader.hpp"

#include <cstdint>
#include <cstdio>

// Writes `m` to stdout or stderr in the encoding that stream shows, with "%d" as `number` and
// "%s" as the shown form of `word`. Returns false when the write failed.
bool write_message(std::FILE* stream, const message& m, std::int32_t number = 0,
                   const word_bytes* word = nullptr);
