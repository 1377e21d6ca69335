/*
 * Sends a message to a console as UTF-16: message_in builds it as UTF-8, wide_line converts it run
 * by run between line feeds, and WriteConsoleW is called until nothing is left.
 */
#include "console_text.hpp"

#include "text_render.hpp"

#include <cstring>

namespace
{

// The console is not a text-mode stream: line ends go out as CR LF here.
struct wide_line {
    // Enough for the worst case: LINE_SIZE bytes of UTF-8 give at most one unit each, except that
    // a line feed gives two.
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
            // CR LF goes in whole or not at all.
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

bool write_console_text(HANDLE console, const message& m, std::int32_t number,
                        const word_bytes* word)
{
    char text[LINE_SIZE];
    std::size_t length = message_in(m, encoding::utf8, number, word, text);
    wide_line line;
    line.add_utf8(text, length);
    const wchar_t* at = line.chars;
    std::size_t left = line.length;
    while (left > 0) {
        DWORD written = 0;
        // A write may take only part, so the rest is sent from `at` on. Zero written counts as
        // failure, or the loop might never end.
        if (WriteConsoleW(console, at, static_cast<DWORD>(left), &written, nullptr) == 0 ||
            written == 0) {
            return false;
        }
        at += written;
        left -= written;
    }
    return true;
}
