// Standard input on Windows; a console through ReadConsoleW, so that what is typed arrives whole
// whatever the code page.
#include "byte_source.hpp"

#include "console_line.hpp"
#include "stream_kind.hpp"
#include "text_encoding.hpp"
#include "utf16.hpp"

namespace
{

constexpr DWORD CHUNK = 256;
constexpr wchar_t CTRL_Z = 0x1A;

wchar_t chars[CHUNK];
// The chunk as UTF-8; a character takes at most 4 bytes.
unsigned char bytes[CHUNK * 4];
std::size_t at = 0;
std::size_t length = 0;
// The high half of a surrogate pair that the last read cut off.
wchar_t cut_high_half = 0;
bool ended = false;
bool failed = false;
bool line_open = false;

// A read of at most one chunk. False once there is nothing more to hand on.
bool read_chunk(DWORD* count)
{
    DWORD start = 0;
    if (cut_high_half != 0) {
        chars[start++] = cut_high_half;
        cut_high_half = 0;
    }
    DWORD got = 0;
    if (ReadConsoleW(handle_of(stdin), chars + start, CHUNK - start, &got, nullptr) == 0) {
        failed = true;
        return false;
    }
    // No characters: Ctrl+C, which processed input keeps out of the buffer (Microsoft's
    // SetConsoleMode page, ENABLE_PROCESSED_INPUT), or the console gave up. msvcrt takes a read of
    // nothing for the end, and so do we.
    if (got == 0) {
        return false;
    }
    *count = start + got;
    line_open = chars[*count - 1] != L'\n';
    return true;
}

void fill()
{
    at = 0;
    length = 0;
    DWORD count = 0;
    while (length == 0) {
        if (!read_chunk(&count)) {
            ended = true;
            return;
        }
        // A high half at the end waits for its low half, which the next read brings.
        if (is_high_surrogate(chars[count - 1])) {
            cut_high_half = chars[--count];
            if (count == 0) {
                continue;
            }
        }
        for (DWORD i = 0; i < count; ++i) {
            wchar_t c = chars[i];
            if (c == CTRL_Z) {
                ended = true;
                return;
            }
            if (is_high_surrogate(c) && i + 1 < count && is_low_surrogate(chars[i + 1])) {
                length +=
                    put_utf8(joined_pair(c, chars[i + 1]), reinterpret_cast<char*>(bytes + length));
                ++i;
            } else if (is_high_surrogate(c) || is_low_surrogate(c)) {
                // Half a pair is no character: a byte that starts none, shown as '?'.
                bytes[length++] = 0xFF;
            } else {
                length += put_utf8(c, reinterpret_cast<char*>(bytes + length));
            }
        }
    }
}

int console_byte()
{
    if (at == length) {
        if (ended) {
            return EOF;
        }
        fill();
        if (at == length) {
            return EOF;
        }
    }
    return bytes[at++];
}

enum class input_source { undecided, console, stream };
input_source source = input_source::undecided;

} // namespace

// A console is read as characters and handed on as UTF-8; a file or a pipe as bytes, where
// msvcrt's text mode already turns CR LF into LF and ends at Ctrl+Z.
int next_byte(std::FILE* in)
{
    if (source == input_source::undecided) {
        bool console = in == stdin && kind_of(stdin) == stream_kind::console;
        source = console ? input_source::console : input_source::stream;
    }
    return source == input_source::console ? console_byte() : std::getc(in);
}

bool input_failed(std::FILE* in)
{
    return failed || std::ferror(in) != 0;
}

std::optional<encoding> input_encoding(std::FILE* in)
{
    switch (in == stdin ? kind_of(stdin) : stream_kind::other) {
    case stream_kind::console:
        // Its characters are handed on as UTF-8.
        return encoding::utf8;
    case stream_kind::cygwin_terminal:
        return terminal_encoding();
    case stream_kind::other:
    case stream_kind::none:
        break;
    }
    return std::nullopt;
}

void finish_console_line()
{
    DWORD mode = 0;
    if (failed || !line_open || GetConsoleMode(handle_of(stdin), &mode) == 0 ||
        (mode & ENABLE_LINE_INPUT) == 0) {
        return;
    }
    // The line was entered whole, so these reads do not wait.
    DWORD count = 0;
    while (line_open && read_chunk(&count)) {
    }
}
