#pragma once

#include "text_encoding.hpp"

#include <cstdio>
#include <optional>

// Standard input as the reader takes it; each platform has its own.

// The next byte, or EOF at the end of input and on a read error.
int next_byte(std::FILE* in);

// Whether the EOF was a read error.
bool input_failed(std::FILE* in);

// How the bytes read so far are encoded; none when only the bytes themselves can tell.
std::optional<encoding> input_encoding(std::FILE* in);
