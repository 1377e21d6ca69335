// The console on Windows: characters through WriteConsoleW, and the command interpreter's pause.
#include "console.hpp"

#include "shown_word.hpp"
#include "text_render.hpp"

#include <cstdlib>
#include <cstring>
#include <io.h>
#include <windows.h>

namespace
{

HANDLE console_of(std::FILE* stream)
{
    auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || GetConsoleMode(handle, &mode) == 0) {
        return nullptr;
    }
    return handle;
}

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

    void add_bytes(UINT code_page, const char* bytes, std::size_t count)
    {
        if (count == 0 || length == LINE_SIZE) {
            return;
        }
        int n = MultiByteToWideChar(code_page, 0, bytes, static_cast<int>(count), chars + length,
                                    static_cast<int>(LINE_SIZE - length));
        length += n > 0 ? static_cast<std::size_t>(n) : 0;
    }

    // The console is not a text-mode stream: line ends go out as CR LF here.
    void add_gbk(const char* bytes, std::size_t count)
    {
        while (count > 0) {
            auto end = static_cast<const char*>(std::memchr(bytes, '\n', count));
            std::size_t run = end != nullptr ? static_cast<std::size_t>(end - bytes) : count;
            add_bytes(GBK_CODE_PAGE, bytes, run);
            if (end == nullptr) {
                return;
            }
            add(L'\r');
            add(L'\n');
            bytes += run + 1;
            count -= run + 1;
        }
    }

    void add_shown(wchar_t c)
    {
        add(is_control(static_cast<char32_t>(c)) ? L'?' : c);
    }
};

// Bytes of the character at p in the input code page, or 0 when they are not one; -1 when
// `available` cuts it short.
int character_length(UINT code_page, const CPINFO& info, const unsigned char* p,
                     std::size_t available)
{
    if (info.MaxCharSize == 2) {
        if (!IsDBCSLeadByteEx(code_page, p[0])) {
            return 1;
        }
        return available < 2 ? -1 : 2;
    }
    wchar_t scratch[2];
    std::size_t most = info.MaxCharSize < 1 ? 1 : info.MaxCharSize;
    for (std::size_t n = 1; n <= most; ++n) {
        if (n > available) {
            return -1;
        }
        if (MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(p),
                                static_cast<int>(n), scratch, 2) > 0) {
            return static_cast<int>(n);
        }
    }
    return 0;
}

// The word as the console user typed it, in the console's input code page.
void add_word(wide_line& line, const word_bytes& word)
{
    UINT code_page = GetConsoleCP();
    if (code_page == 0) {
        code_page = GetACP();
    }
    if (code_page == CP_UTF8) {
        char shown[SHOWN_TEXT_SIZE];
        line.add_bytes(CP_UTF8, shown, shown_utf8(word, shown));
        return;
    }
    CPINFO info{};
    if (GetCPInfo(code_page, &info) == 0) {
        info.MaxCharSize = 1;
    }
    auto all = static_cast<std::size_t>(word.length);
    auto shown = static_cast<std::size_t>(SHOWN_WORD_MAX);
    bool longer = word.length > SHOWN_WORD_MAX;
    std::size_t i = 0;
    while (i < all && i < shown) {
        const unsigned char* p = word.bytes + i;
        int n = character_length(code_page, info, p, all - i);
        if (n < 0 && longer) {
            break;
        }
        if (n > 0 && i + static_cast<std::size_t>(n) > shown) {
            break;
        }
        if (n > 0) {
            wchar_t converted[2];
            int got = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS,
                                          reinterpret_cast<const char*>(p), n, converted, 2);
            if (got <= 0) {
                line.add(L'?');
                n = 1;
            }
            for (int k = 0; k < got; ++k) {
                line.add_shown(converted[k]);
            }
        } else {
            line.add(L'?');
            n = 1;
        }
        i += static_cast<std::size_t>(n);
    }
    if (longer) {
        line.add(L'.');
        line.add(L'.');
        line.add(L'.');
    }
}

bool write_console(std::FILE* stream, const message& m, std::int32_t number, const word_bytes* word)
{
    // Whatever the C stream still holds must come first.
    std::fflush(stream);
    HANDLE console = console_of(stream);
    char text[LINE_SIZE];
    std::size_t word_at = 0;
    std::size_t length = render(m.gbk, number, nullptr, text_form::gbk, text, &word_at);
    wide_line line;
    line.add_gbk(text, word_at);
    if (word != nullptr) {
        add_word(line, *word);
    }
    line.add_gbk(text + word_at, length - word_at);
    DWORD written = 0;
    return console != nullptr &&
           WriteConsoleW(console, line.chars, static_cast<DWORD>(line.length), &written, nullptr) !=
               0 &&
           written == line.length;
}

} // namespace

bool write_message(std::FILE* stream, const message& m, std::int32_t number, const word_bytes* word)
{
    // Decided once for each stream, on first use.
    static bool decided[2] = {};
    static bool is_console[2] = {};
    std::size_t slot = stream == stderr ? 1 : 0;
    if (!decided[slot]) {
        is_console[slot] = console_of(stream) != nullptr;
        decided[slot] = true;
    }
    if (is_console[slot]) {
        return write_console(stream, m, number, word);
    }
    char line[LINE_SIZE];
    std::size_t length = render(m.gbk, number, word, text_form::gbk, line);
    return std::fwrite(line, 1, length, stream) == length;
}

void hold_console()
{
    std::fflush(stdout);
    std::fflush(stderr);
    static_cast<void>(std::system("pause"));
}
