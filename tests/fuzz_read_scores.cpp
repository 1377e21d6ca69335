// libFuzzer target: the program's reader on arbitrary bytes, checked against a plain reference
// built on strtoll.
#include "score_reader.hpp"
#include "sort_ascending.hpp"
#include "text_render.hpp"
#include "unicode_database.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <string>
#include <vector>

namespace
{

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

void require(bool holds, const char* what)
{
    if (!holds) {
        fail(what);
    }
}

bool white(unsigned char c)
{
    return std::strchr(" \t\n\v\f\r", c) != nullptr && c != '\0';
}

struct word {
    std::string text;
    std::size_t start;
    std::size_t end; // offset just past the byte that ends it
};

std::vector<word> first_words(const std::uint8_t* data, std::size_t size, std::size_t most)
{
    std::vector<word> words;
    // A UTF-8 byte order mark at the very start is no part of any word.
    std::size_t i = size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    while (words.size() < most) {
        while (i < size && white(data[i])) {
            ++i;
        }
        if (i == size) {
            break;
        }
        std::size_t start = i;
        while (i < size && !white(data[i])) {
            ++i;
        }
        std::size_t end = i < size ? i + 1 : i;
        words.push_back(
            {std::string(reinterpret_cast<const char*>(data) + start, i - start), start, end});
        i = end;
    }
    return words;
}

constexpr std::size_t SHOWN_PART = SHOWN_WORD_MAX + 1;

// How the reader must judge a word: by the bytes it may read, which stop once the outcome is
// settled and the shown part is complete.
struct judged {
    read_status status;
    std::size_t settled; // 1-based position of the byte that settles it; 0 when none does
};

judged judge(const std::string& text)
{
    bool sign = text[0] == '+' || text[0] == '-';
    std::size_t first = sign ? 1 : 0;
    // Any prefix of a word of digits past 11 significant digits, or of value past the limit for
    // its sign, is out of range; strtoll decides the value of the rest.
    long long limit = text[0] == '-' ? 2147483648LL : 2147483647LL;
    std::size_t settled = 0;
    read_status kind = read_status::ok;
    for (std::size_t i = first; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            settled = i + 1;
            kind = read_status::not_integer;
            break;
        }
        std::string digits = text.substr(first, i + 1 - first);
        std::size_t lead = digits.find_first_not_of('0');
        if (lead != std::string::npos &&
            (digits.size() - lead > 10 || std::strtoll(digits.c_str(), nullptr, 10) > limit)) {
            settled = i + 1;
            kind = read_status::out_of_range;
            break;
        }
    }
    if (kind == read_status::out_of_range) {
        std::size_t readable = std::min(text.size(), std::max(SHOWN_PART, settled));
        for (std::size_t i = settled; i < readable; ++i) {
            if (text[i] < '0' || text[i] > '9') {
                kind = read_status::not_integer;
            }
        }
    }
    if (kind == read_status::ok && text.size() == first) {
        kind = read_status::not_integer;
    }
    return {kind, settled};
}

// The characters that must not show, from the Unicode Character Database itself rather than the
// program's tables.
const unicode_database& oracle()
{
    static const unicode_database loaded = read_unicode_database();
    require(loaded.read, "no Unicode Character Database (apt-get install unicode-data)");
    return loaded;
}

// Whether `cd`, one of glibc's iconv converters to UTF-32BE, takes all of `text`, and gives no
// character that must not show.
bool converts_to_shown_characters(iconv_t cd, const char* text, std::size_t length)
{
    require(cd != reinterpret_cast<iconv_t>(-1), "no converter");
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string in(text, length);
    unsigned char out[4 * SHOWN_TEXT_SIZE];
    char* in_at = in.data();
    std::size_t in_left = in.size();
    char* out_at = reinterpret_cast<char*>(out);
    std::size_t out_left = sizeof out;
    bool converted =
        iconv(cd, &in_at, &in_left, &out_at, &out_left) != static_cast<std::size_t>(-1) &&
        in_left == 0;
    if (!converted) {
        return false;
    }
    for (std::size_t i = 0; i + 4 <= sizeof out - out_left; i += 4) {
        char32_t c = static_cast<char32_t>(out[i + 1]) << 16 |
                     static_cast<char32_t>(out[i + 2]) << 8 | out[i + 3];
        if (oracle().hidden[c] || (i == 0 && oracle().mark[c])) {
            return false;
        }
    }
    return true;
}

