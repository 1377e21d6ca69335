#include "text_encoding.hpp"

#include "charset.hpp"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace
{

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether the `length` characters at `a` are one of `names`, in any case.
bool is_one_of(const char* a, std::size_t length, std::initializer_list<const char*> names)
{
    for (const char* b : names) {
        std::size_t i = 0;
        while (i < length && b[i] != '\0' && lower(a[i]) == b[i]) {
            ++i;
        }
        if (i == length && b[i] == '\0') {
            return true;
        }
    }
    return false;
}

// The encoding that a locale's name states: "zh_CN.GBK", "en_US.utf8@euro", or a bare "UTF-8"
// as macOS sends it.
std::optional<encoding> named_encoding(const char* name)
{
    const char* dot = std::strchr(name, '.');
    const char* codeset = dot != nullptr ? dot + 1 : name;
    std::optional<encoding> named = encoding_of_codeset(codeset, std::strcspn(codeset, "@"));
    // Only UTF-8 stands alone as a name.
    if (dot == nullptr && named == encoding::gbk) {
        return std::nullopt;
    }
    return named;
}

const char* set_or_null(const char* value)
{
    return value != nullptr && *value != '\0' ? value : nullptr;
}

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

// Whether `c` may be the first or the third byte of a GB18030 four-byte sequence.
bool is_four_byte_first_or_third(unsigned char c)
{
    return c >= 0x81 && c <= 0xFE;
}

// GB18030's lead, digit, byte, digit: one character even where it cannot be converted.
decoded gb18030_four(const unsigned char* p, std::size_t available)
{
    if (available >= 3 && !is_four_byte_first_or_third(p[2])) {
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

} // namespace

std::optional<encoding> encoding_of_codeset(const char* codeset, std::size_t length)
{
    if (is_one_of(codeset, length, {"utf-8", "utf8"})) {
        return encoding::utf8;
    }
    if (is_one_of(codeset, length, {"gbk", "gb18030", "gb2312", "euc-cn", "euccn"})) {
        return encoding::gbk;
    }
    return std::nullopt;
}

std::optional<encoding> encoding_named_by(const char* lc_all, const char* lc_ctype,
                                          const char* lang)
{
    const char* name = set_or_null(lc_all);
    name = name != nullptr ? name : set_or_null(lc_ctype);
    name = name != nullptr ? name : set_or_null(lang);
    // No locale, or the C locale, which is almost always one that nobody configured, not a wish
    // for 7-bit text: today such a terminal is UTF-8 (Python's PEP 538 and PEP 540).
    if (name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0) {
        return encoding::utf8;
    }
    return named_encoding(name);
}

encoding terminal_encoding()
{
    static std::optional<encoding> known;
    if (!known) {
        known =
            encoding_named_by(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
    }
    char codeset[64];
    if (!known && installed_codeset(codeset, sizeof codeset)) {
        known = encoding_of_codeset(codeset, std::strlen(codeset));
    }
    if (!known) {
        known = encoding::ascii;
    }
    return *known;
}

decoded decode_char(encoding e, const unsigned char* p, std::size_t available)
{
    switch (e) {
    case encoding::utf8:
        return utf8_char(p, available);
    case encoding::gbk:
        return gbk_char(p, available);
    case encoding::ascii:
        break;
    }
    return ascii_char(p, available);
}

encoding guessed_encoding(const unsigned char* bytes, std::size_t length, bool cut)
{
    bool past_ascii = false;
    for (std::size_t i = 0; i < length;) {
        int n = utf8_sequence(bytes + i, length - i);
        if (n < 0 && cut) {
            // Cut short only by the end of what was kept.
            break;
        }
        if (n <= 0) {
            return encoding::gbk;
        }
        past_ascii = past_ascii || n > 1;
        i += static_cast<std::size_t>(n);
    }
    return past_ascii ? encoding::utf8 : encoding::gbk;
}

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
