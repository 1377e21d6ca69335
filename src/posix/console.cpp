// Text on POSIX: a terminal gets its locale's encoding, anything else GBK.
#include "console.hpp"

#include "text_encoding.hpp"
#include "text_render.hpp"

#include <unistd.h>

namespace
{

// Decided once for each stream, on first use.
encoding shown_by(std::FILE* stream)
{
    static std::optional<encoding> decided[2];
    std::optional<encoding>& known = decided[stream == stderr ? 1 : 0];
    if (!known) {
        known = isatty(fileno(stream)) != 0 ? terminal_encoding() : encoding::gbk;
    }
    return *known;
}

} // namespace

bool write_message(std::FILE* stream, const message& m, std::int32_t number, const word_bytes* word)
{
    return write_in(stream, m, shown_by(stream), number, word);
}
