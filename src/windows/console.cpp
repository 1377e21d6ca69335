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

// The console's input code page, for words typed at it.
UINT input_code_page = 0;
CPINFO input_info{};

// The character that `count` bytes at p make in the input code page, or none.
bool one_character(const unsigned char* p, std::size_t count, char32_t* point)
{
    wchar_t wide[2];
    int n = MultiByteToWideChar(input_code_page, MB_ERR_INVALID_CHARS,
                                reinterpret_cast<const char*>(p), static_cast<int>(count), wide, 2);
    if (n == 1 && (wide[0] < 0xD800 || wide[0] > 0xDFFF)) {
        *point = wide[0];
        return true;
    }
    if (n == 2 && wide[0] >= 0xD800 && wide[0] <= 0xDBFF && wide[1] >= 0xDC00 &&
        wide[1] <= 0xDFFF) {
        *point = 0x10000 + ((static_cast<char32_t>(wide[0]) - 0xD800) << 10) +
                 (static_cast<char32_t>(wide[1]) - 0xDC00);
        return true;
    }
    return false;
}

// Whether some bytes after the `available` at p could still complete a character; tried with a
// byte from each range that code pages use for the bytes after a lead byte.
bool could_complete(const unsigned char* p, std::size_t available, std::size_t most)
{
    static const unsigned char FILLERS[] = {0x30, 0x40, 0x81, 0xA1};
    unsigned char trial[8] = {};
    std::memcpy(trial, p, available);
    for (std::size_t total = available + 1; total <= most && total <= sizeof trial; ++total) {
        std::size_t missing = total - available;
        std::size_t combinations = 1;
        for (std::size_t i = 0; i < missing; ++i) {
            combinations *= sizeof FILLERS;
        }
        for (std::size_t k = 0; k < combinations; ++k) {
            std::size_t pick = k;
            for (std::size_t i = 0; i < missing; ++i) {
                trial[available + i] = FILLERS[pick % sizeof FILLERS];
                pick /= sizeof FILLERS;
            }
            char32_t point = 0;
            if (one_character(trial, total, &point)) {
                return true;
            }
        }
    }
    return false;
}

decoded console_char(const unsigned char* p, std::size_t available)
{
    std::size_t most = input_info.MaxCharSize < 1 ? 1 : input_info.MaxCharSize;
    for (std::size_t n = 1; n <= most && n <= available; ++n) {
        char32_t point = 0;
        if (one_character(p, n, &point)) {
            return {static_cast<int>(n), point};
        }
    }
    // Cut short only when more bytes could still make a character; else the byte is invalid.
    if (available < most && could_complete(p, available, most)) {
        return {-1, 0};
    }
    return {0, 0};
}

// A word typed at the console is in its input code page; one from a file says by its bytes.
char_decoder decoder_for(const word_bytes& word)
{
    if (console_of(stdin) == nullptr) {
        return decoder_for_piped(word);
    }
    input_code_page = GetConsoleCP();
    if (input_code_page == 0) {
        input_code_page = GetACP();
    }
    if (input_code_page == CP_UTF8) {
        return utf8_char;
    }
    if (input_code_page == GBK_CODE_PAGE) {
        return gbk_char;
    }
    if (GetCPInfo(input_code_page, &input_info) == 0) {
        input_info.MaxCharSize = 1;
    }
    return console_char;
}

bool write_console(std::FILE* stream, const message& m, std::int32_t number, const word_bytes* word)
{
    // Whatever the C stream still holds must come first.
    std::fflush(stream);
    HANDLE console = console_of(stream);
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
    if (console == nullptr) {
        return false;
    }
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
    char shown[SHOWN_TEXT_SIZE];
    std::size_t shown_length = 0;
    if (word != nullptr) {
        shown_length = shown_text(decode_word(*word, decoder_for(*word)), text_form::gbk, shown);
    }
    char line[LINE_SIZE];
    std::size_t length = render(m.gbk, number, shown, shown_length, line);
    return std::fwrite(line, 1, length, stream) == length;
}

void hold_console()
{
    std::fflush(stdout);
    std::fflush(stderr);
    static_cast<void>(std::system("pause"));
}
