// GBK through the C library's iconv(3), opened on first use: only a bad word past ASCII needs it.
// The installed locale's character set through nl_langinfo(3).
#include "charset.hpp"

#include "gbk_by_decoding.hpp"

#include <algorithm>
#include <clocale>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>

namespace
{

const iconv_t NONE = reinterpret_cast<iconv_t>(-1);

// A converter opened on first use. Without gconv modules there is none, and such characters are
// '?'. Constant-initialised, so that a static one needs no guard: a guarded static brought in
// libstdc++'s guard code and its unfortified fprintf, which the hardening test
// (tests/check_hardening.cmake) then found.
class lazy_converter
{
  public:
    constexpr lazy_converter(const char* to, const char* from) : to_(to), from_(from) {}

    iconv_t get()
    {
        if (!tried_) {
            tried_ = true;
            cd_ = iconv_open(to_, from_);
        }
        return cd_;
    }

  private:
    const char* to_;
    const char* from_;
    iconv_t cd_ = nullptr;
    bool tried_ = false;
};

bool convert(iconv_t cd, const unsigned char* in, std::size_t in_length, unsigned char* out,
             std::size_t out_size, std::size_t* out_length)
{
    if (cd == NONE) {
        return false;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // iconv's interface takes char*, and never writes through the input pointer.
    char* in_at = const_cast<char*>(reinterpret_cast<const char*>(in));
    std::size_t in_left = in_length;
    char* out_at = reinterpret_cast<char*>(out);
    std::size_t out_left = out_size;
    if (iconv(cd, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1) ||
        in_left != 0) {
        return false;
    }
    *out_length = out_size - out_left;
    return true;
}

// The one character that `length` bytes at `in` make, through `cd` into UTF-32BE.
bool one_point(iconv_t cd, const unsigned char* in, std::size_t length, char32_t* point)
{
    unsigned char out[8];
    std::size_t out_length = 0;
    if (!convert(cd, in, length, out, sizeof out, &out_length) || out_length != 4) {
        return false;
    }
    *point = static_cast<char32_t>(out[0]) << 24 | static_cast<char32_t>(out[1]) << 16 |
             static_cast<char32_t>(out[2]) << 8 | out[3];
    return true;
}

// Every assigned pair with its character, sorted by character, made on first use: the lead bytes
// 0x81 to 0xFE and the trail bytes 0x40 to 0xFE but 0x7F, as many as GBK has.
struct decoded_pair {
    char32_t point;
    unsigned char lead;
    unsigned char trail;
};
constexpr std::size_t MOST_PAIRS = 126 * 190;
decoded_pair pairs_by_char[MOST_PAIRS];
std::size_t pair_count = 0;
bool pairs_read = false;

bool by_char(const decoded_pair& a, const decoded_pair& b)
{
    return a.point != b.point ? a.point < b.point
           : a.lead != b.lead ? a.lead < b.lead
                              : a.trail < b.trail;
}

} // namespace

bool gbk_pair_by_decoding(char32_t point, unsigned char* pair)
{
    if (!pairs_read) {
        pairs_read = true;
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
                char32_t decoded = 0;
                // musl reads GBK's user-defined areas as private-use characters, which glibc's
                // GBK, and so the readers of our files, leave unassigned: no pair for them.
                if (trail != 0x7F &&
                    gbk_pair_char(static_cast<unsigned char>(lead),
                                  static_cast<unsigned char>(trail), &decoded) &&
                    (decoded < 0xE000 || decoded > 0xF8FF)) {
                    pairs_by_char[pair_count++] = {decoded, static_cast<unsigned char>(lead),
                                                   static_cast<unsigned char>(trail)};
                }
            }
        }
        std::sort(pairs_by_char, pairs_by_char + pair_count, by_char);
    }
    const decoded_pair wanted{point, 0, 0};
    const decoded_pair* found =
        std::lower_bound(pairs_by_char, pairs_by_char + pair_count, wanted, by_char);
    if (found == pairs_by_char + pair_count || found->point != point) {
        return false;
    }
    pair[0] = found->lead;
    pair[1] = found->trail;
    return true;
}

bool gbk_pair_char(unsigned char lead, unsigned char trail, char32_t* point)
{
    constinit static lazy_converter from_gbk("UTF-32BE", "GBK");
    const unsigned char in[2] = {lead, trail};
    return one_point(from_gbk.get(), in, 2, point);
}

bool gbk_pair_of(char32_t point, unsigned char* pair)
{
    constinit static lazy_converter to_gbk("GBK", "UTF-32BE");
    if (to_gbk.get() == NONE) {
        return point >= 0x80 && gbk_pair_by_decoding(point, pair);
    }
    const unsigned char in[4] = {
        static_cast<unsigned char>(point >> 24), static_cast<unsigned char>(point >> 16),
        static_cast<unsigned char>(point >> 8), static_cast<unsigned char>(point)};
    unsigned char out[8];
    std::size_t length = 0;
    // A single byte past ASCII (glibc's 0x80 for the euro sign) is no GBK that every reader takes.
    if (!convert(to_gbk.get(), in, 4, out, sizeof out, &length) || length != 2) {
        return false;
    }
    pair[0] = out[0];
    pair[1] = out[1];
    return true;
}

bool gb18030_four_char(const unsigned char* four, char32_t* point)
{
    constinit static lazy_converter from_gb18030("UTF-32BE", "GB18030");
    return one_point(from_gb18030.get(), four, 4, point);
}

// Locale data is loaded only here, for a terminal whose locale's name does not say, and the
// process is left in the "C" locale.
bool installed_codeset(char* out, std::size_t size)
{
    bool known = false;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        const char* codeset = nl_langinfo(CODESET);
        std::size_t length = std::strlen(codeset);
        known = length < size;
        if (known) {
            std::memcpy(out, codeset, length + 1);
        }
    }
    std::setlocale(LC_CTYPE, "C");
    return known;
}
