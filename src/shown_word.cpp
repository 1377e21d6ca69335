#include "shown_word.hpp"

namespace
{

std::size_t finish(const word_bytes& word, char* out, std::size_t length)
{
    if (word.length > SHOWN_WORD_MAX) {
        out[length++] = '.';
        out[length++] = '.';
        out[length++] = '.';
    }
    out[length] = '\0';
    return length;
}

} // namespace

std::size_t shown_gbk(const word_bytes& word, char* out)
{
    std::size_t length = 0;
    for (std::int32_t i = 0; i < word.length && i < SHOWN_WORD_MAX; ++i) {
        unsigned char c = word.bytes[i];
        out[length++] = c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    }
    return finish(word, out, length);
}

int utf8_sequence(const unsigned char* p, std::size_t available)
{
    unsigned char lead = p[0];
    if (lead < 0x80) {
        return 1;
    }
    int length = 0;
    // The second byte's range rules out overlong forms, surrogates and values past U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        if (static_cast<std::size_t>(i) >= available) {
            return -1;
        }
        unsigned char c = p[i];
        if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF)) {
            return 0;
        }
    }
    return length;
}

char32_t utf8_code_point(const unsigned char* p, int length)
{
    if (length == 1) {
        return p[0];
    }
    char32_t point = p[0] & (0x7FU >> length);
    for (int i = 1; i < length; ++i) {
        point = (point << 6) | (p[i] & 0x3FU);
    }
    return point;
}

std::size_t shown_utf8(const word_bytes& word, char* out)
{
    std::size_t length = 0;
    auto all = static_cast<std::size_t>(word.length);
    std::size_t i = 0;
    while (i < all && i < static_cast<std::size_t>(SHOWN_WORD_MAX)) {
        int n = utf8_sequence(word.bytes + i, all - i);
        if (n < 0 && word.length > SHOWN_WORD_MAX) {
            // Cut short only by the end of what was kept: a character that the cut would split.
            break;
        }
        if (n <= 0) {
            out[length++] = '?';
            ++i;
            continue;
        }
        if (i + static_cast<std::size_t>(n) > static_cast<std::size_t>(SHOWN_WORD_MAX)) {
            break;
        }
        if (is_control(utf8_code_point(word.bytes + i, n))) {
            out[length++] = '?';
        } else {
            for (int b = 0; b < n; ++b) {
                out[length++] = static_cast<char>(word.bytes[i + static_cast<std::size_t>(b)]);
            }
        }
        i += static_cast<std::size_t>(n);
    }
    return finish(word, out, length);
}
