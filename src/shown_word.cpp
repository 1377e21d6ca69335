/*
 * Turns the kept bytes of a bad word into characters, then those into text for an output encoding.
 * The two stages meet in shown_chars, so a word can be read in one encoding and written in
 * another. Undecodable or hidden characters become '?' in the first stage, those that the output
 * encoding lacks in the second.
 */
#include "shown_word.hpp"

#include "char_tables.hpp"

namespace
{

bool in_ascii_range(char32_t c)
{
    return c >= 0x20 && c < 0x7F;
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
        decoded d = decode_char(read_as, word.bytes + i, all - i);
        if (d.length < 0 && shown.longer) {
            // A character that the cut would split.
            break;
        }
        // Taking a single byte keeps the loop moving and lets decoding pick up again at the next
        // one.
        if (d.length <= 0) {
            d = {1, U'?'};
        }
        // The extra byte kept can complete a character that ends past the limit; it is left out
        // whole.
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
