#include "shown_word.hpp"

#include "char_tables.hpp"
#include "gbk.hpp"

namespace
{

// Length of the valid UTF-8 sequence at p: 0 when the bytes there are not one, and -1 when they
// are the start of one that `available` cuts short.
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

bool in_ascii_range(char32_t c)
{
    return c >= 0x20 && c < 0x7F;
}

bool in_four_byte_range(unsigned char c)
{
    return c >= 0x81 && c <= 0xFE;
}

// GB18030's lead, digit, byte, digit: one character even where it cannot be converted.
decoded gb18030_four(const unsigned char* p, std::size_t available)
{
    if (available >= 3 && !in_four_byte_range(p[2])) {
        return {0, 0};
    }
    if (available < 4) {
        return {-1, 0};
    }
    if (p[3] < '0' || p[3] > '9') {
        return {0, 0};
    }
    char32_t point = 0;
    return {4, gb18030_four_char(p, &point) ? point : U'?'};
}

std::size_t put_gbk(char32_t c, char* out)
{
    unsigned char pair[2];
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (!gbk_pair_of(c, pair)) {
        out[0] = '?';
        return 1;
    }
    out[0] = static_cast<char>(pair[0]);
    out[1] = static_cast<char>(pair[1]);
    return 2;
}

} // namespace

std::size_t put_utf8(char32_t c, char* out)
{
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    std::size_t length = c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    constexpr unsigned char LEAD[] = {0, 0, 0xC0, 0xE0, 0xF0};
    for (std::size_t i = length - 1; i > 0; --i) {
        out[i] = static_cast<char>(0x80 | (c & 0x3F));
        c >>= 6;
    }
    out[0] = static_cast<char>(LEAD[length] | c);
    return length;
}

decoded utf8_char(const unsigned char* p, std::size_t available)
{
    int length = utf8_sequence(p, available);
    if (length <= 0) {
        return {length, 0};
    }
    if (length == 1) {
        return {1, p[0]};
    }
    char32_t point = p[0] & (0x7FU >> length);
    for (int i = 1; i < length; ++i) {
        point = (point << 6) | (p[i] & 0x3FU);
    }
    return {length, point};
}

decoded gbk_char(const unsigned char* p, std::size_t available)
{
    unsigned char lead = p[0];
    if (lead < 0x80) {
        return {1, lead};
    }
    if (lead == 0x80 || lead == 0xFF) {
        return {0, 0};
    }
    if (available < 2) {
        return {-1, 0};
    }
    if (p[1] >= '0' && p[1] <= '9') {
        return gb18030_four(p, available);
    }
    unsigned char trail = p[1];
    if (trail < 0x40 || trail == 0x7F || trail == 0xFF) {
        return {0, 0};
    }
    char32_t point = 0;
    return {2, gbk_pair_char(lead, trail, &point) ? point : U'?'};
}

decoded ascii_char(const unsigned char* p, std::size_t)
{
    return p[0] < 0x80 ? decoded{1, p[0]} : decoded{0, 0};
}

char_decoder decoder_by_content(const word_bytes& word)
{
    auto all = static_cast<std::size_t>(word.length);
    bool past_ascii = false;
    for (std::size_t i = 0; i < all;) {
        int n = utf8_sequence(word.bytes + i, all - i);
        if (n < 0 && word.length > SHOWN_WORD_MAX) {
            // Cut short only by the end of what was kept.
            break;
        }
        if (n <= 0) {
            return gbk_char;
        }
        past_ascii = past_ascii || n > 1;
        i += static_cast<std::size_t>(n);
    }
    return past_ascii ? utf8_char : gbk_char;
}

shown_chars decode_word(const word_bytes& word, char_decoder decode)
{
    shown_chars shown{};
    shown.longer = word.length > SHOWN_WORD_MAX;
    auto all = static_cast<std::size_t>(word.length);
    auto most = static_cast<std::size_t>(SHOWN_WORD_MAX);
    std::size_t i = 0;
    while (i < all && i < most) {
        decoded d = decode(word.bytes + i, all - i);
        if (d.length < 0 && shown.longer) {
            // A character that the cut would split.
            break;
        }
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

std::size_t shown_text(const shown_chars& shown, text_form form, char* out)
{
    std::size_t length = 0;
    for (std::int32_t i = 0; i < shown.count; ++i) {
        char32_t c = shown.chars[i];
        if (form == text_form::utf8) {
            length += put_utf8(c, out + length);
        } else if (form == text_form::gbk) {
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
