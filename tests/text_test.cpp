// The two forms of every text, and how an offending word is shown in each.
#include "char_tables.hpp"
#include "charset.hpp"
#include "messages.hpp"
#include "posix/gbk_by_decoding.hpp"
#include "repeated.hpp"
#include "text_encoding.hpp"
#include "text_render.hpp"
#include "unicode_database.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Runs the whole text through iconv in one call and returns what came out, including the part
// converted before a bad sequence. With no ok pointer, a text that iconv rejects fails the running
// test; with one, the rejection is only reported through it, so a caller can ask whether a byte
// pair exists at all. If no converter opens, that is a test failure either way and *ok keeps the
// value the caller gave it.
std::string convert(const char* to, const char* from, const std::string& text, bool* ok = nullptr)
{
    iconv_t cd = iconv_open(to, from);
    // iconv_open signals failure with the value -1 cast to iconv_t, not with null.
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "no converter from " << from << " to " << to;
        return {};
    }
    std::string in = text;
    // Room for the worst growth used here, one byte becoming four, so a single iconv call is
    // enough and there is no loop to enlarge the buffer. A GBK pair bound for UTF-32BE gets 2 * 4
    // + 4 = 12 bytes and needs 4.
    std::string out(in.size() * 4 + 4, '\0');
    char* in_at = in.data();
    std::size_t in_left = in.size();
    char* out_at = out.data();
    std::size_t out_left = out.size();
    // iconv advances the pointers and lowers the counts as it goes. Its other return values count
    // characters converted irreversibly, so only -1 means that the input was invalid or broke off
    // inside a character.
    bool converted =
        iconv(cd, &in_at, &in_left, &out_at, &out_left) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    if (ok != nullptr) {
        *ok = converted;
    } else if (!converted) {
        ADD_FAILURE() << "not " << from << ": " << testing::PrintToString(text);
    }
    // out_left is the room not used: for B0 CB turned into UTF-8, 12 bytes less the 9 left gives
    // the 3 written.
    out.resize(out.size() - out_left);
    return out;
}

TEST(messages, utf8_form_is_the_gbk_text)
{
    // No ok pointer is passed, so a gbk form that is not valid GBK fails here too, besides one
    // that differs from its utf8 form.
    for (const message* m : ALL_MESSAGES) {
        EXPECT_EQ(convert("UTF-8", "GBK", m->gbk), m->utf8);
    }
}

