/*
 * Fills in a message's number and word and yields its bytes, for a caller's buffer or straight to
 * a stream. message_in decodes the word by its own encoding, turns it into the encoding shown, and
 * passes it to format_message; write_in does the same through a local line and writes that.
 */
#include "text_render.hpp"

#include "shown_word.hpp"

#include <cstdio>
#include <cstring>

namespace
{

// Writes `format` to `out` (LINE_SIZE bytes) with "%d" as `number` and "%s" as the `word_length`
// bytes at `word`. Returns the length written.
std::size_t format_message(const char* format, std::int32_t number, const char* word,
                           std::size_t word_length, char* out)
{
    std::size_t length = 0;
    for (const char* p = format; *p != '\0' && length < LINE_SIZE - SHOWN_TEXT_SIZE; ++p) {
        if (p[0] == '%' && p[1] == 'd') {
            int n = std::snprintf(out + length, LINE_SIZE - length, "%d", static_cast<int>(number));
            length += n > 0 ? static_cast<std::size_t>(n) : 0;
            ++p;
        } else if (p[0] == '%' && p[1] == 's') {
            // The loop's bound leaves more than SHOWN_TEXT_SIZE bytes free here, so a word below
            // that size fits; a longer one is left out.
            if (word_length > 0 && word_length < SHOWN_TEXT_SIZE) {
                std::memcpy(out + length, word, word_length);
                length += word_length;
            }
            ++p;
        } else {
            out[length++] = *p;
        }
    }
    return length;
}

} // namespace

std::size_t message_in(const message& m, encoding shown_as, std::int32_t number,
                       const word_bytes* word, char* out)
{
    char shown[SHOWN_TEXT_SIZE];
    // A length of 0 keeps format_message from reading `shown`, which stays unset when there is no
    // word.
    std::size_t shown_length = 0;
    if (word != nullptr) {
        shown_length = shown_text(decode_word(*word, encoding_of(*word)), shown_as, shown);
    }
    return format_message(shown_as == encoding::utf8 ? m.utf8 : m.gbk, number, shown, shown_length,
                          out);
}

bool write_in(std::FILE* stream, const message& m, encoding shown_as, std::int32_t number,
              const word_bytes* word)
{
    char line[LINE_SIZE];
    std::size_t length = message_in(m, shown_as, number, word, line);
    return std::fwrite(line, 1, length, stream) == length;
}
