#include "score_reader.hpp"

#include <cstdint>

namespace
{

#if defined(_WIN32)
// msvcrt has no getc_unlocked; its text mode already turns CR LF into LF and ends at Ctrl+Z.
inline int next_byte(std::FILE* in)
{
    return std::getc(in);
}
#else
inline int next_byte(std::FILE* in)
{
    return getc_unlocked(in);
}
#endif

inline bool is_space(int c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

inline bool is_digit(int c)
{
    return c >= '0' && c <= '9';
}

// Any magnitude above this is out of range for either sign; it bounds the accumulator.
constexpr std::uint64_t MAGNITUDE_LIMIT = 2147483648U;

struct word_capture {
    char* out;
    std::int32_t length = 0;
    bool cut = false;

    void add(int c)
    {
        if (length == SHOWN_WORD_MAX) {
            cut = true;
            return;
        }
        out[length++] = (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
    }

    void finish()
    {
        char* end = out + length;
        if (cut) {
            *end++ = '.';
            *end++ = '.';
            *end++ = '.';
        }
        *end = '\0';
    }
};

} // namespace

read_result read_scores(std::FILE* in, std::int32_t* scores, std::int32_t wanted)
{
    read_result result{};
    result.status = read_status::ok;
    for (std::int32_t k = 0; k < wanted; ++k) {
        int c = next_byte(in);
        while (is_space(c)) {
            c = next_byte(in);
        }
        if (c == EOF) {
            result.status = read_status::ended_early;
            result.count = k;
            return result;
        }

        word_capture word{result.shown};
        bool negative = false;
        if (c == '+' || c == '-') {
            negative = c == '-';
            word.add(c);
            c = next_byte(in);
        }
        bool well_formed = is_digit(c);
        // Growth stops once past the limit, so the accumulator holds at most 10 * 2^31 + 9.
        std::uint64_t magnitude = 0;
        for (; c != EOF && !is_space(c); c = next_byte(in)) {
            word.add(c);
            if (!is_digit(c)) {
                well_formed = false;
            } else if (magnitude <= MAGNITUDE_LIMIT) {
                magnitude = magnitude * 10U + static_cast<unsigned>(c - '0');
            }
        }
        word.finish();

        if (!well_formed) {
            result.status = read_status::not_integer;
        } else if (magnitude > MAGNITUDE_LIMIT || (!negative && magnitude == MAGNITUDE_LIMIT)) {
            result.status = read_status::out_of_range;
        }
        if (result.status != read_status::ok) {
            result.count = k;
            return result;
        }
        auto value = static_cast<std::int64_t>(magnitude);
        scores[k] = static_cast<std::int32_t>(negative ? -value : value);
        result.shown[0] = '\0';
    }
    result.count = wanted;
    return result;
}