// One setting of the three locale variables, in the order in which they are consulted: lc_all
// before lc_ctype before lang. An empty string is expected to pass on to the next variable just as
// an unset one does.
struct locale_rule {
    const char* name;
    const char* lc_all; // null: unset
    const char* lc_ctype;
    const char* lang;
    std::optional<encoding> named; // none: the name does not say
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// locale_rule. Without it a failing row would be printed as raw bytes.
void PrintTo(const locale_rule& r, std::ostream* out)
{
    *out << r.name;
}

class terminal_locale : public testing::TestWithParam<locale_rule>
{
};

TEST_P(terminal_locale, names_the_encoding)
{
    const locale_rule& r = GetParam();
    EXPECT_EQ(encoding_named_by(r.lc_all, r.lc_ctype, r.lang), r.named);
}

// An empty optional, for rows where the function must decline to answer rather than guess an
// encoding.
constexpr std::optional<encoding> UNSAID;

INSTANTIATE_TEST_SUITE_P(
    variables, terminal_locale,
    testing::Values(
        // No locale configured at all, as in most containers: UTF-8.
        locale_rule{"none", nullptr, nullptr, nullptr, encoding::utf8},
        locale_rule{"all_empty", "", "", "", encoding::utf8},
        locale_rule{"lang_c", nullptr, nullptr, "C", encoding::utf8},
        locale_rule{"lc_ctype_c_before_lang", nullptr, "C", "zh_CN.GBK", encoding::utf8},
        // Asked for by name: the plain bytes.
        locale_rule{"lc_all_c", "C", nullptr, "zh_CN.GBK", encoding::utf8},
        locale_rule{"lc_all_posix", "POSIX", nullptr, nullptr, encoding::utf8},
        locale_rule{"utf8", nullptr, nullptr, "zh_CN.UTF-8", encoding::utf8},
        locale_rule{"utf8_lower_with_modifier", nullptr, nullptr, "en_US.utf8@euro",
                    encoding::utf8},
        locale_rule{"bare_utf8", nullptr, "UTF-8", nullptr, encoding::utf8},
        locale_rule{"gbk", nullptr, nullptr, "zh_CN.GBK", encoding::gbk},
        locale_rule{"gb18030", nullptr, nullptr, "zh_CN.GB18030", encoding::gbk},
        locale_rule{"gb2312", nullptr, nullptr, "zh_CN.GB2312", encoding::gbk},
        locale_rule{"euccn", nullptr, nullptr, "zh_CN.euccn", encoding::gbk},
        locale_rule{"euc_cn", nullptr, nullptr, "zh_CN.EUC-CN", encoding::gbk},
        locale_rule{"lc_all_first", "zh_CN.GBK", "C.UTF-8", "C.UTF-8", encoding::gbk},
        locale_rule{"lc_ctype_before_lang", "", "zh_CN.GBK", "C.UTF-8", encoding::gbk},
        locale_rule{"empty_lc_ctype_passes_on", nullptr, "", "zh_CN.gbk", encoding::gbk},
        // Only UTF-8 stands alone as a name; aliases and other codesets ask the installed locale.
        locale_rule{"bare_gbk", nullptr, nullptr, "GBK", UNSAID},
        locale_rule{"alias", nullptr, nullptr, "zh_CN", UNSAID},
        locale_rule{"latin1", nullptr, nullptr, "de_DE.ISO-8859-1", UNSAID},
        locale_rule{"almost_utf8", nullptr, nullptr, "C.UTF-8x", UNSAID},
        locale_rule{"almost_gbk", nullptr, nullptr, "zh_CN.GBKK", UNSAID}),
    [](const testing::TestParamInfo<locale_rule>& row) { return std::string(row.param.name); });

// Makes the word as the decoder receives it: at most one byte more than may be shown. That extra
// byte is how a cut is noticed: A31 + "\xE4x" is 33 bytes, so its first 32 are shown and "..."
// follows. The encoding field is left at its default, which the piped cases rely on.
word_bytes word_of(const std::string& typed)
{
    word_bytes word{};
    // The minimum is taken as size_t, before narrowing to 32 bits. It also bounds the memcpy
    // below, for which word.bytes must hold SHOWN_WORD_MAX + 1 bytes.
    word.length =
        static_cast<std::int32_t>(std::min<std::size_t>(typed.size(), SHOWN_WORD_MAX + 1));
    std::memcpy(word.bytes, typed.data(), static_cast<std::size_t>(word.length));
    return word;
}

// Where the word came from. A terminal's encoding is stored in the word and settles how its bytes
// are read; for piped, nothing is stored and encoding_of has to judge by the bytes.
enum class source { piped, utf8_terminal, gbk_terminal, ascii_terminal };

// One word and its expected look on three kinds of output. typed holds raw bytes in whatever
// encoding the case is about. The gbk column is converted to GBK by the test, so a character that
// GBK lacks must be written there as '?', or the conversion itself fails the test.
struct shown_case {
    const char* name;
    std::string typed;
    source from;
    std::string utf8;  // the characters shown, as a UTF-8 stream gets them
    std::string gbk;   // the same for a GBK stream, written here in UTF-8
    std::string ascii; // for a terminal in any other locale
};

void PrintTo(const shown_case& c, std::ostream* out)
{
    *out << c.name;
}

class shown : public testing::TestWithParam<shown_case>
{
};

// Renders the decoded characters for one output encoding and checks that the returned length
// excludes the terminating null. The string is built from that length, so a null within the text
// would show up as a difference instead of ending the comparison early.
std::string text_in(const shown_chars& chars, encoding shown_as)
{
    char out[SHOWN_TEXT_SIZE];
    std::size_t length = shown_text(chars, shown_as, out);
    EXPECT_EQ(out[length], '\0');
    return std::string(out, length);
}

// Each word is decoded once and that one result is rendered three times, so reading the input and
// writing the output are checked as separate choices.
TEST_P(shown, in_each_form)
{
    const shown_case& c = GetParam();
    word_bytes word = word_of(c.typed);
    if (c.from != source::piped) {
        word.encoded = c.from == source::utf8_terminal  ? encoding::utf8
                       : c.from == source::gbk_terminal ? encoding::gbk
                                                        : encoding::ascii;
    }
    shown_chars chars = decode_word(word, encoding_of(word));
    // The extra byte that reveals a cut must not itself be counted as shown.
    EXPECT_LE(chars.bytes_used, SHOWN_WORD_MAX);
    EXPECT_EQ(text_in(chars, encoding::utf8), c.utf8) << "UTF-8";
    std::string gbk = text_in(chars, encoding::gbk);
    EXPECT_EQ(gbk, convert("GBK", "UTF-8", c.gbk)) << "GBK";
    EXPECT_EQ(text_in(chars, encoding::ascii), c.ascii) << "ASCII";
}

// One byte short of the 32 that may be shown, so whatever is appended starts on the last byte
// before the cut.
const std::string A31(31, 'a');
// Four characters, 12 bytes in UTF-8 and 8 in GBK. Three copies in UTF-8 make 36 bytes, past the
// cut.
const std::string NUMBER = "八十五分";

const std::string EIGHT_GBK = "\xB0\xCB"; // 八

// GBK bytes as UTF-8 text.
std::string from_gbk(const std::string& gbk)
{
    return convert("UTF-8", "GBK", gbk);
}

// Some literals are split because a hex escape takes in every hex digit after it: "\x9B" followed
// directly by c would be one escape. For the cuts, take gbk_cut: 1 + 20 * 2 = 41 bytes, of which
// word_of keeps 33. The letter and 15 pairs fill 31; the 16th pair would end at byte 33, past the
// limit of 32, so it is dropped whole and "..." follows. In utf8_cut_between_characters ten
// characters take 30 bytes and the eleventh would likewise end at 33.
INSTANTIATE_TEST_SUITE_P(
    words, shown,
    testing::Values(
        shown_case{"plain", "abc", source::piped, "abc", "abc", "abc"},
        shown_case{"c1_and_escape",
                   "ab\xC2\x9B"
                   "c\x1B[31m",
                   source::piped, "ab?c?[31m", "ab?c?[31m", "ab?c?[31m"},
        shown_case{"del_and_nel", "a\x7F\xC2\x85", source::piped, "a??", "a??", "a??"},
        shown_case{"utf8_word", NUMBER, source::piped, NUMBER, NUMBER, "????"},
        shown_case{"gbk_word", convert("GBK", "UTF-8", NUMBER), source::piped, NUMBER, NUMBER,
                   "????"},
        shown_case{"gbk_cut", "a" + repeated(EIGHT_GBK, 20), source::piped,
                   "a" + repeated("八", 15) + "...", "a" + repeated("八", 15) + "...",
                   "a" + std::string(15, '?') + "..."},
        shown_case{"utf8_cut_before_a_character", A31 + "中文", source::piped, A31 + "...",
                   A31 + "...", A31 + "..."},
        shown_case{"utf8_cut_between_characters", repeated(NUMBER, 3), source::piped,
                   "八十五分八十五分八十...", "八十五分八十五分八十...", "??????????..."},
        shown_case{"stray_bytes",
                   "\x80\xff"
                   "ab",
                   source::piped, "??ab", "??ab", "??ab"},
        shown_case{"lone_lead_byte_at_the_end", "a\xB0", source::piped, "a?", "a?", "a?"},
        shown_case{"lead_byte_before_a_digit",
                   "\xB0"
                   "0",
                   source::piped, "?0", "?0", "?0"},
        shown_case{"unassigned_gbk_pair", "\xA1\x40x", source::piped, "?x", "?x", "?x"},
        shown_case{"outside_gbk", "한국", source::piped, "한국", "??", "??"},
        shown_case{"zero_width_space", "8\u200B5", source::piped, "8?5", "8?5", "8?5"},
        shown_case{"bidi_override", "a\u202Eb\u2066c", source::piped, "a?b?c", "a?b?c", "a?b?c"},
        shown_case{"separators_and_marks", "\u2028\u2029\uFEFF\u00AD\U000E0041x", source::piped,
                   "?????x", "?????x", "?????x"},
        shown_case{"euro_sign", "€", source::piped, "€", "?", "?"},
        shown_case{"four_bytes", "\xF0\x9F\x98\x80", source::piped, "\xF0\x9F\x98\x80", "?", "?"},
        shown_case{"overlong_at_a_utf8_terminal", "\xC0\xAF", source::utf8_terminal, "??", "??",
                   "??"},
        shown_case{"surrogate_at_a_utf8_terminal", "\xED\xA0\x80", source::utf8_terminal, "???",
                   "???", "???"},
        shown_case{"past_u10ffff_at_a_utf8_terminal", "\xF4\x90\x80\x80", source::utf8_terminal,
                   "????", "????", "????"},
        shown_case{"cut_short_by_the_end", "a\xE4\xB8", source::utf8_terminal, "a??", "a??", "a??"},
        shown_case{"broken_at_the_cut", A31 + "\xE4x", source::utf8_terminal, A31 + "?...",
                   A31 + "?...", A31 + "?..."},
        // Its three bytes read as GBK: one pair and a lone lead byte.
        shown_case{"utf8_typed_at_a_gbk_terminal", "八", source::gbk_terminal, "鍏?", "鍏?", "??"},
        // The edges of UTF-8 validity: one byte wrong, and the whole word is read as GBK.
        shown_case{"utf8_then_a_stray_byte", "八\x80", source::piped, "鍏珋", "鍏珋", "??"},
        shown_case{"lead_then_del", "\xC3\x7F", source::piped, "??", "??", "??"},
        shown_case{"three_byte_lead_then_del", "\xE4\x7F\x80", source::piped, "???", "???", "???"},
        shown_case{"highest_continuation_byte", "п", source::piped, "п", "п", "?"},
        shown_case{"lowest_three_byte_after_e0", "ก", source::piped, "ก", "?", "?"},
        shown_case{"overlong_four_bytes", "\xF0\x8F\xBF\xBF", source::piped, "饛靠", "饛靠", "??"},
        shown_case{"utf8_cut_inside_a_character", "a" + repeated("中", 11), source::piped,
                   "a" + repeated("中", 10) + "...", "a" + repeated("中", 10) + "...",
                   "a" + std::string(10, '?') + "..."},
        shown_case{"stray_byte_makes_it_all_gbk", "中\x80" + std::string(30, 'a'), source::piped,
                   "涓瓈" + std::string(28, 'a') + "...", "涓瓈" + std::string(28, 'a') + "...",
                   "??" + std::string(28, 'a') + "..."},
        // Latin-1 bytes at a terminal of neither UTF-8 nor GBK: no byte swallows the next.
        shown_case{"latin1_at_an_ascii_terminal", "x\xE9t\xE9t", source::ascii_terminal, "x?t?t",
                   "x?t?t", "x?t?t"},
        shown_case{"tilde_at_an_ascii_terminal", "1~", source::ascii_terminal, "1~", "1~", "1~"},
        // The lowest code point of each UTF-8 length, and what is not UTF-8 at all, decided
        // exactly: a word that is not UTF-8 is GBK.
        shown_case{"lowest_four_byte", "\xF0\x90\x80\x81", source::piped, "\xF0\x90\x80\x81", "?",
                   "?"},
        shown_case{"lowest_three_byte", "\xE0\xA0\x80", source::piped, "\xE0\xA0\x80", "?", "?"},
        shown_case{"two_byte_letter", "\xC3\x80", source::piped, "\xC3\x80", "?", "?"},
        shown_case{"overlong_two_bytes", "\xC1\x81", source::piped, from_gbk("\xC1\x81"),
                   from_gbk("\xC1\x81"), "?"},
        shown_case{"bad_third_byte", "\xE4\xC0\x80", source::piped, from_gbk("\xE4\xC0") + "?",
                   from_gbk("\xE4\xC0") + "?", "??"},
        // Four bytes are GB18030's only where each has its place: else a lead, a digit, a pair.
        shown_case{"four_byte_form_without_its_last_digit", "\x81\x30\x81x", source::piped,
                   "?0" + from_gbk("\x81x"), "?0" + from_gbk("\x81x"), "?0?"},
        shown_case{"four_byte_form_with_fe_third", "\x81\x30\xFE\x30", source::piped, "?", "?",
                   "?"},
        // At the 32-byte cut: what may start a four-byte character is left out, not a '?'.
        shown_case{"lead_and_digit_across_the_cut",
                   A31 + "\xB0"
                         "0",
                   source::piped, A31 + "...", A31 + "...", A31 + "..."},
        // Cut short of UTF-8 by the cut, the word is GBK: F0 9F is a pair.
        shown_case{"four_bytes_split_by_the_cut", std::string(30, 'a') + "\xF0\x9F\x98\x80",
                   source::piped, std::string(30, 'a') + from_gbk("\xF0\x9F") + "...",
                   std::string(30, 'a') + from_gbk("\xF0\x9F") + "...",
                   std::string(30, 'a') + "?..."},
        // GB18030's four-byte sequences are one character each, never digits nobody typed.
        shown_case{"gb18030_four_bytes",
                   "\x94\x39\xFC\x36"
                   "a",
                   source::piped,
                   "\xF0\x9F\x98\x80"
                   "a",
                   "?a", "?a"},
        shown_case{"gb18030_c1_control",
                   "\x81\x30\x81\x30"
                   "a",
                   source::gbk_terminal, "?a", "?a", "?a"},
        shown_case{"gb18030_cut", std::string(30, 'a') + "\x94\x39\xFC\x36", source::piped,
                   std::string(30, 'a') + "...", std::string(30, 'a') + "...",
                   std::string(30, 'a') + "..."},
        shown_case{"lead_and_digit_not_four_bytes",
                   "\x94\x39"
                   "A",
                   source::piped, "?9A", "?9A", "?9A"},
        // Invisible, though no format characters.
        shown_case{"grapheme_joiner", "8\u034F5", source::piped, "8?5", "8?5", "8?5"},
        shown_case{"variation_selector", "a\uFE0F", source::piped, "a?", "a?", "a?"},
        shown_case{"hangul_filler", "\u3164x", source::piped, "?x", "?x", "?x"},
        // A mark first would be drawn over the message's colon; after a letter it is an accent.
        shown_case{"leading_mark", "\u0301x", source::piped, "?x", "?x", "?x"},
        shown_case{"accent_after_a_letter", "e\u0301", source::piped, "e\u0301", "e?", "e?"},
        shown_case{"c1_typed_at_a_gbk_terminal",
                   "\x9D"
                   "2;x\x9C",
                   source::gbk_terminal, "?2;x?", "?2;x?", "?2;x?"}),
    [](const testing::TestParamInfo<shown_case>& param) { return std::string(param.param.name); });

// glibc's GBK charmap, the source of its locales (Debian's locales package): each pair with its
// character. An oracle apart from iconv, which the program's own GBK code calls. Empty where it
// cannot be read.
std::vector<std::pair<unsigned, char32_t>> gbk_charmap()
{
    std::vector<std::pair<unsigned, char32_t>> pairs;
    std::FILE* in = popen("gzip -dc /usr/share/i18n/charmaps/GBK.gz 2>/dev/null", "r");
    if (in == nullptr) {
        return pairs;
    }
    char line[256];
    while (std::fgets(line, sizeof line, in) != nullptr) {
        unsigned long point = 0;
        unsigned lead = 0;
        unsigned trail = 0;
        if (std::sscanf(line, "<U%lx> /x%2x/x%2x", &point, &lead, &trail) == 3) {
            pairs.emplace_back(lead << 8 | trail, static_cast<char32_t>(point));
        }
    }
    pclose(in);
    return pairs;
}

// Every lead and trail byte in range: assigned exactly where glibc's charmap assigns the pair,
// with the same character, and written back as the same two bytes.
TEST(gbk, every_pair_agrees_with_glibcs_charmap)
{
    std::vector<std::pair<unsigned, char32_t>> charmap = gbk_charmap();
    if (charmap.empty()) {
        GTEST_SKIP() << "no /usr/share/i18n/charmaps/GBK.gz to read (apt-get install locales gzip)";
    }
    std::vector<char32_t> listed(0x10000, 0);
    for (const auto& [pair, point] : charmap) {
        listed.at(pair) = point;
    }
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) {
                continue;
            }
            const unsigned char bytes[2] = {static_cast<unsigned char>(lead),
                                            static_cast<unsigned char>(trail)};
            decoded d = decode_char(encoding::gbk, bytes, 2);
            ASSERT_EQ(d.length, 2) << std::hex << lead << ' ' << trail;
            char32_t want = listed[lead << 8 | trail];
            if (want == 0) {
                EXPECT_EQ(d.point, U'?') << std::hex << lead << ' ' << trail;
                continue;
            }
            EXPECT_EQ(static_cast<unsigned long>(d.point), static_cast<unsigned long>(want))
                << std::hex << lead << ' ' << trail;
            unsigned char back[2] = {};
            EXPECT_TRUE(gbk_pair_of(want, back));
            EXPECT_EQ(back[0], lead);
            EXPECT_EQ(back[1], trail);
        }
    }
}

