// Text on Windows: characters through WriteConsoleW to a console, the locale's form to an MSYS2
// or Cygwin terminal, GBK bytes to anything else.
#include "console.hpp"
#include "console_text.hpp"

#include "locale_name.hpp"
#include "shown_word.hpp"
#include "stream_kind.hpp"
#include "text_render.hpp"

#include <cstring>

namespace
{

constexpr UINT GBK_CODE_PAGE = 936;

struct wide_line {
    wchar_t chars[LINE_SIZE];
    std::size_t length = 0;

    void add(wchar_t c)
    {
        if (length < LINE_SIZE) {
            chars[length++] = c;
        }
    }

    void add_char(char32_t c)
    {
        if (c < 0x10000) {
            add(static_cast<wchar_t>(c));
            return;
        }
        c -= 0x10000;
        add(static_cast<wchar_t>(0xD800 + (c >> 10)));
        add(static_cast<wchar_t>(0xDC00 + (c & 0x3FF)));
    }

    // The console is not a text-mode stream: line ends go out as CR LF here.
    void add_gbk(const char* bytes, std::size_t count)
    {
        while (count > 0) {
            auto end = static_cast<const char*>(std::memchr(bytes, '\n', count));
            std::size_t run = end != nullptr ? static_cast<std::size_t>(end - bytes) : count;
            if (run > 0 && length < LINE_SIZE) {
                int n = MultiByteToWideChar(GBK_CODE_PAGE, 0, bytes, static_cast<int>(run),
                                            chars + length, static_cast<int>(LINE_SIZE - length));
                length += n > 0 ? static_cast<std::size_t>(n) : 0;
            }
            if (end == nullptr) {
                return;
            }
            add(L'\r');
            add(L'\n');
            bytes += run + 1;
            count -= run + 1;
        }
    }
};

// An MSYS2 or Cygwin terminal's character set, from the locale variables; decided once.
charset terminal_charset()
{
    static bool decided = false;
    static charset known = charset::other;
    if (!decided) {
        known = named_terminal_charset();
        decided = true;
    }
    return known;
}

// A word typed at a console arrives as UTF-8, one typed at a terminal in the locale's encoding;
// one from a file says by its bytes.
char_decoder decoder_for(const word_bytes& word)
{
    switch (kind_of(stdin)) {
    case stream_kind::console:
        return utf8_char;
    case stream_kind::cygwin_terminal:
        return terminal_decoder(terminal_charset());
    default:
        return decoder_for_piped(word);
    }
}

} // namespace

bool write_console_text(HANDLE console, const message& m, std::int32_t number,
                        const word_bytes* word)
{
    char text[LINE_SIZE];
    std::size_t word_at = 0;
    std::size_t length = render(m.gbk, number, nullptr, 0, text, &word_at);
    wide_line line;
    line.add_gbk(text, word_at);
    if (word != nullptr) {
        shown_chars shown = decode_word(*word, decoder_for(*word));
        for (std::int32_t i = 0; i < shown.count; ++i) {
            line.add_char(shown.chars[i]);
        }
        if (shown.longer) {
            line.add_gbk("...", 3);
        }
    }
    line.add_gbk(text + word_at, length - word_at);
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
    return write_in_form(stream, m, form, number, word, decoder_for);
}
