#pragma once

#include "score_reader.hpp"

#include <cstdio>

// Standard input as the reader takes it; each platform has its own.

// The next byte, or EOF at the end of input and on a read error.
int next_byte(std::FILE* in);

// Whether the EOF was a read error.
bool input_failed(std::FILE* in);

// How the bytes read so far are to be read as text.
read_as input_read_as(std::FILE* in);
