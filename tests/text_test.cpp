// The two forms of every text, and how an offending word is shown in each.
#include "messages.hpp"
#include "shown_word.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <string>

namespace
{

std::string gbk_to_utf8(const std::string& gbk)
{
    iconv_t convert = iconv_open("UTF-8", "GBK");
    if (convert == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "no GBK converter: " << std::strerror(errno);
        return {};
    }
    std::string in = gbk;
    std::string out(in.size() * 3 + 1, '\0');
    char* in_at = in.data();
    std::size_t in_left = in.size();
    char* out_at = out.data();
    std::size_t out_left = out.size();
    if (iconv(convert, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1)) {
        ADD_FAILURE() << "not GBK: " << std::strerror(errno);
    }
    iconv_close(convert);
    out.resize(out.size() - out_left);
    return out;
}

TEST(messages, utf8_form_is_the_gbk_text)
{
    for (const message* m : ALL_MESSAGES) {
        EXPECT_EQ(gbk_to_utf8(m->gbk), m->utf8);
    }
}

word_bytes word_of(const std::string& typed)
{
    word_bytes word{};
    word.length =
        static_cast<std::int32_t>(std::min<std::size_t>(typed.size(), SHOWN_WORD_MAX + 1));
    std::memcpy(word.bytes, typed.data(), static_cast<std::size_t>(word.length));
    return word;
}

struct shown_case {
    const char* name;
    std::string typed;
    std::string gbk;
    std::string utf8;
};

void PrintTo(const shown_case& c, std::ostream* out)
{
    *out << c.name;
}

class shown : public testing::TestWithParam<shown_case>
{
};

TEST_P(shown, in_each_form)
{
    const shown_case& c = GetParam();
    word_bytes word = word_of(c.typed);
    char out[SHOWN_TEXT_SIZE];
    std::size_t length = shown_gbk(word, out);
    EXPECT_EQ(std::string(out, length), c.gbk) << "GBK";
    EXPECT_EQ(out[length], '\0');
    length = shown_utf8(word, out);
    EXPECT_EQ(std::string(out, length), c.utf8) << "UTF-8";
    EXPECT_EQ(out[length], '\0');
}

const std::string A31(31, 'a');
const std::string NUMBER = "八十五分";

INSTANTIATE_TEST_SUITE_P(
    words, shown,
    testing::Values(
        shown_case{"plain", "abc", "abc", "abc"},
        shown_case{"c1_and_escape",
                   "ab\xC2\x9B"
                   "c\x1B[31m",
                   "ab\xC2\x9B"
                   "c?[31m",
                   "ab?c?[31m"},
        shown_case{"del_and_nel", "a\x7F\xC2\x85", "a?\xC2\x85", "a??"},
        shown_case{"cut_before_a_character", A31 + "中文", A31 + "\xE4...", A31 + "..."},
        shown_case{"cut_between_characters", NUMBER + NUMBER + NUMBER,
                   (NUMBER + NUMBER + NUMBER).substr(0, 32) + "...", "八十五分八十五分八十..."},
        shown_case{"32_bytes_end_on_a_character", "aa中中中中中中中中中中",
                   "aa中中中中中中中中中中", "aa中中中中中中中中中中"},
        shown_case{"overlong", "\xC0\xAF", "\xC0\xAF", "??"},
        shown_case{"surrogate", "\xED\xA0\x80", "\xED\xA0\x80", "???"},
        shown_case{"past_u10ffff", "\xF4\x90\x80\x80", "\xF4\x90\x80\x80", "????"},
        shown_case{"four_bytes", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        shown_case{"cut_short_by_the_end", "a\xE4\xB8", "a\xE4\xB8", "a??"},
        shown_case{"broken_at_the_cut", A31 + "\xE4x", A31 + "\xE4...", A31 + "?..."}),
    [](const testing::TestParamInfo<shown_case>& param) { return std::string(param.param.name); });

} // namespace
