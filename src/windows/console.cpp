// Text on Windows: characters to a console, the locale's encoding to an MSYS2 or Cygwin
// terminal, GBK bytes to anything else.
#include "console.hpp"

#include "console_text.hpp"
#include "stream_kind.hpp"
#include "text_encoding.hpp"
#include "text_render.hpp"

bool write_message(std::FILE* stream, const message& m, std::int32_t number, const word_bytes* word)
{
    stream_kind kind = kind_of(stream);
    if (kind == stream_kind::console) {
        // Whatever the C stream still holds must come first.
        std::fflush(stream);
        return write_console_text(handle_of(stream), m, number, word);
    }
    // Text mode makes the line ends CR LF.
    encoding shown_as = kind == stream_kind::cygwin_terminal ? terminal_encoding() : encoding::gbk;
    return write_in(stream, m, shown_as, number, word);
}
