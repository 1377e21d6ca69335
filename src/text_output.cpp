/*
 * Sends a message to a stream in the form that the stream can show. write_message asks form_of,
 * which settles stdout and stderr on first use and keeps the answers in `forms`; render then fills
 * in the number and the word, and fwrite takes the bytes. A Windows console goes another way: the
 * text is rendered without the word, converted to UTF-16 around it, and handed to WriteConsoleW.
 * Elsewhere a terminal gets UTF-8 when its locale says so, and other streams get GBK.
 */
#include "text_output.hpp"

#include "shown_word.hpp"

#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <clocale>
#include <langinfo.h>
#include <unistd.h>
#endif

namespace
{

// Longer than any message with its number and shown word.
constexpr std::size_t LINE_SIZE = 256;

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only `a` is folded, so `b` must be given in lower case. `a` needs no terminator, as `length`
// bounds it, and the loop stops at the end of `b`, so nothing past it is read.
bool same_ignoring_case(const char* a, std::size_t length, const char* b)
{
    for (std::size_t i = 0; i < length; ++i) {
        if (b[i] == '\0' || lower(a[i]) != b[i]) {
            return false;
        }
    }
    return b[length] == '\0';
}

// Slot 0 is stdout and slot 1 stderr. The flag is separate because a zeroed form already reads as
// gbk and so cannot mean undecided.
struct stream_forms {
    bool decided[2] = {};
    text_form form[2] = {};
};
stream_forms forms;

// Writes `format` to `out` with its number and, unless `word` is null, its shown word. `word_at`,
// when given, gets the offset where the word goes.
std::size_t render(const char* format, std::int32_t number, const word_bytes* word, text_form form,
                   char* out, std::size_t* word_at = nullptr)
{
    std::size_t length = 0;
    // LINE_SIZE stands for no "%s" seen; the end turns it into `length`, so that all the text then
    // comes before the word.
    std::size_t at = LINE_SIZE;
    // Stopping SHOWN_TEXT_SIZE short leaves room for a whole shown word after the last byte
    // copied; a longer format is cut.
    for (const char* p = format; *p != '\0' && length < LINE_SIZE - SHOWN_TEXT_SIZE; ++p) {
        if (*p != '%') {
            out[length++] = *p;
        } else if (p[1] == 'd') {
            int n = std::snprintf(out + length, LINE_SIZE - length, "%d", static_cast<int>(number));
            length += n > 0 ? static_cast<std::size_t>(n) : 0;
            ++p;
        } else if (p[1] == 's') {
            // Noted even when `word` is null, because write_console renders without the word and
            // inserts it at this offset itself.
            at = length;
            if (word != nullptr) {
                length += form == text_form::utf8 ? shown_utf8(*word, out + length)
                                                  : shown_gbk(*word, out + length);
            }
            ++p;
        } else {
            out[length++] = *p;
        }
    }
    if (word_at != nullptr) {
        *word_at = at < length ? at : length;
    }
    return length;
}

#if defined(_WIN32)

HANDLE console_of(std::FILE* stream)
{
    auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || GetConsoleMode(handle, &mode) == 0) {
        return nullptr;
    }
    return handle;
}

text_form decide(std::FILE* stream)
{
    return console_of(stream) != nullptr ? text_form::console : text_form::gbk;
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
        // A full buffer must return here: given room for 0 characters, MultiByteToWideChar returns
        // the size needed and writes nothing, and `length` would run past the array.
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
            // A search by byte is enough, as the second byte of a GBK pair is at least 0x40 and
            // cannot be a line feed.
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
    // In a double-byte code page the lead byte alone gives the length; whether the pair is
    // assigned shows only when add_word converts it.
    if (info.MaxCharSize == 2) {
        if (!IsDBCSLeadByteEx(code_page, p[0])) {
            return 1;
        }
        return available < 2 ? -1 : 2;
    }
    wchar_t scratch[2];
    std::size_t most = info.MaxCharSize < 1 ? 1 : info.MaxCharSize;
    // Tries 1 byte, then 2, up to the code page's longest; the first length that converts strictly
    // is the character's. Running out of bytes gives -1, not 0, as more might have completed it.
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
        // Bytes cut short at the end of a longer word are left to the dots; in a word that fits
        // they fall through to a '?'.
        if (n < 0 && longer) {
            break;
        }
        // A character that would cross the limit is left out whole: with one byte of room left, a
        // pair stops the loop.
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
    // The word may be in another code page than the text, so it is left out here and added between
    // the two parts: "a %s b" gives word_at 2, and the word goes between "a " and " b".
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

#else

// Loads locale data only for a terminal, and leaves the process in the "C" locale.
bool locale_is_utf8()
{
    static int known = -1;
    if (known < 0) {
        const char* name = locale_name();
        if (name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0) {
            known = 0;
        } else if (names_utf8(name)) {
            known = 1;
        } else {
            // A name that does not say, such as an alias: ask the installed locale.
            known = std::setlocale(LC_CTYPE, "") != nullptr &&
                    std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
            std::setlocale(LC_CTYPE, "C");
        }
    }
    return known == 1;
}

text_form decide(std::FILE* stream)
{
    // isatty comes first so that a file or a pipe never sets off the locale lookup.
    return isatty(fileno(stream)) && locale_is_utf8() ? text_form::utf8 : text_form::gbk;
}

#endif

} // namespace

const char* locale_name()
{
    static const char* const variables[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    // An empty value counts as unset: LC_ALL="" with LANG=zh_CN.UTF-8 gives LANG's value.
    for (const char* variable : variables) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return nullptr;
}

bool names_utf8(const char* name)
{
    const char* dot = std::strchr(name, '.');
    if (dot == nullptr) {
        return false;
    }
    // For zh_CN.UTF-8@x the codeset is the 5 bytes "UTF-8"; the modifier from '@' on is not
    // compared.
    const char* codeset = dot + 1;
    std::size_t length = std::strcspn(codeset, "@");
    return same_ignoring_case(codeset, length, "utf-8") ||
           same_ignoring_case(codeset, length, "utf8");
}

text_form form_of(std::FILE* stream)
{
    // There are slots for stdout and stderr alone; another stream is examined at each call.
    if (stream != stdout && stream != stderr) {
        return decide(stream);
    }
    std::size_t slot = stream == stderr ? 1 : 0;
    if (!forms.decided[slot]) {
        forms.form[slot] = decide(stream);
        forms.decided[slot] = true;
    }
    return forms.form[slot];
}

bool write_message(std::FILE* stream, const message& m, std::int32_t number, const word_bytes* word)
{
    text_form form = form_of(stream);
#if defined(_WIN32)
    if (form == text_form::console) {
        return write_console(stream, m, number, word);
    }
#endif
    char line[LINE_SIZE];
    std::size_t length = render(form == text_form::utf8 ? m.utf8 : m.gbk, number, word, form, line);
    return std::fwrite(line, 1, length, stream) == length;
}