// Where iconv cannot encode GBK (musl), a character's pair is found among the decoded ones: for
// every character that GBK has, the same pair as glibc's encoder gives, and none for a character
// that it lacks.
TEST(gbk, pairs_found_by_decoding_agree_with_the_encoder)
{
    std::size_t found = 0;
    for (char32_t point = 0x80; point <= 0xFFFF; ++point) {
        const char utf32[4] = {0, 0, static_cast<char>(point >> 8), static_cast<char>(point)};
        bool encodable = false;
        std::string gbk = convert("GBK", "UTF-32BE", std::string(utf32, 4), &encodable);
        encodable = encodable && gbk.size() == 2;
        unsigned char pair[2] = {};
        ASSERT_EQ(gbk_pair_by_decoding(point, pair), encodable)
            << std::hex << static_cast<unsigned long>(point);
        if (encodable) {
            ++found;
            EXPECT_EQ(pair[0], static_cast<unsigned char>(gbk[0]))
                << std::hex << static_cast<unsigned long>(point);
            EXPECT_EQ(pair[1], static_cast<unsigned char>(gbk[1]))
                << std::hex << static_cast<unsigned long>(point);
        }
    }
    EXPECT_GT(found, 20000U) << "GBK has some 21,886 characters";
}

// The installed database's version, from "# DerivedCoreProperties-15.0.0.txt".
std::string installed_unicode_version()
{
    std::FILE* file = std::fopen("/usr/share/unicode/DerivedCoreProperties.txt", "r");
    char first[128] = {};
    // Only the first line is needed, as it carries the version. A missing file and an empty one
    // both end in an empty string, which the caller takes as not installed.
    if (file == nullptr || std::fgets(first, sizeof first, file) == nullptr) {
        if (file != nullptr) {
            std::fclose(file);
        }
        return {};
    }
    std::fclose(file);
    std::string line = first;
    // In "# DerivedCoreProperties-15.0.0.txt" the dash is at 23 and ".txt" at 30, so the result is
    // the 30 - 23 - 1 = 6 characters from 24 on: "15.0.0".
    std::size_t dash = line.rfind('-');
    std::size_t end = line.rfind(".txt");
    // An end before the dash has to be ruled out as well, because the unsigned length would wrap
    // round and take in the rest of the line.
    return dash == std::string::npos || end == std::string::npos || end < dash
               ? std::string()
               : line.substr(dash + 1, end - dash - 1);
}

