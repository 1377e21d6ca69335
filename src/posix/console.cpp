// Text on POSIX: each stream's form, from the locale when it is a terminal.
#include "console.hpp"

#include "locale_name.hpp"
#include "text_render.hpp"

#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <unistd.h>

namespace
{

text_form detect_form(int fd)
{
    if (isatty(fd) == 0) {
        return text_form::gbk;
    }
    return terminal_form(terminal_charset());
}

// Decided once for each stream, on first use.
text_form cached_form(std::FILE* stream)
{
    static bool decided[2] = {};
    static text_form form[2] = {};
    std::size_t slot = stream == stderr ? 1 : 0;
    if (!decided[slot]) {
        form[slot] = detect_form(fileno(stream));
        decided[slot] = true;
    }
    return form[slot];
}

} // namespace

// Locale data is loaded only here, for a terminal whose locale's name does not say, and the
// process is left in the "C" locale.
charset installed_locale_charset()
{
    charset installed = charset::unknown;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        const char* codeset = nl_langinfo(CODESET);
        installed = codeset_charset(codeset, std::strlen(codeset));
    }
    std::setlocale(LC_CTYPE, "C");
    return installed;
}

bool write_message(std::FILE* stream, const message& m, std::int32_t number, const word_bytes* word)
{
    return write_in_form(stream, m, cached_form(stream), number, word);
}
