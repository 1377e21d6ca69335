/*
 * Turns a message and an optional offending word into bytes of one encoding and writes them to a
 * stream. The word's bytes first become code points, which are then encoded for the output and put
 * into the message's template. The encoding a word is read in and the one it is shown in are
 * chosen separately, so a GBK word can appear in a UTF-8 line. Code points are filtered in
 * between, so hidden characters are replaced alike for every output.
 */
#include "text_render.hpp"

#include "char_tables.hpp"

#include <cstdio>
#include <cstring>

namespace
{

bool in_ascii_range(char32_t c)
{
    return c >= 0x20 && c < 0x7F;
}

// Writes `format` to `out` (LINE_SIZE bytes) with "%d" as `number` and "%s" as the `word_length`
// bytes at `word`. Returns the length written.
std::size_t format_message(const char* format, std::int32_t number, const char* word,
                           std::size_t word_length, char* out)
{
    std::size_t length = 0;
    // The margin lets a step start only below 512 - 132 = 380 bytes, and one step adds at most
    // 131, so `out` cannot overflow. Only the template is scanned: a "%d" inside the word is
    // copied as it stands.
    for (const char* p = format; *p != '\0' && length < LINE_SIZE - SHOWN_TEXT_SIZE; ++p) {
        if (p[0] == '%' && p[1] == 'd') {
            int n = std::snprintf(out + length, LINE_SIZE - length, "%d", static_cast<int>(number));
            length += n > 0 ? static_cast<std::size_t>(n) : 0;
            ++p;
        } else if (p[0] == '%' && p[1] == 's') {
            // Without a word the length is 0 and the buffer behind `word` was never filled, so
            // "%s" then yields nothing.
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

encoding encoding_of(const word_bytes& word)
{
    if (word.encoded) {
        return *word.encoded;
    }
    return guessed_encoding(word.bytes, static_cast<std::size_t>(word.length),
                            word.length > SHOWN_WORD_MAX);
}

shown_chars decode_word(const word_bytes& word, encoding read_as)
{
    shown_chars shown{};
    shown.longer = word.length > SHOWN_WORD_MAX;
    auto all = static_cast<std::size_t>(word.length);
    auto most = static_cast<std::size_t>(SHOWN_WORD_MAX);
    std::size_t i = 0;
    while (i < all && i < most) {
        // The decoder also sees the 33rd byte kept of a longer word. A two-byte character at index
        // 31 thus decodes whole, and the check below drops it because 31 + 2 > 32.
        decoded d = decode_char(read_as, word.bytes + i, all - i);
        if (d.length < 0 && shown.longer) {
            // A character that the cut would split.
            break;
        }
        // Also reached when the word itself ends inside a character. Only one byte is used up, so
        // decoding resumes at the very next one.
        if (d.length <= 0) {
            d = {1, U'?'};
        }
        if (i + static_cast<std::size_t>(d.length) > most) {
            break;
        }
        bool hidden = is_hidden(d.point) || (shown.count == 0 && is_combining_mark(d.point));
        shown.chars[shown.count++] = hidden ? U'?' : d.point;
        i += static_cast<std::size_t>(d.length);
    }
    shown.bytes_used = static_cast<std::int32_t>(i);
    return shown;
}

std::size_t shown_text(const shown_chars& shown, encoding shown_as, char* out)
{
    std::size_t length = 0;
    for (std::int32_t i = 0; i < shown.count; ++i) {
        char32_t c = shown.chars[i];
        if (shown_as == encoding::utf8) {
            length += put_utf8(c, out + length);
        } else if (shown_as == encoding::gbk) {
            length += put_gbk(c, out + length);
        } else {
            out[length++] = in_ascii_range(c) ? static_cast<char>(c) : '?';
        }
    }
    if (shown.longer) {
        out[length++] = '.';
        out[length++] = '.';
        out[length++] = '.';
    }
    out[length] = '\0';
    return length;
}

std::size_t message_in(const message& m, encoding shown_as, std::int32_t number,
                       const word_bytes* word, char* out)
{
    char shown[SHOWN_TEXT_SIZE];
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