// Checked against the Unicode Character Database (Debian's unicode-data).
TEST(hidden, is_exactly_cc_cf_zl_zp_and_default_ignorable)
{
    std::string installed = installed_unicode_version();
    ASSERT_FALSE(installed.empty()) << "apt-get install unicode-data";
    // Versions are compared first because characters gain and change properties between them. A
    // mismatch skips the test, as differences would then say nothing about the tables.
    if (installed != char_tables_unicode_version()) {
        GTEST_SKIP() << "the tables are of Unicode " << char_tables_unicode_version()
                     << ", the installed database is " << installed
                     << ": tools/make_char_tables.py writes them anew";
    }
    unicode_database ucd = read_unicode_database();
    ASSERT_TRUE(ucd.read) << "apt-get install unicode-data";
    // Goes through the whole code space, surrogates and unassigned points included, so a character
    // wrongly marked is found as surely as one left out. The checks are not fatal, so one run
    // lists every difference.
    for (char32_t c = 0; c < 0x110000; ++c) {
        EXPECT_EQ(is_hidden(c), ucd.hidden[c]) << std::hex << static_cast<unsigned long>(c);
        EXPECT_EQ(is_combining_mark(c), ucd.mark[c]) << std::hex << static_cast<unsigned long>(c);
    }
}

} // namespace
