#pragma once

#include "messages.hpp"
#include "score_reader.hpp"

#include <cstdint>
#include <windows.h>

// Writes `m` to a console as characters, with its line ends as CR LF, so that it shows whatever
// the console's code page. Needs only write access. False when the write failed.
bool write_console_text(HANDLE console, const message& m, std::int32_t number = 0,
                        const word_bytes* word = nullptr);
