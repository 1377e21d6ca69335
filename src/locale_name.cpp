#include "locale_name.hpp"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace
{

// The locale's value that decides: the first non-empty of `names`.
const char* first_set(std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return nullptr;
}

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

// The character set that a locale's name states: "zh_CN.GBK", "en_US.utf8@euro", or a bare
// "UTF-8" as macOS sends it.
charset named_charset(const char* name)
{
    const char* dot = std::strchr(name, '.');
    const char* codeset = dot != nullptr ? dot + 1 : name;
    charset named = codeset_charset(codeset, std::strcspn(codeset, "@"));
    // Only UTF-8 stands alone as a name.
    return dot == nullptr && named == charset::gbk ? charset::unknown : named;
}

} // namespace

charset codeset_charset(const char* codeset, std::size_t length)
{
    if (is_one_of(codeset, length, {"utf-8", "utf8"})) {
        return charset::utf8;
    }
    if (is_one_of(codeset, length, {"gbk", "gb18030", "gb2312", "euc-cn", "euccn"})) {
        return charset::gbk;
    }
    return charset::unknown;
}

charset named_terminal_charset()
{
    const char* all = first_set({"LC_ALL"});
    const char* name = all != nullptr ? all : first_set({"LC_CTYPE", "LANG"});
    if (name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0) {
        // Nobody configured a locale: today such a terminal is almost always UTF-8. An explicit
        // LC_ALL=C asks for the plain bytes.
        return all == nullptr ? charset::utf8 : charset::other;
    }
    return named_charset(name);
}

charset terminal_charset()
{
    static charset known = charset::unknown;
    if (known == charset::unknown) {
        known = named_terminal_charset();
        if (known == charset::unknown) {
            known = installed_locale_charset();
        }
        if (known == charset::unknown) {
            known = charset::other;
        }
    }
    return known;
}

text_form terminal_form(charset set)
{
    switch (set) {
    case charset::utf8:
        return text_form::utf8;
    case charset::gbk:
        return text_form::gbk;
    default:
        return text_form::ascii;
    }
}

char_decoder terminal_decoder(charset set)
{
    switch (set) {
    case charset::utf8:
        return utf8_char;
    case charset::gbk:
        return gbk_char;
    default:
        return ascii_char;
    }
}
