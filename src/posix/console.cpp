// Text on POSIX: a terminal gets its locale's encoding, anything else GBK.
#include "console.hpp"

#include "text_encoding.hpp"
#include "text_render.hpp"

#include <unistd.h>

bool write_message(std::FILE* stream, const message& m, std::int32_t number, const word_bytes* word)
{
    encoding shown_as = isatty(fileno(stream)) != 0 ? terminal_encoding() : encoding::gbk;
    return write_in(stream, m, shown_as, number, word);
}
