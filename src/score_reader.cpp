#include "score_reader.hpp"

#include "byte_source.hpp"

#include <cstdint>

namespace
{

inline bool is_space(int c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

inline bool is_digit(int c)
{
    return c >= '0' && c <= '9';
}

constexpr std::uint32_t POSITIVE_LIMIT = 2147483647U;
constexpr std::uint32_t NEGATIVE_LIMIT = 2147483648U;

// A UTF-8 byte order mark, as Notepad writes one, is no part of the first word. Called after
// its first byte; when the mark is not complete, its bytes so far start the word.
int after_byte_order_mark(std::FILE* in, word_bytes& word)
{
    int c = next_byte(in);
    if (c == 0xBB) {
        c = next_byte(in);
        if (c == 0xBF) {
            return next_byte(in);
        }
        word.bytes[word.length++] = 0xEF;
        word.bytes[word.length++] = 0xBB;
        return c;
    }
    word.bytes[word.length++] = 0xEF;
    return c;
}

// What one word came to: a whole number, or why not.
struct scanned {
    read_status status; // ok, not_integer, out_of_range or read_failed
    std::int32_t value;
};

// Reads the word that `c` goes on (after `word`'s bytes so far, which make it no number) to its
// end, or until its outcome is settled and its shown part is complete.
scanned scan_word(std::FILE* in, int c, word_bytes& word)
{
    bool begun = word.length > 0;
    bool negative = !begun && c == '-';
    std::uint32_t limit = negative ? NEGATIVE_LIMIT : POSITIVE_LIMIT;
    bool signed_word = !begun && (c == '+' || c == '-');
    bool digits = false;
    bool not_integer = begun;
    bool out_of_range = false;
    std::uint32_t magnitude = 0;
    for (; c != EOF && !is_space(c); c = next_byte(in)) {
        if (word.length <= SHOWN_WORD_MAX) {
            word.bytes[word.length++] = static_cast<unsigned char>(c);
        }
        if (signed_word && word.length == 1) {
            continue;
        }
        if (!is_digit(c)) {
            not_integer = true;
        } else if (!not_integer && !out_of_range) {
            digits = true;
            auto digit = static_cast<std::uint32_t>(c - '0');
            out_of_range = magnitude > (limit - digit) / 10U;
            if (!out_of_range) {
                magnitude = magnitude * 10U + digit;
            }
        }
        // Settled and shown in full: the rest of the word cannot change the message.
        if ((not_integer || out_of_range) && word.length > SHOWN_WORD_MAX) {
            break;
        }
    }
    if (c == EOF && input_failed(in)) {
        return {read_status::read_failed, 0};
    }
    if (not_integer || !digits || out_of_range) {
        // The word is shown: how to read its bytes comes from where they came from.
        word.encoded = input_encoding(in);
    }
    if (not_integer || !digits) {
        return {read_status::not_integer, 0};
    }
    if (out_of_range) {
        return {read_status::out_of_range, 0};
    }
    return {read_status::ok, negative ? static_cast<std::int32_t>(0U - magnitude)
                                      : static_cast<std::int32_t>(magnitude)};
}

} // namespace

read_result read_scores(std::FILE* in, std::int32_t* scores, std::int32_t wanted)
{
    read_result result{};
    result.status = read_status::ok;
    word_bytes& word = result.word;
    for (std::int32_t k = 0; k < wanted; ++k) {
        result.count = k;
        word.length = 0;
        int c = next_byte(in);
        if (k == 0 && c == 0xEF) {
            c = after_byte_order_mark(in, word);
        }
        if (word.length == 0) {
            while (is_space(c)) {
                c = next_byte(in);
            }
            if (c == EOF) {
                result.status =
                    input_failed(in) ? read_status::read_failed : read_status::ended_early;
                return result;
            }
        }
        scanned s = scan_word(in, c, word);
        if (s.status != read_status::ok) {
            result.status = s.status;
            return result;
        }
        scores[k] = s.value;
    }
    result.count = wanted;
    result.word.length = 0;
    return result;
}