// Whether glibc's iconv takes all of `text` as GBK, and gives no character that must be hidden.
bool valid_gbk(const char* text, std::size_t length)
{
    static iconv_t from_gbk = iconv_open("UTF-32BE", "GBK");
    if (!converts_to_shown_characters(from_gbk, text, length)) {
        return false;
    }
    // Every reader takes pairs; glibc alone also takes a single 0x80.
    for (std::size_t i = 0; i < length; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            if (c == 0x80 || i + 1 == length) {
                return false;
            }
            ++i;
        }
    }
    return true;
}

bool valid_utf8(const char* text, std::size_t length)
{
    static iconv_t from_utf8 = iconv_open("UTF-32BE", "UTF-8");
    return converts_to_shown_characters(from_utf8, text, length);
}

bool printable_ascii(const char* text, std::size_t length)
{
    return std::all_of(text, text + length, [](char c) { return c >= 0x20 && c < 0x7F; });
}

// Whatever the bytes and wherever they came from, every stream gets valid text.
void check_shown(const word_bytes& got, const std::string& text)
{
    std::size_t kept = std::min(text.size(), SHOWN_PART);
    require(static_cast<std::size_t>(got.length) == kept, "wrong length of the word kept");
    require(std::memcmp(got.bytes, text.data(), kept) == 0, "kept word differs from the input");
    bool longer = text.size() > static_cast<std::size_t>(SHOWN_WORD_MAX);
    // At a terminal of another character set each byte is one character: none swallows another.
    shown_chars bytewise = decode_word(got, encoding::ascii);
    std::size_t cut = std::min<std::size_t>(kept, SHOWN_WORD_MAX);
    require(static_cast<std::size_t>(bytewise.count) == cut, "a byte swallowed another");
    for (std::size_t i = 0; i < cut; ++i) {
        char32_t want = got.bytes[i] < 0x80 && !oracle().hidden[got.bytes[i]] ? got.bytes[i] : U'?';
        require(bytewise.chars[i] == want, "a byte shown as another");
    }
    for (encoding read_as : {encoding::utf8, encoding::gbk, encoding::ascii, encoding_of(got)}) {
        shown_chars chars = decode_word(got, read_as);
        require(chars.bytes_used <= SHOWN_WORD_MAX, "shown part longer than 32 bytes");
        require(chars.longer == longer, "wrong mark of a longer word");
        for (encoding form : {encoding::gbk, encoding::utf8, encoding::ascii}) {
            char shown[SHOWN_TEXT_SIZE];
            std::size_t length = shown_text(chars, form, shown);
            require(length < SHOWN_TEXT_SIZE && shown[length] == '\0', "shown form too long");
            std::size_t body = length;
            if (longer) {
                require(length >= 3 && std::memcmp(shown + length - 3, "...", 3) == 0,
                        "no ... after a longer word");
                body -= 3;
            }
            bool valid = form == encoding::gbk    ? valid_gbk(shown, body)
                         : form == encoding::utf8 ? valid_utf8(shown, body)
                                                  : printable_ascii(shown, body);
            require(valid, "a shown form is not valid text in its encoding, or not safe");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* in = fmemopen(const_cast<std::uint8_t*>(data), size, "r");
    if (in == nullptr) {
        return 0;
    }
    std::int32_t scores[COURSE_COUNT] = {};
    read_result got = read_scores(in, scores, COURSE_COUNT);
    long consumed = std::ftell(in);
    std::fclose(in);

    std::vector<word> words = first_words(data, size, COURSE_COUNT);
    std::int32_t want[COURSE_COUNT] = {};
    std::int32_t k = 0;
    for (const word& w : words) {
        judged j = judge(w.text);
        if (j.status != read_status::ok) {
            require(got.status == j.status, "wrong kind of bad word");
            require(got.count == k, "wrong word index");
            check_shown(got.word, w.text);
            std::size_t most = w.start + std::max(SHOWN_PART, j.settled);
            auto read = static_cast<std::size_t>(consumed);
            require(read <= most,
                    "read more of a bad word than settles it and fills its shown part");
            require(read == std::min(w.end, most), "stopped reading a bad word too soon");
            return 0;
        }
        want[k++] = static_cast<std::int32_t>(std::strtoll(w.text.c_str(), nullptr, 10));
    }

    require(got.count == k, "wrong count");
    if (k < COURSE_COUNT) {
        require(got.status == read_status::ended_early, "expected ended early");
        return 0;
    }
    require(got.status == read_status::ok, "expected four scores");
    require(std::equal(scores, scores + COURSE_COUNT, want), "scores differ from strtoll");
    require(consumed == static_cast<long>(words.back().end), "read past the fourth word");

    sort_ascending(scores, COURSE_COUNT);
    require(scores[0] == *std::min_element(want, want + COURSE_COUNT), "first is not the min");
    require(scores[COURSE_COUNT - 1] == *std::max_element(want, want + COURSE_COUNT),
            "last is not the max");
    return 0;
}
