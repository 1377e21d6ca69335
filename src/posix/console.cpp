// Text on POSIX: each stream's form, from the locale when it is a terminal.
#include "console.hpp"

#include "locale_name.hpp"
#include "shown_word.hpp"
#include "text_render.hpp"

#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <unistd.h>

namespace
{

// A terminal's character set, from the locale. Locale data is loaded only for a terminal, and the
// process is left in the "C" locale.
charset terminal_charset()
{
    static charset known = charset::unknown;
    if (known != charset::unknown) {
        return known;
    }
    known = named_terminal_charset();
    if (known == charset::unknown) {
        // A name that does not say, such as an alias: ask the installed locale.
        known = charset::other;
        if (std::setlocale(LC_CTYPE, "") != nullptr) {
            const char* codeset = nl_langinfo(CODESET);
            charset installed = codeset_charset(codeset, std::strlen(codeset));
            known = installed == charset::unknown ? charset::other : installed;
        }
        std::setlocale(LC_CTYPE, "C");
    }
    return known;
}

text_form form_for(int fd)
{
    if (isatty(fd) == 0) {
        return text_form::gbk;
    }
    return terminal_form(terminal_charset());
}

// Decided once for each stream, on first use.
text_form form_of(std::FILE* stream)
{
    static bool decided[2] = {};
    static text_form form[2] = {};
    std::size_t slot = stream == stderr ? 1 : 0;
    if (!decided[slot]) {
        form[slot] = form_for(fileno(stream));
        decided[slot] = true;
    }
    return form[slot];
}

// A word typed at a terminal is in the terminal's encoding; one from a file says by its bytes.
char_decoder decoder_for(const word_bytes& word)
{
    if (isatty(STDIN_FILENO) == 0) {
        return decoder_for_piped(word);
    }
    return terminal_decoder(terminal_charset());
}

} // namespace

bool write_message(std::FILE* stream, const message& m, std::int32_t number, const word_bytes* word)
{
    text_form form = form_of(stream);
    return write_in_form(stream, m, form, number, word, decoder_for);
}
