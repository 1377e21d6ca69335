// libFuzzer target: the program's reader on arbitrary bytes, checked against a plain reference
// built on strtoll.
#include "score_reader.hpp"
#include "sort_ascending.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    std::size_t end; // offset just past the byte that ends it
};

std::vector<word> first_words(const std::uint8_t* data, std::size_t size, std::size_t most)
{
    std::vector<word> words;
    std::size_t i = 0;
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
        words.push_back({std::string(reinterpret_cast<const char*>(data) + start, i - start), end});
        i = end;
    }
    return words;
}

bool whole_number(const std::string& text)
{
    std::size_t digits = text[0] == '+' || text[0] == '-' ? 1 : 0;
    return digits < text.size() &&
           std::all_of(text.begin() + static_cast<std::ptrdiff_t>(digits), text.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

void check_shown(const char* shown, const std::string& text)
{
    std::size_t length = std::strlen(shown);
    require(length <= static_cast<std::size_t>(SHOWN_WORD_MAX) + 3, "shown word too long");
    for (std::size_t i = 0; i < length; ++i) {
        auto c = static_cast<unsigned char>(shown[i]);
        require(c >= 0x20 && c != 0x7F, "control byte shown");
    }
    std::size_t kept = std::min(text.size(), static_cast<std::size_t>(SHOWN_WORD_MAX));
    for (std::size_t i = 0; i < kept; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        char want = c < 0x20 || c == 0x7F ? '?' : text[i];
        require(shown[i] == want, "shown word differs from the input");
    }
    require(std::string(shown + kept) == (text.size() > kept ? "..." : ""), "wrong cut mark");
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
        if (!whole_number(w.text)) {
            require(got.status == read_status::not_integer, "expected not a whole number");
            break;
        }
        errno = 0;
        long long value = std::strtoll(w.text.c_str(), nullptr, 10);
        if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX) {
            require(got.status == read_status::out_of_range, "expected out of range");
            break;
        }
        want[k++] = static_cast<std::int32_t>(value);
    }

    require(got.count == k, "wrong count or word index");
    if (k < static_cast<std::int32_t>(words.size())) {
        check_shown(got.shown, words[static_cast<std::size_t>(k)].text);
        return 0;
    }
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
