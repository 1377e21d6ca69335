// Text on Windows: characters through WriteConsoleW to a console, the locale's form to an MSYS2
// or Cygwin terminal, GBK bytes to anything else.
#include "console.hpp"

#include "console_text.hpp"
#include "locale_name.hpp"
#include "stream_kind.hpp"
#include "text_render.hpp"

#include <cstring>

namespace
{

// The console is not a text-mode stream: line ends go out as CR LF here.
struct wide_line {
    wchar_t chars[2 * LINE_SIZE];
    std::size_t length = 0;

    void add_utf8(const char* bytes, std::size_t count)
    {
        while (count > 0) {
            auto end = static_cast<const char*>(std::memchr(bytes, '\n', count));
            std::size_t run = end != nullptr ? static_cast<std::size_t>(end - bytes) : count;
            if (run > 0 && length < sizeof chars / sizeof chars[0]) {
                int n =
                    MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(run), chars + length,
                                        static_cast<int>(sizeof chars / sizeof chars[0] - length));
                length += n > 0 ? static_cast<std::size_t>(n) : 0;
            }
            if (end == nullptr || length + 2 > sizeof chars / sizeof chars[0]) {
                return;
            }
            chars[length++] = L'\r';
            chars[length++] = L'\n';
            bytes += run + 1;
            count -= run + 1;
        }
    }
};

} // namespace

// An MSYS2 or Cygwin terminal names its character set only by the locale variables.
charset installed_locale_charset()
{
    return charset::unknown;
}

bool write_console_text(HANDLE console, const message& m, std::int32_t number,
                        const word_bytes* word)
{
    char text[LINE_SIZE];
    std::size_t length = message_in_form(m, text_form::utf8, number, word, text);
    wide_line line;
    line.add_utf8(text, length);
    const wchar_t* at = line.chars;
    std::size_t left = line.length;
    while (left > 0) {
        DWORD written = 0;
        if (WriteConsoleW(console, at, static_cast<DWORD>(left), &written, nullptr) == 0 ||
            written == 0) {
            return false;
        }
        at += written;
        left -= written;
    }
    return true;
}

bool write_message(std::FILE* stream, const message& m, std::int32_t number, const word_bytes* word)
{
    stream_kind kind = kind_of(stream);
    if (kind == stream_kind::console) {
        // Whatever the C stream still holds must come first.
        std::fflush(stream);
        return write_console_text(handle_of(stream), m, number, word);
    }
    // An MSYS2 or Cygwin terminal shows what its locale says; text mode makes the line ends CR LF.
    text_form form =
        kind == stream_kind::cygwin_terminal ? terminal_form(terminal_charset()) : text_form::gbk;
    return write_in_form(stream, m, form, number, word);
}
